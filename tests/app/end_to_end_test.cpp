// The console's real objects against the real simulator: over TCP on loopback and over a
// pseudo-terminal at 9600 baud through the serial link.
#include <gtest/gtest.h>

#include <QTest>

#include "app/console_app.h"
#include "engine/model_writer.h"
#include "support/qt_app.h"
#include "support/simulator_process.h"

namespace zmr {
namespace {

using test::QtApp;
using test::SimulatorProcess;

// Runs the Qt event loop until done returns true or ms milliseconds pass, 15 s by default, so the
// console's sockets and timers keep working while the test waits.
bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  return QTest::qWaitFor(done, ms);
}

// n is the 1-based nozzle number: Cell(app, 1) is BEAK[0].
const Beak& Cell(ConsoleApp& app, int n) { return app.console().model.BEAK[static_cast<size_t>(n - 1)]; }

// Fills the user command record with code 0x13 and exactly four payload characters (copy_n copies
// no terminator), then sets the UserCommand request flag last so the engine sends it on a later
// cycle.
void SendNozzleMode(Console& c, const char* payload, const char* label) {
  UserCommandRecord& u = c.ZMR.userCommand;
  u.userCommandCode = 0x13;
  std::copy_n(payload, 4, u.userCommandPayload.begin());
  u.userCommandLength = 4;
  u.userCommandLabel = label;
  c.ZMR.RequestFlags |= Request::UserCommand;
}

TEST(EndToEnd, PollsTheSimulatorOverTcpAndChangesANozzle) {
  QtApp();
  // Port 0 lets the simulator choose a free port, which sim.port() then reads back.
  SimulatorProcess sim({"--port", "0", "--seed", "5"});
  ASSERT_TRUE(sim.ok());
  ConsoleApp app(QString::fromStdString(testing::TempDir() + "/zmr_e2e_tcp"));
  app.connectEthernet("127.0.0.1", sim.port());
  // The station's nozzles arrive in the panel within a cycle of connecting.
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 1).picture == "SLIVRE"; }));
  EXPECT_EQ(Cell(app, 1).hint, "Bico 1: Livre");
  EXPECT_EQ(app.console().model.footer.portLabel, "Porta: Desconhecida");
  // The Info window's firmware label is filled from the device's information answer without the
  // window ever being built.
  EXPECT_EQ(ControlText(app.console(), WindowId::Info, "lbl_AutoFirm"), "08.05");

  // The device's own changes show in the next cycles.
  EXPECT_EQ(sim.control("state 2 A"), "ok");
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 2).picture == "SABAST"; }));

  // A mode change sent as a user command changes the simulator's nozzle.
  SendNozzleMode(app.console(), "0103", "Modo Bloqueado");
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 1).picture == "SBLOQ"; }));
  EXPECT_NE(app.console().model.footer.message.find("Configuração do usuário 'Modo Bloqueado'"),
            std::string::npos);
  EXPECT_NE(sim.control("status").find("nozzles 1:B "), std::string::npos);
}

TEST(EndToEnd, PollsTheSimulatorOverAPseudoTerminalAt9600Baud) {
  QtApp();
  SimulatorProcess sim({"--no-tcp", "--pty", "--seed", "5"}, false, true);
  ASSERT_TRUE(sim.ok());
  ConsoleApp app(QString::fromStdString(testing::TempDir() + "/zmr_e2e_serial"));
  app.connectSerial(sim.ptyPath());
  // The serial path gets 20 s because the link runs at 9600 baud.
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 1).picture == "SLIVRE"; }, 20000));
  EXPECT_EQ(app.console().COM_HW.serialBaud, 9600);
  EXPECT_EQ(app.console().model.footer.portLabel, "Porta: " + app.console().COM_HW.serialPortName);
  EXPECT_EQ(sim.control("state 3 P"), "ok");
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 3).picture == "SPRONTO"; }, 20000));
}

TEST(EndToEnd, ReconnectsWhenTheSimulatorComesBack) {
  QtApp();
  auto sim = std::make_unique<SimulatorProcess>(QStringList{"--port", "0"});
  ASSERT_TRUE(sim->ok());
  const int port = sim->port();
  ConsoleApp app(QString::fromStdString(testing::TempDir() + "/zmr_e2e_again"));
  app.connectEthernet("127.0.0.1", port);
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 1).picture == "SLIVRE"; }));
  // Destroying the process takes the simulator off the port; the link has to notice before a new
  // one starts.
  sim.reset();  // the device goes away
  ASSERT_TRUE(WaitFor([&] { return !app.ethernetLink().isConnected(); }));
  // The new simulator takes the same port with the blocked scenario, so nozzle 1 turning SBLOQ
  // proves data from the new session rather than a stale cell; 30 s leaves time for the reconnect.
  sim = std::make_unique<SimulatorProcess>(
      QStringList{"--port", QString::number(port), "--scenario", ZMR_SCENARIO_BLOCKED});
  ASSERT_TRUE(sim->ok());
  ASSERT_TRUE(WaitFor([&] { return Cell(app, 1).picture == "SBLOQ"; }, 30000));
}

}  // namespace
}  // namespace zmr
