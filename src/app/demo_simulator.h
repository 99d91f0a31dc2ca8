// --demo: the simulator started next to the console, stopped when the console ends.
#pragma once

#include <QProcess>
#include <QString>

namespace zmr {

class DemoSimulator {
 public:
  DemoSimulator() = default;
  ~DemoSimulator();
  DemoSimulator(const DemoSimulator&) = delete;
  DemoSimulator& operator=(const DemoSimulator&) = delete;

  // Starts zmr-simulator with nozzles that sell by themselves, on 1771 when that port is free
  // (so the connection window reaches it too), else on a free port. False with a reason.
  bool start(QString& error);
  int port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

}  // namespace zmr
