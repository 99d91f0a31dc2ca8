// The main window's two engine timers, as plain steps: the 50 ms housekeeping tick and the
// engine tick that runs the concentrator machine.
#pragma once

namespace zmr {

class Console;

// Tmr_RTC, every 50 ms: the tick, half answers, the firmware warning, the footer, the terminal's
// paused warning and its log's size.
void HousekeepingTick(Console& c);

// Tmr_SM: the tick brought up to date, then one step of the concentrator machine while the console
// talks to a concentrator.
void EngineTick(Console& c);

inline constexpr int kTerminalLogLimit = 10000;

}  // namespace zmr
