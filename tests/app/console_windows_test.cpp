// The whole console as a technician meets it: windows, engine and links against the simulator.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/console_app.h"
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

}  // namespace
}  // namespace zmr
