/*
 * Tests the access-mode functions: how MainTitle builds the window title from access mode and link
 * kind, and how SetAccessMode changes the stored mode, the title, the terminal's play/pause button
 * and the timers, using the engine harness.
 */
#include "engine/access_mode.h"

#include <gtest/gtest.h>

#include "support/engine_harness.h"

namespace zmr {
namespace {

TEST(MainTitle, ByAccessModeAndLink) {
  struct Case {
    int mode;
    int kind;
    const char* title;
  };
  // Modes 1 and 2 add their tag directly after the name with "|", while mode 0 gets a spaced " | "
  // before a link tag. Kind 0 adds no link tag, and mode 7, out of range, gives the same title as
  // mode 0.
  const Case cases[] = {
      {0, 0, "ZMRConsole Vr 1.6.12 | Quenvaltor"},
      {1, 0, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO CONSULTA]"},
      {2, 0, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO EDIÇÃO]"},
      {1, 1, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO CONSULTA] | [SERIAL]"},
      {2, 1, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO EDIÇÃO] | [SERIAL]"},
      {0, 1, "ZMRConsole Vr 1.6.12 | Quenvaltor | [SERIAL]"},
      {1, 2, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO CONSULTA] | [ETHERNET]"},
      {2, 2, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO EDIÇÃO] | [ETHERNET]"},
      {0, 2, "ZMRConsole Vr 1.6.12 | Quenvaltor | [ETHERNET]"},
      {7, 0, "ZMRConsole Vr 1.6.12 | Quenvaltor"},
  };
  for (const Case& k : cases) EXPECT_EQ(MainTitle(k.mode, k.kind), k.title) << k.mode << k.kind;
}

TEST(SetAccessMode, ModeTitleTimersAndPlayPause) {
  test::EngineHarness h;
  h.timers.stop(TimerId::StateMachine);
  h.timers.start(TimerId::UartFind);
  // Mode 1 starts the state machine timer, stops the UART search timer and hides play/pause; mode
  // 2 shows it again.
  SetAccessMode(h.c, 1);
  EXPECT_EQ(h.c.consoleState.AccessMode, 1);
  EXPECT_EQ(h.c.model.title, "ZMRConsole Vr 1.6.12 | Quenvaltor| [MODO CONSULTA]");
  EXPECT_EQ(Control(h.c, WindowId::Terminal, "Btn_PlayPause").visible, false);
  EXPECT_TRUE(h.timers.isActive(TimerId::StateMachine));
  EXPECT_FALSE(h.timers.isActive(TimerId::UartFind));
  SetAccessMode(h.c, 2);
  EXPECT_EQ(Control(h.c, WindowId::Terminal, "Btn_PlayPause").visible, true);
  h.timers.stop(TimerId::StateMachine);
  // Mode 5 is stored as 0 with the plain title, and the stopped state machine timer stays stopped,
  // unlike under mode 1.
  SetAccessMode(h.c, 5);
  EXPECT_EQ(h.c.consoleState.AccessMode, 0);
  EXPECT_EQ(h.c.model.title, "ZMRConsole Vr 1.6.12 | Quenvaltor");
  EXPECT_FALSE(h.timers.isActive(TimerId::StateMachine));  // untouched
}

}  // namespace
}  // namespace zmr
