// The main window with its dialogs replaced: plain messages and error boxes are recorded, and the
// Yes/No questions are answered by the test. Windows are still shown through the app's WindowSet.
#pragma once

#include <QMenu>
#include <QStringList>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace zmr::test {

// Answers every question with `answer` and remembers it; showing windows goes to the real set.
class AnsweringShell final : public UiShell {
 public:
  explicit AnsweringShell(UiShell& windows) : windows_(windows) {}
  bool answer = true;
  std::vector<std::string> asked;  // "title|text"
  void showWindow(WindowId id, bool visible) override { windows_.showWindow(id, visible); }
  bool isWindowVisible(WindowId id) const override { return windows_.isWindowVisible(id); }
  bool askYesNo(const std::string& title, const std::string& text) override {
    asked.push_back(title + "|" + text);
    return answer;
  }
  void fatalError(const std::string& text) override { windows_.fatalError(text); }

 private:
  UiShell& windows_;
};

class CommandFixture : public WindowFixture {
 protected:
  CommandFixture() : shell(app->windows()) {
    window->showMessage = [this](const QString& text) { messages << text; };
    window->showError = [this](const QString& title, const QString& text) {
      errors << title + "|" + text;
    };
    window->chooseCertificateFile = [this] { return chosenFile; };
    console().uiShell = &shell;
  }
  ~CommandFixture() override { console().uiShell = &app->windows(); }

  void allowEdit() {
    console().ZMR.RequestFlags |= Request::DeviceLoggedIn;
    console().consoleState.AccessMode = Access::Edit;
  }

  // Nothing prepared and nothing asked of the engine, as after the engine sent the last command.
  void forgetCommand() {
    console().ZMR.userCommand = {};
    console().ZMR.RequestFlags &= ~Request::UserCommand;
  }

  bool commandRequested() const {
    return (app->console().ZMR.RequestFlags & Request::UserCommand) != 0;
  }
  std::string payload() const {
    const UserCommandRecord& u = app->console().ZMR.userCommand;
    return std::string(reinterpret_cast<const char*>(u.userCommandPayload.data()),
                       u.userCommandLength);
  }

  void trigger(const char* name) {
    QAction* action = window->command(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }

  QStringList messages;
  QStringList errors;
  QString chosenFile;
  AnsweringShell shell;
};

}  // namespace zmr::test
