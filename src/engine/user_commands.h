// The one request through which windows send most commands: the user command block.
#pragma once

#include <cstdint>
#include <string>

namespace zmr {

class Console;

// The payload characters the command's code gets on the wire, or nothing when the code is unknown.
// Codes 0xA1 and 0xA2 carry their payload without a code; 0xA3 is a whole typed frame.
bool UserCommandWireForm(const Console& c, std::string& payload);

// Whether the code may be sent while the console is in read-only mode.
bool AllowedReadOnly(uint8_t code);

void UserCommandSend(Console& c);
void UserCommandReply(Console& c);

}  // namespace zmr
