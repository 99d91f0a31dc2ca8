// The whole console (windows, engine, links) polling zmr-simulator: CPU use over a while at the
// idle interval that connecting sets (50 ms) and at the default 901 ms, the time from start to
// the main window shown, and the resident memory.
//
//   bench_console [seconds per phase]     (needs a display, or QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "app/console_app.h"
#include "app/console_windows.h"
#include "link/connect_procedure.h"
#include "mainwindow/main_window.h"

namespace {

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(256, '\n');
  }
  return 0;
}

void Run(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

  QProcess sim;
  sim.start(ZMR_SIMULATOR_PATH, {"--port", "0", "--auto-sell", "--seed", "4"});
  sim.waitForStarted();
  sim.waitForReadyRead(5000);
  const int port = QString::fromUtf8(sim.readLine()).trimmed().toInt();

  zmr::ConsoleApp console(QDir::tempPath() + "/zmr_bench_console");
  zmr::ConsoleWindows windows(console);
  windows.show();
  QCoreApplication::processEvents();
  const qint64 startupMs = sinceStart.elapsed();
  console.connectEthernet("127.0.0.1", port);
  Run(3000);  // connected and polling

  std::printf("start to main window shown: %lld ms\n", static_cast<long long>(startupMs));
  for (const int idle : {50, 901}) {
    zmr::SetIdleInterval(console.console(), idle);
    Run(1000);
    const double cpu0 = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    Run(seconds * 1000);
    const double cpu = ProcessCpuSeconds() - cpu0;
    std::printf("idle interval %4d ms: %.2f %% of one core over %d s (%.3f s CPU), resident %ld KiB\n",
                idle, 100.0 * cpu / (wall.elapsed() / 1000.0), seconds, cpu, ResidentKb());
  }
  sim.write("quit\n");
  sim.waitForFinished(2000);
  return 0;
}
