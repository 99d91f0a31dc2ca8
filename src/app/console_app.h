// The console's objects wired together: the engine's Console with the real clock, the serial and
// TCP links, the timers and the folders. The program and the end-to-end tests both build one.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "app/qt_timers.h"
#include "app/window_set.h"
#include "engine/console.h"
#include "engine/system_clock.h"
#include "link/ethernet_link.h"
#include "link/serial_link.h"
#include "mainwindow/model_binding.h"

namespace zmr {

// "_ZMR Files" with its "Logs", "Downloads" and "Biblioteca" subfolders.
class AppFolders final : public Folders {
 public:
  // dataDir empty: below the program's folder when it is writable, else the user's data location.
  explicit AppFolders(const QString& dataDir = QString());
  std::string programFolder() const override;
  std::string dataFolder() const override;
  std::string logsFolder() const override;
  std::string libraryFolder() const override;
  std::string userFolder() const override;
  std::string knownFolder(KnownFolder folder) const override;
  bool makeFolder(const std::string& path) override;

 private:
  QString data_;
};

class ConsoleApp final : public QObject {
  Q_OBJECT

 public:
  explicit ConsoleApp(const QString& dataDir = QString(), QObject* parent = nullptr);
  ~ConsoleApp() override;

  Console& console() { return *console_; }
  SerialLink& serialLink() { return *serial_; }
  EthernetLink& ethernetLink() { return *ethernet_; }
  QtTimers& timers() { return timers_; }
  AppFolders& folders() { return folders_; }
  ModelEvents& events() { return *events_; }
  WindowSet& windows() { return *windows_; }

  // As the connection window's buttons do.
  void connectEthernet(const std::string& host, int port);
  void connectSerial(const std::string& device);

 private:
  SystemClock clock_;
  std::unique_ptr<Console> console_;
  QtTimers timers_;
  AppFolders folders_;
  std::unique_ptr<SerialLink> serial_;
  std::unique_ptr<EthernetLink> ethernet_;
  std::unique_ptr<ModelEvents> events_;
  std::unique_ptr<WindowSet> windows_;
};

}  // namespace zmr
