// The console's own message box, TFrm_Message: modeless and on top, so the engine's timers go on
// while a warning or question is shown. It draws console.model.message (ShowMessageWindow and
// CloseMessageWindow decide what it shows and when; the automatic close is the engine's
// housekeeping) and runs the action of the button pressed.
//
// Controls: Pl_Title (black title bar) with Lbl_Title, Img_Message (the kind's picture, its name in
// the "picture" property), Label1 (the text), ProgressBar3 (hidden), Button1, Button2.
#pragma once

#include <QDialog>
#include <QPoint>
#include <functional>

#include "engine/console_model.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QFrame;

namespace zmr {

class ConsoleApp;
class Console;
class PictureLabel;

class TFrm_Message : public QDialog {
  Q_OBJECT

 public:
  // mainWindow: the window it is centred on and to which its key presses go.
  TFrm_Message(ConsoleApp& app, QWidget* mainWindow);

  // The actions whose features come later (StartConsoleUpdate, RequestNetworkId) are handed here.
  std::function<void(MessageAction)> onAction;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onModelChanged(ModelSection section, int index);
  void draw();
  void press(MessageAction action);
  void openFirmwareWindow();
  void centreOnMainWindow();

  ConsoleApp& app_;
  Console& console_;
  QWidget* mainWindow_;
  QFrame* titleBar_ = nullptr;
  QLabel* title_ = nullptr;
  PictureLabel* picture_ = nullptr;
  QLabel* text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  QPoint dragOffset_;
  bool dragging_ = false;
};

}  // namespace zmr
