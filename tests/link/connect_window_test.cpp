// The connection window: the checks of what the user types, and the window itself offscreen,
// driven by its controls' names, with a scripted port list and recording timers.
#include "link/connect_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/console_app.h"
#include "engine/access_mode.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "link/connect_procedure.h"
#include "support/engine_harness.h"
#include "support/qt_app.h"

namespace zmr {
namespace {

// ---------------------------------------------------------------------------------------------
// Plain checks.

const std::string kAllOk = "\tTudo OK!!! Clique no botão 'Conectar'";
// Shown for a dotted address that cannot be read as four octets.
const std::string kInvalid = "Erro. Endereço do dispositivo é inválido...";
// Shown when the typed address is IPv4 but this computer has no IPv4 address to compare it with.
const std::string kNoOwn = "Erro. Não foi possível capturar o IP Local deste computador...";

// The expected orange warning, kept verbatim with its "\r\n" breaks and spacing, with the PC's
// address first and the typed one second.
std::string Warning(const std::string& own, const std::string& typed) {
  return "AVISO: O seu computador e o disposito target estão em uma faixa IP diferente... "
         "Recomanda-se que você modifique o IP do seu \r\nPC (através das configurações de rede) "
         "ou altere o IP do equipamento (campo configurações ao lado)\r\n\t\tSeu PC: " +
         own + "     Equipamento: " + typed;
}

// A valid IPv4 address whose first three octets match our own is blue; otherwise it gives the
// orange warning, and connecting is still allowed. The octets are compared as numbers, so "001"
// equals "1". Malformed dotted text turns the label red and disables connecting. Text with a colon
// is accepted without any comparison. A valid IPv4 with no IPv4 of our own gives kNoOwn: the
// status is red, the label is not, and connecting is off.
TEST(CheckTypedIp, StatusColourLabelAndConnectForEachKindOfText) {
  struct Case {
    const char* typed;
    const char* own;
    std::string status;
    Colour colour;
    bool labelRed;
    bool connect;
  };
  const Case cases[] = {
      {"192.168.1.50", "192.168.1.7", kAllOk, Colour::Blue, false, true},
      {"192.168.001.050", "192.168.1.7", kAllOk, Colour::Blue, false, true},  // parts as numbers
      {"192.168.1.50", "10.0.0.7", Warning("10.0.0.7", "192.168.1.50"), Colour::Orange, false,
       true},
      {"192.168.2.50", "192.168.1.7", Warning("192.168.1.7", "192.168.2.50"), Colour::Orange, false,
       true},
      {"abc", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"192.168.1.256", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"1.2.3", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"1.2.3.", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"1.2.3.4.5", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {" 1.2.3.4", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"99999999999.1.1.1", "192.168.1.7", kInvalid, Colour::Red, true, false},
      {"host:1771", "192.168.1.7", kAllOk, Colour::Blue, false, true},
      {"fe80::1", "", kAllOk, Colour::Blue, false, true},
      {"192.168.1.50", "", kNoOwn, Colour::Red, false, false},
      {"192.168.1.50", "fe80::1", kNoOwn, Colour::Red, false, false},
  };
  for (const Case& k : cases) {
    const IpCheck check = CheckTypedIp(k.typed, k.own);
    EXPECT_EQ(check.status, k.status) << k.typed << " on " << k.own;
    EXPECT_EQ(check.colour, k.colour) << k.typed << " on " << k.own;
    EXPECT_EQ(check.labelRed, k.labelRed) << k.typed << " on " << k.own;
    EXPECT_EQ(check.connectEnabled, k.connect) << k.typed << " on " << k.own;
  }
}

// The text decides when it names one of the four listed ports. Text naming any other port gives
// 2001 even with an index set. Empty text falls back to the index, and index -1 then also gives
// 2001.
TEST(PortForChoice, ItemsMapToTheirPortsAndAnythingElseTo2001) {
  struct Case {
    int index;
    const char* text;
    int port;
  };
  for (const Case& k : {Case{0, "857", 857}, Case{1, "771", 771}, Case{2, "1771", 1771},
                        Case{3, "2001", 2001}, Case{2, "5000", 2001}, Case{-1, "5000", 2001},
                        Case{-1, "771", 771}, Case{1, "", 771}, Case{-1, "", 2001}}) {
    EXPECT_EQ(PortForChoice(k.index, k.text), k.port) << k.index << " " << k.text;
  }
}

// The "Ser" entry ttyS0 is labelled a physical port. The USB and pseudo-terminal entries are
// labelled virtual.
TEST(SerialItemText, BuiltInUartIsPhysicalEverythingElseVirtual) {
  EXPECT_EQ(SerialItemText({"ttyS0", "Ser"}), "ttyS0 (Porta Física)");
  EXPECT_EQ(SerialItemText({"ttyUSB0", "USB"}), "ttyUSB0 (Porta Virtual)");
  EXPECT_EQ(SerialItemText({"/dev/pts/3", "pts"}), "/dev/pts/3 (Porta Virtual)");
}

// Runs on the real network setup, so it is skipped when no IPv4 interface is up. Checked against
// itself, the address must be all OK and outside 127.
TEST(OwnIpv4Address, IsEmptyOrAnAddressOfThisComputerOffTheLoopback) {
  test::QtApp();
  const std::string own = OwnIpv4Address();
  if (own.empty()) GTEST_SKIP() << "no network interface with an IPv4 address is up";
  const IpCheck check = CheckTypedIp(own, own);
  EXPECT_EQ(check.status, kAllOk) << own;
  EXPECT_NE(own.rfind("127.", 0), 0u) << own;
}

// ---------------------------------------------------------------------------------------------
// The window.

class ScriptedPorts final : public SerialPorts {
 public:
  // Filled by each test. enumerate hands back exactly this list.
  std::vector<SerialPortInfo> ports;
  std::vector<SerialPortInfo> enumerate() override { return ports; }
  // Opening always fails, so no test can reach a real device.
  int open(const std::string&, int) override { return OpenResult::Failed; }
  bool isOpen() const override { return false; }
  int drain() override { return 0; }
  bool close() override { return true; }
};

// Declared as the fixture's first member, so the widgets application exists before any widget
// member is built.
struct WidgetsApp {
  WidgetsApp() { test::QtWidgetsApp(); }
};

// Builds a real ConsoleApp with the engine timers stopped and recording timers and scripted ports
// swapped in. The connect window is parented to a bare main window and registered as
// WindowId::Connect, so that model announcements reach it.
class ConnectWindow : public ::testing::Test {
 protected:
  ConnectWindow() {
    Console& c = app.console();
    // The engine's timers stay quiet: nothing runs behind the test's back.
    app.timers().stop(TimerId::StateMachine);
    app.timers().stop(TimerId::Housekeeping);
    // Only the console's pointers change, so anything the window or procedure starts lands in the
    // recording timers.
    c.timers = &timers;
    c.serialPorts = &ports;
    window = std::make_unique<TFrm_Connect>(app, &mainWindow);
    // The own-address source reads the member `own`, so a test can change or clear it between
    // checks.
    window->setOwnAddressSource([this] { return own; });
    app.windows().addTopLevel(WindowId::Connect, window.get());
  }

  // A missing control is reported with its name. The pointer is returned either way.
  template <typename T = QWidget>
  T* child(const char* name) {
    T* w = window->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::string text(const char* label) { return child<QLabel>(label)->text().toStdString(); }
  // The current page is identified by the object name of the stacked widget's current page.
  std::string page() {
    return child<QStackedWidget>("PageControl")->currentWidget()->objectName().toStdString();
  }
  // The model's coalesced change signals arrive on the next pass of the event loop.
  static void Drain() { QCoreApplication::processEvents(); }
  std::vector<std::string> listItems() {
    std::vector<std::string> out;
    auto* list = child<QListWidget>("LB_COMs");
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  Console& c() { return app.console(); }
  // A click on the radio button's mark, where its caption is sure to be.
  void choose(const char* radio) {
    QWidget* w = child(radio);
    // A real mouse click goes through the button's own toggling and signals, as a user's click
    // would.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
  }

  // Members are built in this order and destroyed in reverse. The window goes first, unparenting
  // itself from mainWindow, and the app outlives both.
  WidgetsApp qt;
  ScriptedPorts ports;
  test::FakeTimers timers;
  std::string own = "192.168.1.7";
  ConsoleApp app;
  QWidget mainWindow;
  std::unique_ptr<TFrm_Connect> window;
};

// The window is built from the names the engine addresses it by, so each listed control must
// exist.
TEST_F(ConnectWindow, PagesAndControlsCarryTheirNamesAndTexts) {
  EXPECT_EQ(window->windowTitle().toStdString(), "Conexão");
  EXPECT_EQ(window->windowModality(), Qt::WindowModal);
  EXPECT_EQ(window->parentWidget(), &mainWindow);
  for (const char* name : {"STS_HOME", "STS_UART", "STS_ETH", "STS_START", "STS_FINISH", "LEdt_IP",
                           "SG_VorIridera", "Lbl_VorIridera", "Lbl_TcpErrorCode"}) {
    child(name);
  }
  const std::pair<const char*, const char*> buttons[] = {
      {"Btn_TypeSerial", "      Serial"},
      {"Btn_TypeEth", "     Ethernet"},
      {"RB_ConAuto", "Gostaria que o ZMRConsole procurasse a porta automaticamente."},
      {"RB_ConManual", "Vou selecionar a porta manualmente."},
      {"Btn_UartConnect", "Conectar"},
      {"Btn_EthConnect", "Conectar"},
      {"Btn_Cancel", "Cancelar"}};
  for (const auto& [name, caption] : buttons) {
    EXPECT_EQ(child<QAbstractButton>(name)->text().toStdString(), caption) << name;
  }
  EXPECT_EQ(child("Btn_Cancel")->toolTip().toStdString(), "Volta a tela de seleção de conexão.");
  EXPECT_EQ(text("Lbl_ConnectionInfo"), "Conectando....");
  EXPECT_EQ(text("Lbl_Close"), "Desconectando.....");
  auto* port = child<QComboBox>("Cb_Port");
  // The port box lists four ports with 1771 current, and the console's tcpPort starts in step with
  // it.
  ASSERT_EQ(port->count(), 4);
  EXPECT_EQ(port->itemText(0), "857");
  EXPECT_EQ(port->itemText(3), "2001");
  EXPECT_EQ(port->currentText(), "1771");
  EXPECT_EQ(c().COM_HW.tcpPort, 1771);
  // Created on the Ethernet page, with nothing typed and so nothing to connect to.
  EXPECT_EQ(page(), "STS_ETH");
  // Nothing is typed yet, so the Ethernet connect button starts disabled.
  EXPECT_FALSE(child("Btn_EthConnect")->isEnabled());
  EXPECT_TRUE(window->isHidden());
}

TEST_F(ConnectWindow, PageFollowsTheModel) {
  const std::pair<ConnectPage, const char*> pages[] = {{ConnectPage::Start, "STS_START"},
                                                       {ConnectPage::Home, "STS_HOME"},
                                                       {ConnectPage::Finish, "STS_FINISH"},
                                                       {ConnectPage::Serial, "STS_UART"},
                                                       {ConnectPage::Ethernet, "STS_ETH"}};
  for (const auto& [p, name] : pages) {
    c().model.connectPage = p;
    // A page change only reaches the widget when the section is announced.
    Announce(c(), ModelSection::ConnectPage);
    EXPECT_EQ(page(), name);
  }
}

TEST_F(ConnectWindow, OpeningHiddenRunsTheTypeButtonFirst) {
  c().consoleState.AccessMode = Access::ReadOnly;
  c().COM_HW.hostIp = "10.1.2.3";
  // On a hidden window, openFor(true) runs the Serial type button: the kind, title and page
  // change, and the current host is saved as lastHostIp.
  window->openFor(true);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(page(), "STS_UART");
  EXPECT_EQ(c().COM_HW.kind, ConnectionKind::Serial);
  EXPECT_EQ(c().model.title, MainTitle(Access::ReadOnly, ConnectionKind::Serial));
  EXPECT_EQ(c().COM_HW.lastHostIp, "10.1.2.3");  // showing the window remembers the host
  // Neither search mode is chosen yet, so the list stays hidden and the serial connect button is
  // disabled.
  EXPECT_FALSE(child<QRadioButton>("RB_ConAuto")->isChecked());
  EXPECT_FALSE(child<QRadioButton>("RB_ConManual")->isChecked());
  EXPECT_FALSE(child("LB_COMs")->isVisible());
  EXPECT_FALSE(child("Btn_UartConnect")->isEnabled());
  // Already shown: only the page changes.
  window->openFor(false);
  // While visible, only the page changes and the connection kind stays Serial.
  EXPECT_EQ(page(), "STS_ETH");
  EXPECT_EQ(c().COM_HW.kind, ConnectionKind::Serial);
  // Hidden again, the Ethernet open runs its type button, so the kind and title follow.
  window->hide();
  window->openFor(false);
  EXPECT_EQ(c().COM_HW.kind, ConnectionKind::Ethernet);
  EXPECT_EQ(c().model.title, MainTitle(Access::ReadOnly, ConnectionKind::Ethernet));
}

// Choosing manual lists the ports with their kind texts and starts the UartFind timer that
// refreshes the list. The manual flag is set in the UI state.
TEST_F(ConnectWindow, ManualListNamesEachPortWithItsKind) {
  ports.ports = {{"ttyS0", "Ser"}, {"ttyUSB0", "USB"}, {"/dev/pts/3", "pts"}};
  window->openFor(true);
  choose("RB_ConManual");
  EXPECT_EQ(listItems(),
            (std::vector<std::string>{"ttyS0 (Porta Física)", "ttyUSB0 (Porta Virtual)",
                                      "/dev/pts/3 (Porta Virtual)"}));
  EXPECT_TRUE(child("LB_COMs")->isVisible());
  EXPECT_FALSE(child("Lbl_NoCOMs")->isVisible());
  EXPECT_TRUE(child<QListWidget>("LB_COMs")->selectedItems().isEmpty());
  EXPECT_FALSE(child("Btn_UartConnect")->isEnabled());
  EXPECT_TRUE(timers.isActive(TimerId::UartFind));
  EXPECT_TRUE(c().ui.manualSerialPort);
}

// The list is rebuilt only when the number of ports changes, and an empty list brings back the "no
// port" label.
TEST_F(ConnectWindow, NoPortSaysSoAndAnArrivingPortJoinsAtTheNextRefresh) {
  window->openFor(true);
  choose("RB_ConManual");
  EXPECT_TRUE(listItems().empty());
  EXPECT_TRUE(child("Lbl_NoCOMs")->isVisible());
  EXPECT_EQ(text("Lbl_NoCOMs"), "<- Nenhuma porta foi encontrada...");

  ports.ports = {{"ttyUSB0", "USB"}};
  window->refreshPortList();
  EXPECT_EQ(listItems(), std::vector<std::string>{"ttyUSB0 (Porta Virtual)"});
  EXPECT_FALSE(child("Lbl_NoCOMs")->isVisible());

  // The same number of ports leaves the list, and the user's choice, alone.
  child<QListWidget>("LB_COMs")->setCurrentRow(0);
  // Same count with a different port: the list and the selected row are kept, so connecting stays
  // enabled.
  ports.ports = {{"ttyACM0", "ACM"}};
  window->refreshPortList();
  EXPECT_EQ(listItems(), std::vector<std::string>{"ttyUSB0 (Porta Virtual)"});
  EXPECT_TRUE(child("Btn_UartConnect")->isEnabled());

  // With no port left, the selection goes with the list and connecting is disabled.
  ports.ports.clear();
  window->refreshPortList();
  EXPECT_TRUE(listItems().empty());
  EXPECT_TRUE(child("Lbl_NoCOMs")->isVisible());
  EXPECT_FALSE(child("Btn_UartConnect")->isEnabled());
}

// Connecting follows the selection. A double click both picks the row and connects, with the row
// index becoming portIndex.
TEST_F(ConnectWindow, PickedPortIsHandedToTheProcedure) {
  ports.ports = {{"ttyS0", "Ser"}, {"ttyUSB0", "USB"}};
  window->openFor(true);
  choose("RB_ConManual");
  auto* list = child<QListWidget>("LB_COMs");
  list->setCurrentRow(1);
  EXPECT_TRUE(child("Btn_UartConnect")->isEnabled());
  list->clearSelection();
  EXPECT_FALSE(child("Btn_UartConnect")->isEnabled());
  // A double click on an item picks it and connects.
  const QRect item = list->visualItemRect(list->item(1));
  // The single click first selects the row, as it would for a user.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_EQ(c().COM_HW.portIndex, 1);
  EXPECT_EQ(c().COM_HW.kind, ConnectionKind::Serial);
  EXPECT_EQ(c().COM_HW.appMode, AppMode::Concentrator);
  EXPECT_TRUE(c().ZMR.RequestFlags & Request::PollingEnabled);
  EXPECT_TRUE(c().ZMR.RequestFlags & Request::ManualSerialPort);
  // Connecting stops the port refresh and moves the window to the Start page.
  EXPECT_FALSE(timers.isActive(TimerId::UartFind));
  EXPECT_EQ(page(), "STS_START");
}

TEST_F(ConnectWindow, AutomaticSearchStartsAtTheFirstPort) {
  ports.ports = {{"ttyS0", "Ser"}, {"ttyUSB0", "USB"}};
  window->openFor(true);
  choose("RB_ConManual");
  child<QListWidget>("LB_COMs")->setCurrentRow(1);
  // Switching to automatic hides the list. The row picked earlier no longer counts.
  choose("RB_ConAuto");
  EXPECT_FALSE(child("LB_COMs")->isVisible());
  EXPECT_FALSE(c().ui.manualSerialPort);
  ASSERT_TRUE(child("Btn_UartConnect")->isEnabled());
  QTest::mouseClick(child("Btn_UartConnect"), Qt::LeftButton);
  // An automatic search always starts at port index 0, with the ManualSerialPort request cleared.
  EXPECT_EQ(c().COM_HW.portIndex, 0);
  EXPECT_FALSE(c().ZMR.RequestFlags & Request::ManualSerialPort);
  EXPECT_TRUE(c().ZMR.RequestFlags & Request::PollingEnabled);
  EXPECT_EQ(page(), "STS_START");
}

TEST_F(ConnectWindow, SerialBackStopsTheAttemptsAndGoesHome) {
  window->openFor(true);
  // Polling is started first so that the back button has an attempt to stop.
  StartPolling(c());
  QTest::mouseClick(child("Btn_UartBack"), Qt::LeftButton);
  EXPECT_EQ(page(), "STS_HOME");
  EXPECT_FALSE(c().ZMR.RequestFlags & Request::PollingEnabled);
  // Going back sets tries to 4 and returns the machine to State::Restart.
  EXPECT_EQ(c().COM_HW.tries, 4);
  EXPECT_EQ(c().ZMR.state, State::Restart);
}

// For each typed text, the connect button, label colour and status line must agree with
// CheckTypedIp for the same text and the fixture's own address.
TEST_F(ConnectWindow, TypedAddressDecidesTheStatusAndConnect) {
  struct Case {
    const char* typed;
    bool connect;
    bool labelRed;
    Colour colour;
  };
  window->openFor(false);
  auto* ip = child<QLineEdit>("LEdt_IP");
  for (const Case& k :
       {Case{"192.168.1.50", true, false, Colour::Blue},
        Case{"10.0.0.50", true, false, Colour::Orange}, Case{"abc", false, true, Colour::Red},
        Case{"1.2.3.", false, true, Colour::Red}, Case{"host:1771", true, false, Colour::Blue}}) {
    ip->setText(k.typed);
    // The status change is coalesced, so the event loop must run before the widgets are read.
    Drain();
    const IpCheck check = CheckTypedIp(k.typed, own);
    EXPECT_EQ(child("Btn_EthConnect")->isEnabled(), k.connect) << k.typed;
    // The IP label is red only for invalid text and black otherwise.
    EXPECT_EQ(child("Lbl_IP")->palette().color(QPalette::WindowText),
              ToQColor(k.labelRed ? Colour::Red : Colour::Black))
        << k.typed;
    // The status line: the time, " - ", the text, in its colour.
    const std::string status = text("Lbl_VorIridera");
    // The first eight characters hold the time, so only what follows is compared.
    EXPECT_EQ(status.substr(8), " - " + check.status) << k.typed;
    // The colour is checked both in the model's control and in the widget's palette, so the two
    // cannot drift apart.
    EXPECT_EQ(Control(c(), WindowId::Connect, "Lbl_VorIridera").colour, k.colour) << k.typed;
    EXPECT_EQ(child("Lbl_VorIridera")->palette().color(QPalette::WindowText), ToQColor(k.colour));
  }
  // With no own address, a valid IPv4 can no longer be checked against anything, so connecting is
  // disabled.
  own.clear();
  ip->setText("192.168.1.50");
  Drain();
  EXPECT_FALSE(child("Btn_EthConnect")->isEnabled());
  EXPECT_EQ(text("Lbl_VorIridera").substr(8), " - " + kNoOwn);
}

TEST_F(ConnectWindow, EnteringTheAddressFieldMarksItTyped) {
  c().connect.ipTyped = false;
  // A focus-in event alone is enough to set ipTyped, with no text entered.
  QFocusEvent focus(QEvent::FocusIn);
  QCoreApplication::sendEvent(child("LEdt_IP"), &focus);
  EXPECT_TRUE(c().connect.ipTyped);
}

// Each index maps to its port as in PortForChoice.
TEST_F(ConnectWindow, PortBoxSetsThePort) {
  auto* port = child<QComboBox>("Cb_Port");
  struct Case {
    int index;
    int tcpPort;
  };
  for (const Case& k : {Case{1, 771}, Case{0, 857}, Case{3, 2001}, Case{2, 1771}}) {
    port->setCurrentIndex(k.index);
    EXPECT_EQ(c().COM_HW.tcpPort, k.tcpPort) << k.index;
  }
  // Typed text that is not a listed port falls back to 2001.
  port->setEditText("5000");
  EXPECT_EQ(c().COM_HW.tcpPort, 2001);
}

// Connecting copies the typed address and the chosen port, sets tries to 1 and starts the state
// machine timer.
TEST_F(ConnectWindow, EthernetConnectTakesTheTypedAddressAndChosenPort) {
  window->openFor(false);
  child<QLineEdit>("LEdt_IP")->setText("127.0.0.1");
  child<QComboBox>("Cb_Port")->setCurrentIndex(1);
  QTest::mouseClick(child("Btn_EthConnect"), Qt::LeftButton);
  EXPECT_EQ(c().COM_HW.hostIp, "127.0.0.1");
  EXPECT_EQ(c().COM_HW.tcpPort, 771);
  EXPECT_EQ(c().COM_HW.kind, ConnectionKind::Ethernet);
  EXPECT_EQ(c().COM_HW.tries, 1);
  EXPECT_TRUE(c().ZMR.RequestFlags & Request::PollingEnabled);
  EXPECT_TRUE(timers.isActive(TimerId::StateMachine));
  EXPECT_EQ(page(), "STS_START");

  // "Cancelar" goes back to the Ethernet page and stops trying.
  c().model.menus = MenuMode::ReadOnly;
  // Cancel sets the menus back to Disconnected, resets the error label to "...", stops polling and
  // sets tries to 4.
  QTest::mouseClick(child("Btn_Cancel"), Qt::LeftButton);
  // The return to the Ethernet page arrives as a coalesced model change, so the event loop is run
  // first.
  Drain();
  EXPECT_EQ(page(), "STS_ETH");
  EXPECT_EQ(text("Lbl_TcpErrorCode"), "...");
  EXPECT_EQ(c().model.menus, MenuMode::Disconnected);
  EXPECT_FALSE(c().ZMR.RequestFlags & Request::PollingEnabled);
  EXPECT_EQ(c().COM_HW.tries, 4);
  // Back on the page with an address still typed, "Conectar" is there again.
  EXPECT_TRUE(child("Btn_EthConnect")->isEnabled());

  // The Ethernet back button returns to the home page.
  QTest::mouseClick(child("Btn_EthBack"), Qt::LeftButton);
  EXPECT_EQ(page(), "STS_HOME");
}

TEST_F(ConnectWindow, ShowsWhatTheProcedureWrites) {
  ports.ports = {{"ttyS0", "Ser"}};
  c().COM_HW.kind = ConnectionKind::Serial;
  c().COM_HW.connectStep = 0;
  // Step 0 of the serial procedure shows the window and writes its first text.
  RunConnectStep(c());  // shows the window
  Drain();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(text("Lbl_ConnectionInfo"), "Conectando ... ");
  // The next step names the port it tries, from the scripted list.
  RunConnectStep(c());
  Drain();
  EXPECT_EQ(text("Lbl_ConnectionInfo"), "Conectando...\r\nTentativa na porta ttyS0");

  // The error label must end with " - 1006110061" for error 10061. Only the last 13 characters are
  // compared, because the start varies.
  OnSocketError(c(), 10061);
  Drain();
  const std::string error = text("Lbl_TcpErrorCode");
  EXPECT_EQ(error.substr(error.size() - 13), " - 1006110061") << error;

  // Texts written through the model, and the Finish page, show after an announcement and a pass of
  // the event loop.
  SetText(c(), WindowId::Connect, "Lbl_Close", "Fechando conexão...");
  c().model.connectPage = ConnectPage::Finish;
  Announce(c(), ModelSection::ConnectPage);
  Drain();
  EXPECT_EQ(page(), "STS_FINISH");
  EXPECT_EQ(text("Lbl_Close"), "Fechando conexão...");
}

}  // namespace
}  // namespace zmr
