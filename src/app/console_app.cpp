/*
 * Builds the console's objects and finds the folders it writes to. AppFolders picks a data folder
 * once, creates its subfolders and returns every path with a trailing '/'. ConsoleApp's
 * constructor creates the Console over the real clock. It then makes the links, timers, folders
 * and window set, and plugs each into the console's interface pointers before the engine is reset
 * and the two engine timers are started. The destructor stops the timers and clears the callbacks
 * before the links go. The connect methods hand requests on to the link procedures.
 */
#include "app/console_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "engine/housekeeping.h"
#include "engine/machine.h"
#include "link/connect_procedure.h"

namespace zmr {
namespace {

// Both results end in '/', so callers can append folder names directly.
QString DefaultDataFolder() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  if (QFileInfo(programFolder).isWritable()) return programFolder + "/_ZMR Files/";
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/_ZMR Files/";
}

}  // namespace

AppFolders::AppFolders(const QString& dataDir)
    : data_(dataDir.isEmpty() ? DefaultDataFolder() : QDir(dataDir).absolutePath() + "/") {
  // mkpath also creates missing parents, including data_ itself.
  for (const char* sub : {"Logs", "Downloads", "Biblioteca"}) QDir().mkpath(data_ + sub);
}

std::string AppFolders::programFolder() const {
  return (QCoreApplication::applicationDirPath() + "/").toStdString();
}

std::string AppFolders::dataFolder() const { return data_.toStdString(); }

std::string AppFolders::logsFolder() const { return (data_ + "Logs/").toStdString(); }

std::string AppFolders::libraryFolder() const { return (data_ + "Biblioteca/").toStdString(); }

std::string AppFolders::userFolder() const {
  // The literal is read as UTF-8, so the folder on disk carries the accented character.
  return (data_ + QString::fromUtf8("Biblioteca/Usuário/")).toStdString();
}

std::string AppFolders::knownFolder(KnownFolder folder) const {
  // The desktop's own folders (XDG user folders here); a folder this computer lacks gives "".
  auto location = [](QStandardPaths::StandardLocation where) {
    const QString path = QStandardPaths::writableLocation(where);
    // A location Qt names but that is not an existing directory gives "" rather than a path to
    // create.
    return path.isEmpty() || !QFileInfo(path).isDir() ? std::string() : (path + "/").toStdString();
  };
  switch (folder) {
    case KnownFolder::Documents:
      return location(QStandardPaths::DocumentsLocation);
    case KnownFolder::Profile:
      return location(QStandardPaths::HomeLocation);
    case KnownFolder::Desktop:
      return location(QStandardPaths::DesktopLocation);
    case KnownFolder::SharedDocuments:
    case KnownFolder::DesktopDirectory:
    case KnownFolder::Internet:
    case KnownFolder::InternetCache:
      // No separate shared documents, desktop directory or browser folders on this platform.
      return {};
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

bool AppFolders::makeFolder(const std::string& path) {
  return QDir().mkpath(QString::fromStdString(path));
}

ConsoleApp::ConsoleApp(const QString& dataDir, QObject* parent)
    : QObject(parent), console_(std::make_unique<Console>(clock_)), timers_(this), folders_(dataDir) {
  Console& c = *console_;
  serial_ = std::make_unique<SerialLink>(c);
  ethernet_ = std::make_unique<EthernetLink>(c);
  // The serial link fills two roles, transport and port list; the Ethernet link is both transport
  // and socket.
  c.serialTransport = serial_.get();
  c.serialPorts = serial_.get();
  c.ethernetTransport = ethernet_.get();
  c.ethernetSocket = ethernet_.get();
  c.timers = &timers_;
  c.folders = &folders_;
  events_ = std::make_unique<ModelEvents>(c);
  windows_ = std::make_unique<WindowSet>(c);
  c.uiShell = windows_.get();
  // These lambdas hold the Console by reference; the destructor stops the timers and clears
  // runStateMachine before anything they reach is gone.
  c.runStateMachine = [&c] { RunConcentratorMachine(c); };
  timers_.onTimeout(TimerId::StateMachine, [&c] { EngineTick(c); });
  timers_.onTimeout(TimerId::Housekeeping, [&c] { HousekeepingTick(c); });
  // Reset runs only after every interface pointer is set.
  ResetEngine(c);
  c.consoleState.AccessMode = Access::Edit;
  timers_.start(TimerId::Housekeeping);
  timers_.start(TimerId::StateMachine);
}

ConsoleApp::~ConsoleApp() {
  // The links report into the console while they close; stop everything first.
  timers_.stop(TimerId::StateMachine);
  timers_.stop(TimerId::Housekeeping);
  // With the callbacks cleared, links that report while closing cannot start a state-machine run
  // or touch windows.
  console_->runStateMachine = nullptr;
  console_->modelChanged = nullptr;
  console_->uiShell = nullptr;
  // The links are released here, before windows_ and events_ and before console_, which they
  // report into.
  ethernet_.reset();
  serial_.reset();
}

void ConsoleApp::connectEthernet(const std::string& host, int port) {
  ConnectEthernet(*console_, host, port);
}

void ConsoleApp::connectSerial(const std::string& device) {
  serial_->addExtraPort(device);
  Console& c = *console_;
  // Known by name: the search starts at the named port, as when it is picked by hand.
  int index = 0;
  const auto ports = serial_->enumerate();
  for (size_t i = 0; i < ports.size(); ++i) {
    // Either the bare name or the name under /dev/ matches, so "ttyUSB0" in the list matches
    // "/dev/ttyUSB0". The last match wins, and no match leaves index 0, the first port.
    if (ports[i].name == device || "/dev/" + ports[i].name == device) index = static_cast<int>(i);
  }
  ConnectSerial(c, true, index);
}

}  // namespace zmr
