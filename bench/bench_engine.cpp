// The engine's own CPU cost of one exchange: framing and sending a polling command, then parsing
// its answer, decoding it and updating the model. The link is a fake that costs nothing, so what
// is measured is the console's code alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/answer_parser.h"
#include "engine/machine.h"
#include "support/answer.h"
#include "support/engine_harness.h"

namespace {

using namespace zmr;

std::string Entries(const std::string& entry, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += entry;
  return out;
}

std::string InformationPayload() {
  std::ifstream in(std::string(ZMR_FIXTURES_DIR) + "/information/zelmarion_08.05.answer",
                   std::ios::binary);
  const std::string frame((std::istreambuf_iterator<char>(in)), {});
  return frame.size() > 9 ? frame.substr(6, frame.size() - 9) : "12";
}

struct Exchange {
  uint8_t sendState;
  std::string answer;  // framed
};

// One logged-in polling cycle of a station with eight nozzles, as the simulator answers it.
std::vector<Exchange> Cycle() {
  std::string view = "28";
  for (int n = 1; n <= 8; ++n) {
    view += (n < 10 ? "0" : "") + std::to_string(n) + "001250" + std::string(16, '0');
  }
  const std::vector<std::pair<uint8_t, std::string>> plain = {
      {State::ReadInformation, InformationPayload()},
      {State::ReadCalendar, "0B26121503090507"},
      {State::ReadRemoteServer, "330\"192.168.001.200\""},
      {State::ReadStatus, "01LLALPLCE"},
      {State::ReadDiagnostics, "1B5A" + Entries("R0001", 4) + Entries("00000", 44)},
      {State::ReadView, view},
      {State::ReadVtgDiagnostics, "1B5E" + Entries("00000", 48)},
      {State::ReadNozzleMap1, "1B5B" + Entries("01020000", 4) + Entries("00000000", 12)},
      {State::ReadNozzleMap2, "1B5C" + Entries("00000000", 16)},
      {State::ReadNozzleMap3, "1B5D" + Entries("00000000", 16)},
      {State::ReadWirelessDiagnostics, "25" + Entries("000", 48)},
  };
  std::vector<Exchange> cycle;
  for (const auto& [state, payload] : plain) cycle.push_back({state, test::Answer(payload)});
  return cycle;
}

void BM_PollingExchange(benchmark::State& state) {
  test::EngineHarness h;
  Console& c = h.c;
  c.trafficLog = nullptr;
  c.COM_HW.kind = ConnectionKind::Ethernet;
  c.COM_HW.appMode = AppMode::Concentrator;
  c.COM_HW.flags = LinkFlag::LogTraffic;
  h.links.connected = true;
  c.ZMR.RequestFlags |= Request::PollingEnabled | Request::DeviceLoggedIn;
  c.ZMR.wirelessStartupDone = true;
  c.ZMR.scanDeadline = c.tick + 1000000;  // no configuration scan in this cycle
  const std::vector<Exchange> cycle = Cycle();
  int64_t exchanges = 0;
  for (auto _ : state) {
    for (const Exchange& e : cycle) {
      c.ZMR.state = e.sendState;
      RunConcentratorMachine(c);  // frames and sends the command
      h.links.sent.clear();
      ReceiveBytes(c, c.ethernetLink, reinterpret_cast<const unsigned char*>(e.answer.data()),
                   static_cast<int>(e.answer.size()));  // parses, decodes, updates the model
      ++exchanges;
    }
  }
  state.SetItemsProcessed(exchanges);
  state.counters["ns_per_exchange"] = benchmark::Counter(
      static_cast<double>(exchanges), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PollingExchange);

}  // namespace

BENCHMARK_MAIN();
