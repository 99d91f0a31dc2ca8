// The console's access mode and the main window's title that shows it, and the connection
// window's type choice that adds the link to the title.
#pragma once

#include <string>

namespace zmr {

class Console;

// 1 read-only, 2 edit, anything else none. Read-only and edit also (re)start the engine's timers.
void SetAccessMode(Console& c, int mode);

// The title for the access mode and, when a link kind has been chosen, the link.
std::string MainTitle(int accessMode, int linkKind);

// The connection window's "Serial" and "Ethernet" buttons: the link kind and the title.
void ChooseSerialLink(Console& c);
void ChooseEthernetLink(Console& c);

// The three menu and toolbar states.
void ResetToDisconnected(Console& c);
void EnableReadOnlyCommands(Console& c);
void EnableEditCommands(Console& c);

}  // namespace zmr
