// Every window of the console, created once in the start-up order and wired to each other and to
// the engine. main() builds one; the end-to-end window tests do too.
#pragma once

#include <memory>

namespace zmr {

class ConsoleApp;
class TForm1;
class TFrm_Connect;
class TFrm_Info;
class TFrm_InfoPellion;
class TFrm_Certif;
class TFrm_Library;
class TFrm_Message;
class TFrm_Terminal;

class ConsoleWindows {
 public:
  explicit ConsoleWindows(ConsoleApp& app);
  ~ConsoleWindows();
  ConsoleWindows(const ConsoleWindows&) = delete;
  ConsoleWindows& operator=(const ConsoleWindows&) = delete;

  // The start-up's last step: edit mode, the plain title, the main window shown.
  void show();

  TForm1& main() { return *main_; }
  TFrm_Connect& connect() { return *connect_; }
  TFrm_Message& message() { return *message_; }
  TFrm_Info& info() { return *info_; }
  TFrm_InfoPellion& infoPellion() { return *infoPellion_; }
  TFrm_Terminal& terminal() { return *terminal_; }
  TFrm_Certif& certificate() { return *certificate_; }

 private:
  ConsoleApp& app_;
  std::unique_ptr<TForm1> main_;
  // Owned by the main window (top-level children) or by their MDI sub-windows.
  TFrm_Connect* connect_ = nullptr;
  TFrm_Message* message_ = nullptr;
  TFrm_Info* info_ = nullptr;
  TFrm_InfoPellion* infoPellion_ = nullptr;
  TFrm_Terminal* terminal_ = nullptr;
  TFrm_Certif* certificate_ = nullptr;
  TFrm_Library* library_ = nullptr;
};

}  // namespace zmr
