// The app's objects with the main window and the message window, offscreen. The engine's timers
// are stopped: the tests drive the model themselves, so nothing changes behind their back.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "app/console_app.h"
#include "engine/answer_parser.h"
#include "engine/device_model.h"
#include "engine/model_writer.h"
#include "link/frame.h"
#include "mainwindow/main_window.h"
#include "mainwindow/message_window.h"
#include "support/answer.h"
#include "support/qt_app.h"
#include "support/widget_find.h"

namespace zmr::test {

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture() {
    QtWidgetsApp();
    app = std::make_unique<ConsoleApp>(
        QString::fromStdString(testing::TempDir() + "/zmr_mainwindow"));
    app->timers().stop(TimerId::Housekeeping);
    app->timers().stop(TimerId::StateMachine);
    window = std::make_unique<TForm1>(*app);
    message = new TFrm_Message(*app, window.get());
  }
  ~WindowFixture() override {
    window.reset();  // takes the message window with it
    app.reset();
  }

  Console& console() { return app->console(); }

  template <typename T = QWidget>
  T* find(const char* name) const {
    return FindChild<T>(window.get(), name);
  }
  template <typename T = QWidget>
  T* findInMessage(const char* name) const {
    return FindChild<T>(message, name);
  }

  // A status answer as the device sends it, decoded as the engine decodes it.
  void feedStatus(const std::string& letters) {
    Console& c = console();
    c.COM_HW.kind = ConnectionKind::Ethernet;
    c.COM_HW.appMode = AppMode::Concentrator;
    c.runStateMachine = [&c] { ApplyStatusAnswer(c); };
    ResetReceive(c);
    const std::string frame = Answer("01" + letters);
    ReceiveBytes(c, c.ethernetLink, reinterpret_cast<const unsigned char*>(frame.data()),
                 static_cast<int>(frame.size()));
    c.runStateMachine = nullptr;
    c.COM_HW.appMode = AppMode::Idle;
  }

  void showAt(int width, int height) {
    window->resize(width, height);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::unique_ptr<ConsoleApp> app;
  std::unique_ptr<TForm1> window;
  TFrm_Message* message = nullptr;
};

}  // namespace zmr::test
