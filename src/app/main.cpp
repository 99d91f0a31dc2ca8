/*
 * Reads the command line, builds the app and its windows and shows the main window, then may start
 * one connection. The choices are checked in order --demo, --connect, --connect-serial, and only
 * the first one set is used. The exit code is 1 when the demo simulator cannot start and 2 for a
 * malformed --connect value. Otherwise it is whatever the event loop returns.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>

#include "app/console_app.h"
#include "app/demo_simulator.h"
#include "engine/version.h"
#include "app/console_windows.h"

namespace {

// HOST[:PORT], 1771 when no port is given.
bool ParseHostPort(const QString& text, QString& host, int& port) {
  const int colon = text.lastIndexOf(':');
  host = colon < 0 ? text : text.left(colon);
  port = 1771;
  if (colon >= 0) {
    bool ok = false;
    port = text.mid(colon + 1).toInt(&ok);
    // "host:" and "host:abc" fail toInt; "host:70000" is out of range.
    if (!ok || port <= 0 || port > 65535) return false;
  }
  // ":2000" has an empty host and is refused.
  return !host.isEmpty();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Settings (the terminal's debug access code) live in ~/.config/ZMRConsole/ZMRConsole.conf.
  QApplication::setOrganizationName("ZMRConsole");
  QApplication::setApplicationName("ZMRConsole");
  QApplication::setApplicationVersion(zmr::kProgramVersion);
  QApplication::setWindowIcon(QIcon(":/icons/zmrconsole.svg"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Console de manutenção para concentradores ZelMarion.\n"
      "Maintenance console for ZelMarion forecourt concentrators.");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption demo("demo", "Start the built-in simulated concentrator and connect to it.");
  const QCommandLineOption connect("connect", "Connect at once over Ethernet to HOST[:PORT].",
                                   "HOST[:PORT]");
  const QCommandLineOption connectSerial("connect-serial",
                                         "Connect at once over the serial port DEVICE.", "DEVICE");
  const QCommandLineOption dataDir("data-dir", "Keep the console's files in DIR.", "DIR");
  parser.addOptions({demo, connect, connectSerial, dataDir});
  parser.process(app);

  // An unset --data-dir gives an empty string, which selects the default data folder.
  zmr::ConsoleApp console(parser.value(dataDir));
  zmr::ConsoleWindows windows(console);
  windows.show();

  // Declared after the windows, so it is destroyed first and the simulator stops before the
  // console is torn down.
  zmr::DemoSimulator simulator;
  if (parser.isSet(demo)) {
    QString error;
    if (!simulator.start(error)) {
      std::fprintf(stderr, "zmrconsole: %s\n", qPrintable(error));
      return 1;
    }
    // The simulator is probed on the loopback address, so the console connects there.
    console.connectEthernet("127.0.0.1", simulator.port());
  } else if (parser.isSet(connect)) {
    QString host;
    int port = 0;
    if (!ParseHostPort(parser.value(connect), host, port)) {
      std::fprintf(stderr, "zmrconsole: --connect expects HOST[:PORT]\n");
      return 2;
    }
    console.connectEthernet(host.toStdString(), port);
  } else if (parser.isSet(connectSerial)) {
    console.connectSerial(parser.value(connectSerial).toStdString());
  }
  return QApplication::exec();
}
