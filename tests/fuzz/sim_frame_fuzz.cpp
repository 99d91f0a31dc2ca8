// Feeds arbitrary input to the simulator: as raw link bytes in pieces, as payloads wrapped in
// intact command frames (so that every command handler sees arbitrary parameters), or as control
// and scenario lines; with faults, selling nozzles and time passing chosen by the second byte.
// Nothing here may crash the simulator or make it hang.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "commands.h"
#include "device.h"
#include "frame.h"
#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zsim;
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t control = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  Device device(control);
  device.wallClock = [] { return static_cast<std::time_t>(1'765'789'507); };
  Faults faults;
  if (control & 0x01) faults.strayBytes = 3;
  if (control & 0x02) faults.splitBytes = 5;
  if (control & 0x04) faults.badChecksumEvery = 2;
  if (control & 0x08) faults.closeAfter = 7;
  if (control & 0x20) faults.wrongEchoAll = true;
  Session session(device, faults, control);
  uint64_t now = 0;
  if (control & 0x10) device.setAutoSell(true, now);

  size_t answered = 0;
  auto drain = [&] {
    for (const Chunk& c : session.output()) answered += c.bytes.size();
    session.output().clear();
  };
  auto eachLine = [&](auto&& use) {
    size_t start = 0;
    while (start <= input.size()) {
      size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      use(input.substr(start, end - start));
      start = end + 1;
    }
  };

  switch (mode % 3) {
    case 0: {  // raw bytes, in pieces, with pauses that sometimes outlast a half frame
      const size_t piece = 1 + (mode / 3) % 64;
      for (size_t at = 0; at < input.size(); at += piece) {
        session.receive(input.substr(at, piece), now);
        now += (control & 0x40) ? 300 : 3;
        session.expire(now);
        drain();
      }
      break;
    }
    case 1:  // every line is a command payload in an intact frame
      eachLine([&](std::string_view payload) {
        session.receive(CommandFrame(payload), now);
        now += 100;
        drain();
      });
      break;
    default: {  // control lines, each followed by one of the console's polling commands in turn
      static constexpr const char* kPolls[] = {"12", "01", "28", "02A1", "06", "0C", "36", "1B5A"};
      size_t turn = 0;
      eachLine([&](std::string_view line) {
        RunCommand(device, faults, line, now);
        session.receive(CommandFrame(kPolls[turn++ % 8]), now);
        now += 100;
        drain();
      });
      break;
    }
  }
  return static_cast<int>(answered & 0);
}
