// The terminal's traffic log under debug-view traffic: 100 000 lines appended to TrafficLogView in
// the pattern the engine writes them (blank line, bold underlined coloured header, "TX: " line,
// "RX: " line, with a scroll to the end after each of TX and RX), so one exchange is four lines.
//
//   hidden           the terminal window is not shown (the common case: the log fills behind)
//   shown            shown, one event-loop pass at the end (layout and one paint)
//   shown_per_poll   shown, one event-loop pass after every exchange, as when polling at the
//                    engine's shortest interval lets the loop repaint between answers
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/traffic_log_view.h"

namespace {

using zmr::LogColour;
using zmr::LogLine;
using zmr::LogSegment;
using zmr::TrafficLogView;

constexpr int kLines = 100000;

enum Mode { Hidden, Shown, ShownPerPoll };

void AppendTraffic(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  const LogLine blank;
  const LogLine headers[] = {
      {LogSegment{"LOG \t\t15/12/2026 - 09:05:07:042\t\t\t[ETH]", LogColour::Blue, true, true}},
      {LogSegment{"LOG \t\t15/12/2026 - 09:05:07:058\t\t\t[ETH]", LogColour::Red, true, true}},
  };
  const LogLine tx{LogSegment{"TX: >?00021264"}};
  const LogLine rx{LogSegment{"RX: >!0032126666666666666666666666666666666666666666666666666631"}};

  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<TrafficLogView>();
    view->resize(900, 600);
    if (mode != Hidden) view->show();
    QCoreApplication::processEvents();
    state.ResumeTiming();

    for (int i = 0; i < kLines / 4; ++i) {
      view->appendLine(blank);
      view->appendLine(headers[i & 1]);
      view->appendLine(tx);
      view->scrollToEnd();
      view->appendLine(rx);
      view->scrollToEnd();
      if (mode == ShownPerPoll) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(view->lineCount());

    state.PauseTiming();
    if (view->lineCount() != kLines) state.SkipWithError("wrong line count");
    view.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(AppendTraffic)
    ->ArgName("hidden0_shown1_perpoll2")
    ->Arg(Hidden)
    ->Arg(Shown)
    ->Arg(ShownPerPoll)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
