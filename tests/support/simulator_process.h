// zmr-simulator as a child process for end-to-end tests: started with arguments, its port and
// pseudo-terminal read from its first lines, driven through its control channel.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

namespace zmr::test {

class SimulatorProcess {
 public:
  explicit SimulatorProcess(QStringList args, bool tcp = true, bool pty = false) {
    process_.setProgram(ZMR_SIMULATOR_PATH);
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    ok_ = process_.waitForStarted(5000);
    if (ok_ && tcp) port_ = readLine().toInt();
    if (ok_ && pty) ptyPath_ = readLine().toStdString();
  }
  ~SimulatorProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.write("quit\n");
      if (!process_.waitForFinished(2000)) process_.kill();
      process_.waitForFinished(2000);
    }
  }
  bool ok() const { return ok_ && (port_ > 0 || !ptyPath_.empty()); }
  int port() const { return port_; }
  const std::string& ptyPath() const { return ptyPath_; }

  // A control line; returns the simulator's one-line reply.
  std::string control(const std::string& line) {
    process_.write((line + "\n").c_str());
    return readLine().toStdString();
  }

 private:
  QString readLine() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(5000)) return {};
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
  }
  QProcess process_;
  bool ok_ = false;
  int port_ = 0;
  std::string ptyPath_;
};

}  // namespace zmr::test
