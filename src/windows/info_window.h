// The two information windows: what the connected device reported about itself, as the engine
// decoded it from the information, calendar and wireless answers. Neither window asks the device
// anything; both only draw their part of the model.
#pragma once

#include <QWidget>

namespace zmr {

class Console;
class ConsoleApp;

// "Informações": this console's concentrator model.
class TFrm_Info final : public QWidget {
  Q_OBJECT

 public:
  explicit TFrm_Info(ConsoleApp& app, QWidget* parent = nullptr);

 private:
  void draw();
  Console& console_;
};

// "Informações Pellion": the other controller model. Closing it puts the interface labels back
// to "??", so that reopening it shows only what the next answer reports.
class TFrm_InfoPellion final : public QWidget {
  Q_OBJECT

 public:
  explicit TFrm_InfoPellion(ConsoleApp& app, QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void draw();
  void closing();
  Console& console_;
  QWidget* frame_ = nullptr;  // the sub-window that holds this window, when there is one
};

}  // namespace zmr
