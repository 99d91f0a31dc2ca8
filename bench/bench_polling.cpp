// End-to-end measurement of the polling engine against zmr-simulator over loopback, no added delay:
// the polling cycle's duration beside its bound, and the whole process's CPU per exchange (Qt's
// event loop and the kernel's socket work included; the engine's own share is bench_engine's).
//
//   bench_polling [seconds]
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <map>
#include <string>
#include <vector>

#include "app/qt_timers.h"
#include "engine/console.h"
#include "engine/housekeeping.h"
#include "engine/machine.h"
#include "engine/system_clock.h"
#include "link/connect_procedure.h"
#include "link/ethernet_link.h"

namespace {

using namespace zmr;

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Records when each command went out.
struct TxRecorder final : TrafficLog {
  std::vector<std::pair<double, std::string>> sent;
  void appendLine(const LogLine& line) override {
    if (line.empty() || line[0].text.rfind("TX: >?", 0) != 0) return;
    const std::string& t = line[0].text;
    const size_t end = t.find(' ', 4);
    const std::string frame = t.substr(4, end == std::string::npos ? std::string::npos : end - 4);
    sent.emplace_back(WallMs(), frame.size() > 8 ? frame.substr(6, frame.size() - 8) : "");
  }
  void scrollToEnd() override {}
};

struct Run {
  int exchanges = 0;
  int cycles = 0;
  double processUsPerExchange = 0;
  double meanCycleMs = 0;
  double meanBoundMs = 0;
};

double ProcessCpuUs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

Run Measure(const char* label, bool loggedIn, int seconds) {
  QProcess sim;
  sim.start(ZMR_SIMULATOR_PATH, {"--port", "0", "--seed", "1"});
  sim.waitForStarted();
  sim.waitForReadyRead(5000);
  const int port = QString::fromUtf8(sim.readLine()).trimmed().toInt();
  if (loggedIn) {
    sim.write("login 31/12/27\n");
    sim.waitForReadyRead(2000);
    sim.readLine();
  }

  SystemClock clock;
  Console c(clock);
  QtTimers timers;
  EthernetLink link(c);
  TxRecorder log;
  c.ethernetTransport = &link;
  c.ethernetSocket = &link;
  c.timers = &timers;
  c.trafficLog = &log;
  int answers = 0;
  c.runStateMachine = [&] {
    RunConcentratorMachine(c);
    ++answers;
  };
  timers.onTimeout(TimerId::StateMachine, [&] { EngineTick(c); });
  timers.onTimeout(TimerId::Housekeeping, [&] { HousekeepingTick(c); });
  ResetEngine(c);
  c.consoleState.AccessMode = Access::Edit;
  timers.start(TimerId::Housekeeping);
  ConnectEthernet(c, "127.0.0.1", port);

  // Warm up until the first cycle has run, then measure.
  QEventLoop loop;
  QTimer::singleShot(1500, &loop, &QEventLoop::quit);
  loop.exec();
  log.sent.clear();
  answers = 0;
  const double cpu0 = ProcessCpuUs();
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double processUs = ProcessCpuUs() - cpu0;

  Run r;
  r.exchanges = answers;
  r.processUsPerExchange = answers ? processUs / answers : 0;
  // Each cycle against its own bound: its commands times the tick, plus its pauses.
  const int tick = timers.interval(TimerId::StateMachine);
  const int pauses = loggedIn ? 1 : 2;  // logged in: after the wireless turn; else also before it
  double start = -1;
  int commands = 0;
  double duration = 0, bound = 0;
  for (const auto& [at, payload] : log.sent) {
    if (payload == "12") {
      if (start >= 0) {
        duration += at - start;
        bound += commands * tick + pauses * c.ZMR.IdleInterval;
        ++r.cycles;
      }
      start = at;
      commands = 0;
    }
    ++commands;
  }
  if (r.cycles > 0) {
    r.meanCycleMs = duration / r.cycles;
    r.meanBoundMs = bound / r.cycles;
  }
  std::printf("%-22s %d exchanges, %d cycles (tick %d ms, %d pause(s) of %d ms): mean cycle %.1f ms, "
              "mean bound %.1f ms (%+.1f %%); whole process %.0f us CPU per exchange\n",
              label, r.exchanges, r.cycles, tick, pauses, c.ZMR.IdleInterval, r.meanCycleMs,
              r.meanBoundMs, r.meanBoundMs > 0 ? (r.meanCycleMs / r.meanBoundMs - 1) * 100 : 0.0,
              r.processUsPerExchange);
  c.runStateMachine = nullptr;
  sim.write("quit\n");
  sim.waitForFinished(2000);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  Measure("not logged in", false, seconds);
  Measure("logged in (full cycle)", true, seconds);
  return 0;
}
