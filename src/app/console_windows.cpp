/*
 * Builds every console window once, registers each with the app's WindowSet by id, and lends the
 * terminal's traffic log to the engine. Child windows go into MDI sub-windows; the library, main
 * and connection windows are registered as top-level. show() is meant to run after construction,
 * as the last start-up step.
 */
#include "app/console_windows.h"

#include "app/console_app.h"
#include "engine/access_mode.h"
#include "engine/model_writer.h"
#include "engine/version.h"
#include "link/connect_window.h"
#include "link/terminal_window.h"
#include "link/traffic_log_view.h"
#include "mainwindow/main_window.h"
#include "mainwindow/message_window.h"
#include "windows/certificate_window.h"
#include "windows/info_window.h"

namespace zmr {

ConsoleWindows::ConsoleWindows(ConsoleApp& app) : app_(app) {
  WindowSet& windows = app.windows();
  // The main window comes first because later windows take it as parent.
  main_ = std::make_unique<TForm1>(app);
  // Child windows in the order the console creates them; the ones not built yet are skipped.
  terminal_ = new TFrm_Terminal(app);
  windows.addChild(WindowId::Terminal, terminal_);
  // From here until the destructor clears it, the engine writes link traffic into the terminal's
  // log.
  app.console().trafficLog = &terminal_->log();
  library_ = new TFrm_Library(main_.get());
  windows.addTopLevel(WindowId::Library, library_);
  info_ = new TFrm_Info(app);
  windows.addChild(WindowId::Info, info_);
  infoPellion_ = new TFrm_InfoPellion(app);
  windows.addChild(WindowId::InfoPellion, infoPellion_);
  // The message window gets the main window as parent but is not registered with the WindowSet.
  message_ = new TFrm_Message(app, main_.get());
  windows.addTopLevel(WindowId::Main, main_.get());
  connect_ = new TFrm_Connect(app, main_.get());
  windows.addTopLevel(WindowId::Connect, connect_);
  certificate_ = new TFrm_Certif(app);
  windows.addChild(WindowId::Certificate, certificate_);

  // The main window opens the connection window through this callback, saying whether serial is
  // wanted.
  main_->onOpenConnection = [this](bool serial) { connect_->openFor(serial); };
  certificate_->onLoadCertificate = [this] { main_->loadCertificateFromFile(); };
}

ConsoleWindows::~ConsoleWindows() {
  // The log goes with the windows; the engine must not write to it afterwards.
  app_.console().trafficLog = nullptr;
}

void ConsoleWindows::show() {
  Console& c = app_.console();
  // Edit mode also restarts the housekeeping and state-machine timers and stops the port-list
  // timer.
  SetAccessMode(c, Access::Edit);
  SetTitle(c, kProgramTitle);
  main_->show();
}

}  // namespace zmr
