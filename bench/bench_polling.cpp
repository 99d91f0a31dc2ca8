// End-to-end measurement of the polling engine against zmr-simulator over loopback, no added delay:
// the engine's CPU time per exchange and the polling cycle's duration beside its bound.
//
//   bench_polling [seconds]
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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

double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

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
  double engineUsPerExchange = 0;
  double processUsPerExchange = 0;
  int exchanges = 0;
  int commandsPerCycle = 0;
  int pausesPerCycle = 0;
  double meanCycleMs = 0;
  double boundMs = 0;
};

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
  double answerUs = 0;  // decoding and model updates, run from the answer parser
  double tickUs = 0;    // engine ticks: framing and sending the next command, idle checks
  int answers = 0;
  c.runStateMachine = [&] {
    const double t0 = ThreadCpuUs();
    RunConcentratorMachine(c);
    answerUs += ThreadCpuUs() - t0;
    ++answers;
  };
  timers.onTimeout(TimerId::StateMachine, [&] {
    const double t0 = ThreadCpuUs();
    EngineTick(c);
    tickUs += ThreadCpuUs() - t0;
  });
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
  answerUs = tickUs = 0;
  answers = 0;
  const double cpu0 = ThreadCpuUs();
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double processUs = ThreadCpuUs() - cpu0;

  Run r;
  r.exchanges = answers;
  r.engineUsPerExchange = answers ? (answerUs + tickUs) / answers : 0;
  r.processUsPerExchange = answers ? processUs / answers : 0;
  std::vector<double> starts;
  std::map<int, int> commandsPerCycle;
  int commands = 0;
  for (const auto& [at, payload] : log.sent) {
    if (payload == "12") {
      if (!starts.empty()) ++commandsPerCycle[commands];
      starts.push_back(at);
      commands = 0;
    }
    ++commands;
  }
  if (starts.size() >= 2) {
    r.meanCycleMs = (starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
  }
  r.commandsPerCycle = commandsPerCycle.empty() ? 0 : commandsPerCycle.rbegin()->first;
  // A logged-in cycle pauses once (after the wireless turn); otherwise also before it.
  r.pausesPerCycle = loggedIn ? 1 : 2;
  const int tick = timers.interval(TimerId::StateMachine);
  r.boundMs = r.commandsPerCycle * tick + r.pausesPerCycle * c.ZMR.IdleInterval;
  std::printf("%-22s exchanges %6d  engine CPU %6.2f us/exchange (answer %.2f + ticks and send %.2f)"
              "  whole thread %6.2f us/exchange\n",
              label, r.exchanges, r.engineUsPerExchange, answers ? answerUs / answers : 0.0,
              answers ? tickUs / answers : 0.0, r.processUsPerExchange);
  std::printf("%-22s cycle: %d commands, %d pause(s) of %d ms, tick %d ms: mean %.1f ms, bound %.1f ms "
              "(%+.1f %%)\n",
              label, r.commandsPerCycle, r.pausesPerCycle, c.ZMR.IdleInterval, tick, r.meanCycleMs,
              r.boundMs, r.boundMs > 0 ? (r.meanCycleMs / r.boundMs - 1) * 100 : 0.0);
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
