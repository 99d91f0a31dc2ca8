// The command terminal TFrm_Terminal: the traffic log on the left and, on the right, collapsible
// sections with which a technician drives the concentrator by hand (a command from the list, a raw
// frame, calendar, multiplying factor, totalizers, preset) and paces the engine (command interval,
// pause, debug view). The window only gathers fields: what a command becomes is decided by the
// prepared-command functions, and the engine sends it. The answer fields, the warning box, the
// play/pause button and the slider are drawn from the model.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace zmr {

class Console;
class ConsoleApp;
class TrafficLogView;

// Where the debug access code of "Modo Avançado" is kept (QSettings) and the code used when the
// setting is absent.
inline constexpr char kDebugAccessCodeKey[] = "terminal/debugAccessCode";
inline constexpr char kDefaultDebugAccessCode[] = "61539027";

class TFrm_Terminal final : public QWidget {
  Q_OBJECT

 public:
  // The log wants room: the window opens at a size that shows a good stretch of traffic.
  QSize sizeHint() const override { return {1000, 640}; }
  explicit TFrm_Terminal(ConsoleApp& app, QWidget* parent = nullptr);

  // RE_Terminal, the engine's traffic log.
  TrafficLogView& log() { return *log_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* buildManualSection();
  QWidget* buildCalendarSection();
  QWidget* buildNozzleValueSection(bool totalizer);
  QWidget* buildCbcSection();
  QWidget* buildPresetSection();
  QWidget* buildIntervalSection();
  QWidget* buildAdvancedSection();
  QWidget* buildProtocolSection();

  void draw();
  void sendRawCommand();
  void sendListCommand();
  void synchroniseClock();
  void readClock();
  void writeNozzleValue(bool totalizer);
  void sendPreset();
  void intervalChanged(int ms);
  void playPause();
  void debugCopy();
  void clearLog();
  void unlockDebugView();

  ConsoleApp& app_;
  Console& console_;
  TrafficLogView* log_ = nullptr;

  QComboBox* manualCommand_ = nullptr;
  QLineEdit* manualParameters_ = nullptr;
  QLineEdit* clock_ = nullptr;
  QSpinBox* factorNozzle_ = nullptr;
  QLineEdit* factorValue_ = nullptr;
  QSpinBox* totalNozzle_ = nullptr;
  QLineEdit* totalValue_ = nullptr;
  QSpinBox* presetNozzle_ = nullptr;
  QLineEdit* presetValue_ = nullptr;
  QRadioButton* presetVolume_ = nullptr;
  QSpinBox* presetPosition_ = nullptr;
  QSlider* interval_ = nullptr;
  QLabel* speed_ = nullptr;
  QPushButton* playPause_ = nullptr;
  QLineEdit* accessCode_ = nullptr;
  QLineEdit* protocolCommand_ = nullptr;
  QCheckBox* addChecksum_ = nullptr;
  QCheckBox* completeCommand_ = nullptr;
};

}  // namespace zmr
