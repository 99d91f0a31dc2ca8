// The information windows offscreen: their documented labels and first texts, the decoded
// answers drawn from the model, and the other model's window forgetting its interfaces on close.
#include "windows/info_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/console_app.h"
#include "engine/answer_parser.h"
#include "engine/console.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "link/console_tick.h"
#include "link/frame.h"
#include "support/qt_app.h"

namespace zmr {
namespace {

// The whole file is read as raw bytes. A missing file fails the test but still returns an empty
// string, so the caller keeps running.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZMR_FIXTURES_DIR) + "/information/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members are built in declaration order, so holding this before the ConsoleApp creates the
// QApplication before the app or any window.
struct WidgetsApp {
  WidgetsApp() { test::QtWidgetsApp(); }
};

class InfoWindows : public ::testing::Test {
 protected:
  // Stopping the timers keeps the engine from advancing during processEvents. Ethernet in
  // concentrator mode matches feed, which hands its bytes to ethernetLink.
  InfoWindows() {
    app.timers().stop(TimerId::StateMachine);
    app.timers().stop(TimerId::Housekeeping);
    Console& c = app.console();
    c.COM_HW.kind = ConnectionKind::Ethernet;
    c.COM_HW.appMode = AppMode::Concentrator;
  }

  // An answer arriving while the engine waits for it, as the socket hands it over.
  void feed(uint8_t replyState, const std::string& frame) {
    Console& c = app.console();
    // The engine is put in the state that expects this reply, so the parser takes the frame as the
    // awaited answer.
    c.ZMR.state = replyState;
    // The deadline is set 500 ticks from now so the wait does not expire before the bytes arrive.
    c.ZMR.AnswerDeadline = ConsoleTick(c) + 500;
    // Any partial frame left by an earlier feed is cleared, so the new bytes start a new frame.
    ResetReceive(c);
    ReceiveBytes(c, c.ethernetLink, reinterpret_cast<const unsigned char*>(frame.data()),
                 static_cast<int>(frame.size()));
    QCoreApplication::processEvents();  // the coalesced redraw
  }

  // A missing label gives an empty string instead of crashing, so the remaining names in a table
  // are still checked.
  static std::string Text(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text().toStdString() : std::string();
  }

  WidgetsApp qt;
  ConsoleApp app;
};

TEST_F(InfoWindows, InfoStartsWithItsDocumentedTexts) {
  // The window is made before any answer, so each label still holds its initial text.
  TFrm_Info info(app);
  EXPECT_EQ(info.windowTitle().toStdString(), "Informações");
  const std::pair<const char*, const char*> initial[] = {{"lbl_AutoLogged", "??"},
                                                         {"lbl_AutoCode", "??"},
                                                         {"lbl_KvlNetStatus", "??"},
                                                         {"lbl_KvlVersion", "??"},
                                                         {"lbl_AtivPriceVtg", "??"},
                                                         {"lbl_AutoFirm", "??"},
                                                         {"lbl_AutoRevFirm", "??"},
                                                         {"lbl_AutoFirmDate", "??"},
                                                         {"lbl_ICOM3", "??"},
                                                         {"lbl_ZelmaType", "ZELMARION"},
                                                         {"lbl_AutoIP", "255.255.255.255"},
                                                         {"lbl_AutoMAC", "00:00:00:00:00:00"},
                                                         {"lbl_AutoDHCP", "Não (IP estático)"},
                                                         {"lbl_NetBios", "Zelma:A"},
                                                         {"lbl_AutoAvailablePorts", "00"},
                                                         {"lbl_AutoBatLevel", "??,?? Vcc"},
                                                         {"lbl_AutoBatState", "??"},
                                                         {"lbl_AutoRedeLevel", "??? Vca"},
                                                         {"lbl_FonteStatus", "??"},
                                                         {"lbl_WeekDay", "??"},
                                                         {"lbl_SmServidor", "??"},
                                                         {"lbl_SmMqtt", "??"}};
  for (const auto& [name, text] : initial) EXPECT_EQ(Text(&info, name), text) << name;
  const std::pair<const char*, const char*> groups[] = {
      {"Gb_Certificado", ".::  Certificado Digital  ::."},
      {"Gb_ServidorWireless", ".::  Servidor Wireless ::.."},
      {"Gb_Ativacoes", ".:: Ativações ::."},
      {"Gb_Automacao", ".::  Automação  ::."},
      {"Gb_Energia", ".::  Energia  ::."},
      {"Gb_Calendario", ".:: Calendário Placa ::."},
      {"Gb_ServidorRemoto", ".::  Medidor Tanque  ::."},
      {"Gb_ServidorMqtt", ".::  Servidor MQTT  ::."}};
  // All eight groups exist with their titles. Only Gb_ServidorRemoto and Gb_ServidorMqtt start
  // hidden.
  for (const auto& [name, title] : groups) {
    auto* box = info.findChild<QGroupBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    EXPECT_EQ(box->title().toStdString(), title);
    const bool hidden =
        std::string(name) == "Gb_ServidorRemoto" || std::string(name) == "Gb_ServidorMqtt";
    EXPECT_EQ(box->isHidden(), hidden) << name;
  }
  EXPECT_EQ(info.findChild<QLabel*>("lbl_EnergyScan")->toolTip().toStdString(),
            "Sim: O servidor KVL procura pelo canal menos ruidoso.  Não: servidor KVL utiliza o "
            "canal escolhido pelo usuário.");
}

TEST_F(InfoWindows, InfoShowsTheDecodedAnswer) {
  TFrm_Info info(app);
  feed(State::ReadInformationReply, Fixture("zelmarion_08.05.answer"));
  const std::pair<const char*, const char*> shown[] = {{"lbl_AutoFirm", "08.05"},
                                                       {"lbl_AutoRevFirm", "B"},
                                                       {"lbl_AutoBoot", "02.01"},
                                                       {"lbl_AutoIP", "192.168.001.100"},
                                                       {"lbl_AutoMAC", "00:1E:C0:12:34:56"},
                                                       {"lbl_AutoNS", "0012345678"},
                                                       {"lbl_AutoBatLevel", "13,52 Vcc"},
                                                       {"lbl_AutoRedeLevel", "220 Vca"},
                                                       {"lbl_AutoDHCP", "Não(IP estático)"},
                                                       {"lbl_AutoLogged", "Não"},
                                                       {"lbl_ICOM2", "ISO 24"},
                                                       {"lbl_FonteStatus", "Bateria carregada"},
                                                       {"lbl_PortaServidorMqtt", "01883"},
                                                       {"lbl_ZelmaType", "ZELMARION"},
                                                       // Nothing about the wireless server yet.
                                                       {"lbl_KvlNetStatus", "??"}};
  for (const auto& [name, text] : shown) EXPECT_EQ(Text(&info, name), text) << name;
}

// A window built after the answer takes its texts from the model when it is constructed, without
// needing another feed.
TEST_F(InfoWindows, InfoMadeAfterTheAnswerShowsItAtOnce) {
  feed(State::ReadInformationReply, Fixture("zelmarion_06.08.answer"));
  TFrm_Info info(app);
  EXPECT_EQ(Text(&info, "lbl_AutoFirm"), "06.08");
}

TEST_F(InfoWindows, LoggedInIsShownInTheModelsColour) {
  TFrm_Info info(app);
  // The text and colour are set on the model only. After processEvents the label must show both,
  // and the colour is compared through the palette's WindowText role.
  SetLabel(app.console(), WindowId::Info, "lbl_AutoLogged", "Sim", Colour::Blue);
  QCoreApplication::processEvents();
  auto* logged = info.findChild<QLabel*>("lbl_AutoLogged");
  EXPECT_EQ(logged->text().toStdString(), "Sim");
  EXPECT_EQ(logged->palette().color(QPalette::WindowText), ToQColor(Colour::Blue));
}

TEST_F(InfoWindows, InfoPellionShowsTheOtherModelsAnswer) {
  TFrm_InfoPellion pellion(app);
  EXPECT_EQ(pellion.windowTitle().toStdString(), "Informações Pellion");
  for (const char* name : {"lbl_VersionPellion", "lbl_ClientCNPJ", "lbl_AutoNamePellion",
                           "lbl_WeekDayPellion", "lbl_I1HardwareVersion", "lbl_I6SerialNumber"}) {
    EXPECT_EQ(Text(&pellion, name), "??") << name;
  }
  // The Pellion reply state is used here, so the same frame path fills the other model's window.
  feed(State::PellionReadInformationReply, Fixture("pellion_36.answer"));
  EXPECT_EQ(Text(&pellion, "lbl_VersionPellion"), "03.02");
  EXPECT_EQ(Text(&pellion, "lbl_IpPellion"), "192.168.1.100");
  EXPECT_EQ(Text(&pellion, "lbl_I1HardwareVersion"), "HW 1.0");
  EXPECT_EQ(Text(&pellion, "lbl_I3SerialNumber"), "I1000103");
  EXPECT_EQ(Text(&pellion, "lbl_I4HardwareVersion"), "??");
}

// Every interface label of the six groups.
std::vector<std::string> InterfaceLabels() {
  std::vector<std::string> out;
  for (int i = 1; i <= 6; ++i) {
    for (const char* f : {"HardwareVersion", "FirmwareVersion", "SerialNumber"}) {
      out.push_back("lbl_I" + std::to_string(i) + f);
    }
  }
  return out;
}

TEST_F(InfoWindows, ClosingInfoPellionForgetsTheInterfacesUntilTheNextAnswer) {
  // Closed on its own, and closed as the main window's work area holds it.
  for (const bool inSubWindow : {false, true}) {
    // owner is whichever widget gets closed, either the sub-window returned by addChild or the
    // window itself. It is deleted at the end of each pass, so the second pass starts with a fresh
    // window.
    auto* pellion = new TFrm_InfoPellion(app);
    std::unique_ptr<QWidget> owner(
        inSubWindow ? static_cast<QWidget*>(app.windows().addChild(WindowId::InfoPellion, pellion))
                    : pellion);
    owner->show();
    feed(State::PellionReadInformationReply, Fixture("pellion_36.answer"));
    // ASSERT stops this pass if the answer did not fill the interfaces, since the close checks
    // below would then prove nothing.
    ASSERT_EQ(Text(pellion, "lbl_I2FirmwareVersion"), "FW 2.02");

    owner->close();
    EXPECT_FALSE(owner->isVisible()) << inSubWindow;
    for (const std::string& name : InterfaceLabels()) {
      EXPECT_EQ(Text(pellion, name.c_str()), "??") << name << " " << inSubWindow;
      EXPECT_EQ(ControlText(app.console(), WindowId::InfoPellion, name), "??") << name;
    }
    // Only the interface labels are reset. Fields such as the version keep the last answer.
    EXPECT_EQ(Text(pellion, "lbl_VersionPellion"), "03.02");  // the rest stays

    // A new answer fills the interfaces again, in the same window object that was closed.
    feed(State::PellionReadInformationReply, Fixture("pellion_36.answer"));
    EXPECT_EQ(Text(pellion, "lbl_I2FirmwareVersion"), "FW 2.02") << inSubWindow;
  }
}

}  // namespace
}  // namespace zmr
