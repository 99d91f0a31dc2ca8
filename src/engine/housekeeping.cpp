#include "engine/housekeeping.h"

#include "engine/console.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "link/console_tick.h"
#include "link/link_records.h"

namespace zmr {
namespace {

void FirmwareCheck(Console& c) {
  ConsoleState& s = c.consoleState;
  if (!(s.uiFlags & UiFlag::FirmwareCheckArmed)) return;
  if (!DeadlinePassed(ConsoleTick(c), s.firmwareCheckDeadline)) return;
  s.uiFlags &= static_cast<uint8_t>(~UiFlag::FirmwareCheckArmed);
  if (c.ZMR.firmwareVersion >= 601 || c.ZMR.modelText == "Pel" || s.firmwareWarningGiven) return;
  s.firmwareWarningGiven = true;
  ShowMessageWindow(c, "Atualização de Firmware", "O firmware do equipamento deve ser atualizado!",
                    0, false, MessageAction::None, "0", MessageAction::OpenFirmwareWindow,
                    "Atualizar", 0);
}

// While the engine is paused the terminal's warning blinks.
void TerminalWarning(Console& c) {
  const bool running = !c.timers || c.timers->isActive(TimerId::StateMachine);
  ConsoleState& s = c.consoleState;
  if (running) {
    s.housekeepingTicks = 0;
    SetVisible(c, WindowId::Terminal, "GB_Warning", false);
    return;
  }
  if (++s.housekeepingTicks % 16 == 0) {
    const bool shown = Control(c, WindowId::Terminal, "GB_Warning").visible.value_or(false);
    SetVisible(c, WindowId::Terminal, "GB_Warning", !shown);
  }
}

}  // namespace

void HousekeepingTick(Console& c) {
  AdvanceTick(c);
  ExpireReceiveParsers(c);
  FirmwareCheck(c);
  ExpireStatusMessage(c);
  ExpireMessageWindow(c);
  TerminalWarning(c);
  if (c.trafficLog && c.trafficLog->lineCount() > kTerminalLogLimit) c.trafficLog->clear();
}

void EngineTick(Console& c) {
  // The tick is brought up to date before each step as well, so that the machine's deadlines
  // (answer time-outs, pauses) hold to the millisecond rather than to the 50 ms housekeeping tick.
  AdvanceTick(c);
  if (c.COM_HW.appMode == AppMode::Concentrator) RunConcentratorMachine(c);
}

}  // namespace zmr
