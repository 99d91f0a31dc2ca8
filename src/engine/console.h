// The console: every record of the program as one object, with the outbound interfaces it talks
// through. The app creates one; tests create a fresh one per test with fakes.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/interfaces.h"
#include "engine/zmr_record.h"
#include "link/link_records.h"

namespace zmr {

struct ConsoleSettings {
  char decimalSeparator = ',';  // the console's users read amounts with a decimal comma
};

class Console {
 public:
  explicit Console(Clock& clock);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Records.
  ComHw COM_HW;
  LinkBuffer serialLink;
  LinkBuffer ethernetLink;
  LinkBuffer tunnelLink;
  ZmrRecord ZMR;
  ConsoleSettings settings;

  // ConsoleTick: milliseconds since start, advanced only by AdvanceTick.
  uint32_t tick = 0;
  uint64_t lastClockReading = 0;

  // Outbound interfaces. Unset ones are no-ops: a console without a log logs nothing.
  Clock& clock;
  Transport* serialTransport = nullptr;
  Transport* ethernetTransport = nullptr;
  TrafficLog* trafficLog = nullptr;
  WirelessFrameSink* wirelessFrames = nullptr;
  // Runs one step of the concentrator state machine; the answer parser calls it per answer.
  std::function<void()> runStateMachine;
};

}  // namespace zmr
