/*
 * Runs the simulator as a child process and learns its port from the first line it writes. The
 * destructor asks it to quit through its standard input and kills it if it does not end.
 */
#include "app/demo_simulator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

namespace zmr {
namespace {

constexpr quint16 kPreferredPort = 1771;

bool PortFree(quint16 port) {
  // A successful listen shows the port is free; the probe closes when it goes out of scope and
  // frees the port again.
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, port);
}

}  // namespace

DemoSimulator::~DemoSimulator() {
  // Nothing to stop when start failed or was never called.
  if (process_.state() == QProcess::NotRunning) return;
  process_.write("quit\n");
  // The process gets 1.5 s to exit cleanly, then is killed and awaited for the same time again.
  if (!process_.waitForFinished(1500)) {
    process_.kill();
    process_.waitForFinished(1500);
  }
}

bool DemoSimulator::start(QString& error) {
  const QString program = QCoreApplication::applicationDirPath() + "/zmr-simulator";
  if (!QFileInfo(program).isExecutable()) {
    error = "zmr-simulator não encontrado em " + QCoreApplication::applicationDirPath();
    return false;
  }
  const bool preferred = PortFree(kPreferredPort);
  process_.setProgram(program);
  // When 1771 is taken, "0" is passed and the real port is read back below.
  process_.setArguments({"--auto-sell", "--port", preferred ? QString::number(kPreferredPort) : "0"});
  // stderr is forwarded to the console's own, which leaves stdout for the port line.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  if (!process_.waitForStarted(5000)) {
    error = "zmr-simulator não iniciou: " + process_.errorString();
    return false;
  }
  // The first line is the port it listens on.
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(5000)) {
      error = "zmr-simulator não informou a porta";
      return false;
    }
  }
  // For example "1771\n" gives 1771; text that is not a number gives 0 and fails the check below.
  port_ = QString::fromUtf8(process_.readLine()).trimmed().toInt();
  if (port_ <= 0) {
    error = "zmr-simulator não informou a porta";
    return false;
  }
  return true;
}

}  // namespace zmr
