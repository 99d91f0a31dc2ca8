#include "app/console_windows.h"

#include "app/console_app.h"
#include "engine/access_mode.h"
#include "engine/model_writer.h"
#include "engine/version.h"
#include "link/connect_window.h"
#include "mainwindow/main_window.h"
#include "mainwindow/message_window.h"
#include "windows/info_window.h"

namespace zmr {

ConsoleWindows::ConsoleWindows(ConsoleApp& app) : app_(app) {
  WindowSet& windows = app.windows();
  main_ = std::make_unique<TForm1>(app);
  // Child windows in the order the console creates them; the ones not built yet are skipped.
  info_ = new TFrm_Info(app);
  windows.addChild(WindowId::Info, info_);
  infoPellion_ = new TFrm_InfoPellion(app);
  windows.addChild(WindowId::InfoPellion, infoPellion_);
  message_ = new TFrm_Message(app, main_.get());
  windows.addTopLevel(WindowId::Main, main_.get());
  connect_ = new TFrm_Connect(app, main_.get());
  windows.addTopLevel(WindowId::Connect, connect_);

  main_->onOpenConnection = [this](bool serial) { connect_->openFor(serial); };
}

ConsoleWindows::~ConsoleWindows() = default;

void ConsoleWindows::show() {
  Console& c = app_.console();
  SetAccessMode(c, Access::Edit);
  SetTitle(c, kProgramTitle);
  main_->show();
}

}  // namespace zmr
