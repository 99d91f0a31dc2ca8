// Answer parsing throughput and frame building cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/answer_parser.h"
#include "link/frame.h"
#include "support/answer.h"
#include "support/fakes.h"

namespace {

using namespace zmr;
using test::Answer;

// What a polling cycle brings in: nozzle states, the live view of 99 nozzles, an information answer.
std::vector<std::string> PollingMix() {
  std::string view = "28";
  for (int i = 0; i < 99; ++i) view += "A0001234567";
  return {Answer("01" + std::string(99, 'L')), Answer(view),
          Answer("12050706080123456700ZMR0001234500AABBCCDDEEFF192.168.000.010Z00/00/00D;C;A;TB96")};
}

void BM_AnswerParsing(benchmark::State& state) {
  test::ConsoleFixture f;
  Console& c = *f.console;
  f.console->trafficLog = nullptr;
  const auto mix = PollingMix();
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& answer : mix) {
      // A new command empties the receive side before each answer, as on the wire.
      BeginFrame(c);
      ReceiveBytes(c, c.ethernetLink, reinterpret_cast<const unsigned char*>(answer.data()),
                   static_cast<int>(answer.size()));
      bytes += static_cast<int64_t>(answer.size());
    }
  }
  benchmark::DoNotOptimize(f.machineRuns);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_AnswerParsing);

void BM_FrameBuilding(benchmark::State& state) {
  test::ConsoleFixture f;
  Console& c = *f.console;
  c.trafficLog = nullptr;
  f.ethernet.sent.reserve(1);
  const uint8_t payload[] = {0x07, 0x05, 0x00, 0x12, 0x34};
  for (auto _ : state) {
    BeginFrame(c);
    PutHexBytes(c, payload, sizeof payload);
    PutDecimal(c, 1234, 6);
    EndFrameAndSend(c);
    f.ethernet.sent.clear();
  }
}
BENCHMARK(BM_FrameBuilding);

}  // namespace

BENCHMARK_MAIN();
