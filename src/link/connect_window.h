// The connection window TFrm_Connect: the link type, the serial port or the concentrator's address
// and port, then the progress of the connection procedure and the closing of the link. The window
// draws the procedure's texts and page from the model and hands the user's choices to the
// procedure; the checks of what the user types are the plain functions below.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "engine/console_model.h"
#include "link/link_devices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace zmr {

class Console;
class ConsoleApp;

// What a change of the typed concentrator address shows: the status line, its colour, whether the
// field's caption turns red and whether "Conectar" may be pressed.
struct IpCheck {
  std::string status;
  Colour colour = Colour::Black;
  bool labelRed = false;
  bool connectEnabled = false;
};

// The check of the typed address against this computer's own address (empty when unknown).
IpCheck CheckTypedIp(const std::string& typed, const std::string& ownAddress);

// The TCP port for the port box's item index and its text: 857, 771, 1771, or 2001 for anything
// else, also for a typed number.
int PortForChoice(int index, const std::string& text);

// A line of the manual port list: the port's name and whether it is a built-in UART.
std::string SerialItemText(const SerialPortInfo& port);

// This computer's IPv4 address on the network: the first interface that is up, running and not
// the loopback, with an IPv4 address. Empty when there is none.
std::string OwnIpv4Address();

// The discovery status line: the time, " - " and the text, in the colour.
void ShowDiscoveryStatus(Console& c, const std::string& text, Colour colour);

class TFrm_Connect final : public QDialog {
  Q_OBJECT

 public:
  // Window-modal over the main window; starts hidden on the Ethernet page.
  TFrm_Connect(ConsoleApp& app, QWidget* mainWindow);
  ~TFrm_Connect() override;

  // The main menu's "Conectar RS-232" (serial) and "Conectar Ethernet": a hidden window first
  // runs the type button, then the window shows that page.
  void openFor(bool serial);

  // The 500 ms port-list job (Tmr_UartFind): the manual list is rebuilt when the number of ports
  // changed.
  void refreshPortList();

  // Where the IP check takes this computer's address from; OwnIpv4Address unless replaced.
  void setOwnAddressSource(std::function<std::string()> source);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildHomePage();
  QWidget* buildSerialPage();
  QWidget* buildEthernetPage();
  QWidget* buildStartPage();
  QWidget* buildFinishPage();

  void draw();
  void followModelPage();
  void showPage(ConnectPage page);
  void ethernetPageShown();

  void typeSerial();
  void typeEthernet();
  void automaticChosen();
  void manualChosen();
  void rebuildPortList();
  void portSelectionChanged();
  void serialConnect();
  void serialBack();
  void ipTextChanged(const QString& text);
  void portChoiceChanged();
  void ethernetConnect();
  void ethernetBack();
  void cancel();

  Console& console_;
  std::function<std::string()> ownAddress_;
  QStackedWidget* pages_ = nullptr;
  QWidget* home_ = nullptr;
  QWidget* serial_ = nullptr;
  QWidget* ethernet_ = nullptr;
  QWidget* start_ = nullptr;
  QWidget* finish_ = nullptr;
  // Serial page.
  QRadioButton* auto_ = nullptr;
  QRadioButton* manual_ = nullptr;
  QLabel* listCaption_ = nullptr;
  QListWidget* ports_ = nullptr;
  QLabel* noPorts_ = nullptr;
  QPushButton* uartConnect_ = nullptr;
  // Ethernet page.
  QTableWidget* devices_ = nullptr;
  QLabel* noDevices_ = nullptr;
  QLabel* ipCaption_ = nullptr;
  QLineEdit* ip_ = nullptr;
  QComboBox* port_ = nullptr;
  QLabel* ownIp_ = nullptr;
  QPushButton* ethConnect_ = nullptr;
  QTimer* statusTimer_ = nullptr;  // Tmr_VorIrideraMessage
};

}  // namespace zmr
