// The whole console as a technician meets it: windows, engine and links against the simulator.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/console_app.h"
#include "engine/certificate.h"
#include "engine/prepared_commands.h"
#include "app/console_windows.h"
#include "mainwindow/main_window.h"
#include "support/qt_app.h"
#include "support/simulator_process.h"

namespace zmr {
namespace {

using test::QtWidgetsApp;
using test::SimulatorProcess;

QString CellPicture(TForm1& window, int n) {
  const QString name = QString("Img_Beak__%1").arg(n, 2, 10, QChar('0'));
  auto* label = window.findChild<QLabel*>(name);
  return label ? label->property("picture").toString() : QString();
}

TEST(ConsoleWindows, CellsFollowTheDevicesNozzlesAndReconnect) {
  QtWidgetsApp();
  auto sim = std::make_unique<SimulatorProcess>(QStringList{"--port", "0", "--seed", "2"});
  ASSERT_TRUE(sim->ok());
  const int port = sim->port();
  ConsoleApp app(QString::fromStdString(testing::TempDir() + "/zmr_windows_e2e"));
  ConsoleWindows windows(app);
  windows.show();
  app.connectEthernet("127.0.0.1", port);
  TForm1& main = windows.main();

  ASSERT_TRUE(QTest::qWaitFor([&] { return CellPicture(main, 1) == "SLIVRE"; }, 15000));
  EXPECT_EQ(CellPicture(main, 9), "SNCONFIG");
  // A fueling on nozzle 4, step by step as the device reports it.
  for (const auto& [letter, picture] : {std::pair{"A", "SABAST"}, std::pair{"C", "SFINAL"},
                                        std::pair{"L", "SLIVRE"}}) {
    ASSERT_EQ(sim->control(std::string("state 4 ") + letter), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellPicture(main, 4) == picture; }, 15000)) << picture;
  }
  auto* footer = main.findChild<QLabel*>("Label11");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->text(), "Porta: Desconhecida");

  // The device goes away and comes back on the same port: the console reconnects by itself.
  sim.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return footer->text() == "Porta: "; }, 15000));
  sim = std::make_unique<SimulatorProcess>(
      QStringList{"--port", QString::number(port), "--scenario", ZMR_SCENARIO_BLOCKED});
  ASSERT_TRUE(sim->ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellPicture(main, 1) == "SBLOQ"; }, 30000));
}

TEST(ConsoleWindows, LogInChangeANozzleAndTypeAFrame) {
  QtWidgetsApp();
  SimulatorProcess sim({"--port", "0", "--seed", "3"});
  ASSERT_TRUE(sim.ok());
  ConsoleApp app(QString::fromStdString(testing::TempDir() + "/zmr_windows_login"));
  ConsoleWindows windows(app);
  windows.show();
  app.connectEthernet("127.0.0.1", sim.port());
  Console& c = app.console();
  TForm1& main = windows.main();
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellPicture(main, 1) == "SLIVRE"; }, 15000));

  // Log in with the training certificate: sixteen blocks, the login, then the device reports it.
  ASSERT_TRUE(LoadCertificateFile(c, ZMR_TRAINING_CERTIFICATE));
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.model.menus == MenuMode::Edit; }, 20000));
  EXPECT_NE(sim.control("status").find("logged in"), std::string::npos);
  EXPECT_TRUE(EditAllowed(c));

  // A nozzle blocked from the panel's popup logic turns blocked.
  c.consoleState.selectedNozzle = "02";
  ASSERT_TRUE(PrepareNozzleItem(c, NozzleItem::Blocked).requested);
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellPicture(main, 2) == "SBLOQ"; }, 15000));

  // A raw frame typed in the terminal, checksum completed, gets its answer in the answer field.
  auto* command = windows.main().window()->findChild<QLineEdit*>("Edt_CommandProtocol");
  ASSERT_NE(command, nullptr);
  command->setText(">?00020B");
  main.findChild<QCheckBox*>("CK_Checksum")->setChecked(true);
  main.findChild<QPushButton*>("Btn_SendCommandProtocol")->click();
  auto* answer = main.findChild<QLineEdit*>("Edt_AnswerCommandProtocol");
  ASSERT_NE(answer, nullptr);
  // The calendar's answer: ">!", its length, the echoed code 0B, the clock.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return answer->text().startsWith(">!") && answer->text().mid(6, 2) == "0B"; }, 15000))
      << answer->text().toStdString();
}

}  // namespace
}  // namespace zmr
