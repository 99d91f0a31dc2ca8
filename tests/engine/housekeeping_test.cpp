/*
 * Tests the housekeeping done on the engine's timers: how long footer messages last, the one-time
 * firmware warning, clearing of a full traffic log, the terminal warning blink while polling is
 * paused, and the single message window. Each test uses a fresh EngineHarness, sets console state
 * directly and moves simulated time forward with run.
 */
#include "engine/housekeeping.h"

#include <gtest/gtest.h>

#include "support/engine_harness.h"

namespace zmr {
namespace {

using test::EngineHarness;

TEST(Housekeeping, FooterMessageLastsItsTimeOnTheFiftyMillisecondTick) {
  EngineHarness h;
  h.run(7);  // not aligned with the tick
  ShowStatusMessage(h.c, "Não há conexão com o concentrador !", Colour::Red, 2000);
  EXPECT_EQ(h.footer(), "15/12/2026 09:05:07 - Não há conexão com o concentrador !");
  // 7 + 1950 ms is still short of the 2000 ms lifetime. The next 100 ms covers at most one 50 ms
  // tick past it, so the message is expected to clear on a tick, not at the exact millisecond.
  h.run(1950);
  EXPECT_NE(h.footer(), "");
  h.run(100);
  EXPECT_EQ(h.footer(), "");
  EXPECT_EQ(h.c.model.footer.colour, Colour::Black);
}

TEST(Housekeeping, FirmwareWarningOnceARunForOldZelmarionFirmware) {
  struct Case {
    int firmware;
    const char* model;
    bool warned;
  };
  // Only firmware 600 on a Zel model warns; 601 is new enough, and a Pel model is not warned.
  for (const Case& k : {Case{600, "Zel", true}, Case{601, "Zel", false}, Case{500, "Pel", false}}) {
    EngineHarness h;
    h.c.ZMR.firmwareVersion = k.firmware;
    h.c.ZMR.modelText = k.model;
    auto arm = [&] {
      h.c.consoleState.uiFlags |= UiFlag::FirmwareCheckArmed;
      h.c.consoleState.firmwareCheckDeadline = ConsoleTick(h.c) + 1000;
    };
    arm();
    h.run(900);
    EXPECT_FALSE(h.c.model.message.visible);
    h.run(200);
    EXPECT_EQ(h.c.model.message.visible, k.warned) << k.firmware;
    if (!k.warned) continue;
    EXPECT_EQ(h.c.model.message.title, "Atualização de Firmware");
    EXPECT_EQ(h.c.model.message.text, "O firmware do equipamento deve ser atualizado!");
    EXPECT_EQ(h.c.model.message.button1Caption, "Atualizar");
    EXPECT_EQ(h.c.model.message.button1Action, MessageAction::OpenFirmwareWindow);
    EXPECT_FALSE(h.c.model.message.button2Visible);
    // Closing and arming again must not bring the warning back in the same run.
    CloseMessageWindow(h.c);
    arm();
    h.run(2000);
    EXPECT_FALSE(h.c.model.message.visible);
  }
}

TEST(Housekeeping, TerminalLogPastTenThousandLinesIsEmptied) {
  EngineHarness h;
  struct CountingLog : TrafficLog {
    int count = 0;
    void appendLine(const LogLine&) override { ++count; }
    void scrollToEnd() override {}
    int lineCount() const override { return count; }
    void clear() override { count = 0; }
  } log;
  h.c.trafficLog = &log;
  // Exactly 10000 lines is kept; one line more makes the next pass clear the log.
  log.count = 10000;
  h.run(60);
  EXPECT_EQ(log.count, 10000);
  log.count = 10001;
  h.run(60);
  EXPECT_EQ(log.count, 0);
}

TEST(Housekeeping, TerminalWarningBlinksWhileTheEngineIsPaused) {
  EngineHarness h;
  h.timers.stop(TimerId::StateMachine);
  std::vector<bool> seen;
  for (int i = 0; i < 64; ++i) {
    h.run(50);
    seen.push_back(Control(h.c, WindowId::Terminal, "GB_Warning").visible.value_or(false));
  }
  // With the state machine timer stopped, the label toggles on each 50 ms tick, so it is visible
  // in half of the 64 samples.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 32);
  h.timers.start(TimerId::StateMachine);
  h.run(50);
  EXPECT_EQ(Control(h.c, WindowId::Terminal, "GB_Warning").visible, false);
}

TEST(MessageWindow, OneInstanceAndAutomaticClose) {
  EngineHarness h;
  // The second box is dropped while the first is open, and the window closes by itself between
  // 2450 and 2560 ms.
  ShowWarningBox(h.c, "primeira");
  ShowWarningBox(h.c, "segunda");
  EXPECT_EQ(h.c.model.message.text, "primeira");
  EXPECT_EQ(h.c.model.message.kind, 2);
  EXPECT_FALSE(h.c.model.message.button2Visible);
  h.run(2450);
  EXPECT_TRUE(h.c.model.message.visible);
  h.run(110);
  EXPECT_FALSE(h.c.model.message.visible);
}

}  // namespace
}  // namespace zmr
