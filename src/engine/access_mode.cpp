/*
 * Keeps the access mode, link kind and menu state in the Console and shows the first two in the
 * main title. MainTitle builds the title from a mode and a kind; SetAccessMode and the Choose
 * functions store the state and then set the title. Menu changes are announced only when the state
 * actually changes.
 */
#include "engine/access_mode.h"

#include "engine/console.h"
#include "engine/model_writer.h"
#include "engine/version.h"
#include "link/connect_procedure.h"
#include "link/frame.h"

namespace zmr {
namespace {

// A link of the other kind that is still up is closed before the kind changes: afterwards nothing
// would close it.
void LeaveOtherLink(Console& c, int32_t kind) {
  // Switching from serial to Ethernet while serial is up closes it; from no kind, nothing is
  // closed.
  if (c.COM_HW.kind != kind && c.COM_HW.kind != ConnectionKind::None && IsLinkUp(c)) CloseLink(c);
}

void SetMenus(Console& c, MenuMode mode) {
  // Setting the same state again does nothing, so listeners are not told twice.
  if (c.model.menus == mode) return;
  c.model.menus = mode;
  Announce(c, ModelSection::Menus);
}

}  // namespace

std::string MainTitle(int accessMode, int linkKind) {
  std::string title = kProgramTitle;
  // Any kind other than serial or Ethernet adds no link part to the title.
  const char* link = linkKind == ConnectionKind::Serial     ? "[SERIAL]"
                     : linkKind == ConnectionKind::Ethernet ? "[ETHERNET]"
                                                            : nullptr;
  if (accessMode == Access::ReadOnly) {
    // Read-only over serial gives kProgramTitle + "| [MODO CONSULTA] | [SERIAL]".
    title += "| [MODO CONSULTA]";
  } else if (accessMode == Access::Edit) {
    title += "| [MODO EDIÇÃO]";
  }
  if (link) title += std::string(" | ") + link;
  return title;
}

void SetAccessMode(Console& c, int mode) {
  ConsoleState& s = c.consoleState;
  if (mode == Access::ReadOnly || mode == Access::Edit) {
    s.AccessMode = mode;
    // This title never shows the link, even when a kind was chosen earlier.
    SetTitle(c, MainTitle(mode, ConnectionKind::None));
    SetVisible(c, WindowId::Terminal, "Btn_PlayPause", mode == Access::Edit);
    // Timers are touched only when a TimerControl is attached.
    if (c.timers) {
      c.timers->start(TimerId::Housekeeping);
      c.timers->start(TimerId::StateMachine);
      c.timers->stop(TimerId::UartFind);
    }
    return;
  }
  // Any other value, such as 0 or 3, falls back to none and leaves the timers as they are.
  s.AccessMode = Access::None;
  SetTitle(c, MainTitle(Access::None, ConnectionKind::None));
}

void ChooseSerialLink(Console& c) {
  LeaveOtherLink(c, ConnectionKind::Serial);
  c.COM_HW.kind = ConnectionKind::Serial;
  SetTitle(c, MainTitle(c.consoleState.AccessMode, ConnectionKind::Serial));
}

void ChooseEthernetLink(Console& c) {
  LeaveOtherLink(c, ConnectionKind::Ethernet);
  c.COM_HW.kind = ConnectionKind::Ethernet;
  SetTitle(c, MainTitle(c.consoleState.AccessMode, ConnectionKind::Ethernet));
}

void ResetToDisconnected(Console& c) { SetMenus(c, MenuMode::Disconnected); }
void EnableReadOnlyCommands(Console& c) { SetMenus(c, MenuMode::ReadOnly); }
void EnableEditCommands(Console& c) { SetMenus(c, MenuMode::Edit); }

}  // namespace zmr
