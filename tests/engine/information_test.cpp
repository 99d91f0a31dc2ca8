// The information answers, decoded from the exact bytes a device sends.
#include "engine/information.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/polling_reads.h"
#include "support/engine_harness.h"

namespace zmr {
namespace {

using test::EngineHarness;

// A missing fixture fails the check but still returns an empty string, so the test goes on and
// fails on its field checks.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZMR_FIXTURES_DIR) + "/information/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds on a harness that already has a connection, so each feed is parsed as the reply to the
// given state.
struct Information : test::ConnectedHarness {
  // Whole frames here: the fixtures hold the answers exactly as the device sends them.
  void feed(uint8_t replyState, const std::string& frame) { feedFrame(replyState, frame); }
  std::string info(const char* label) const { return ControlText(c, WindowId::Info, label); }
};

// The version number is the firmware text read as a number: 06.08 gives 608. Every answer moves
// the machine on to reading the calendar.
TEST(InformationAnswer, FixedFieldsOfEveryFirmware) {
  struct Case {
    const char* file;
    int version;
    const char* firmware;
    const char* icom1;
  };
  for (const Case& k : {Case{"zelmarion_05.07.answer", 507, "05.07", "NA"},
                        Case{"zelmarion_06.08.answer", 608, "06.08", "ISO SW"},
                        Case{"zelmarion_08.05.answer", 805, "08.05", "ISO SW"}}) {
    Information d;
    d.feed(State::ReadInformationReply, Fixture(k.file));
    ASSERT_EQ(d.c.ZMR.state, State::ReadCalendar) << k.file;
    EXPECT_EQ(d.c.ZMR.firmwareVersion, k.version);
    EXPECT_EQ(d.info("lbl_AutoFirm"), k.firmware);
    EXPECT_EQ(d.info("lbl_AutoBoot"), "02.01");
    EXPECT_EQ(d.info("lbl_AutoNS"), "0012345678");
    EXPECT_EQ(d.info("lbl_AutoMAC"), "00:1E:C0:12:34:56");
    EXPECT_EQ(d.info("lbl_AutoIP"), "192.168.001.100");
    EXPECT_EQ(d.info("lbl_AutoBatLevel"), "13,52 Vcc");
    EXPECT_EQ(d.info("lbl_AutoBatState"), "Normal");
    EXPECT_EQ(d.info("lbl_AutoRedeState"), "Normal");
    EXPECT_EQ(d.info("lbl_AutoRedeLevel"), "220 Vca");
    EXPECT_EQ(d.info("lbl_AutoCertif"), "NA");
    EXPECT_EQ(d.info("lbl_AutoLogged"), "Não");
    EXPECT_EQ(d.info("lbl_AutoDHCP"), "Não(IP estático)");
    EXPECT_EQ(d.info("lbl_AutoProtocol"), "Quenvaltor");
    EXPECT_EQ(d.info("lbl_AutoCode"), "00000000");
    EXPECT_EQ(d.info("lbl_AutoAvailablePorts"), "03");
    EXPECT_EQ(d.info("lbl_AutoRevFirm"), "B");
    EXPECT_EQ(d.info("lbl_MemFlash"), "S");
    // ICOM1 reads NA on 05.07 and ISO SW on the two newer versions.
    EXPECT_EQ(d.info("lbl_ICOM1"), k.icom1);
    EXPECT_EQ(d.c.ZMR.modelText, "Zel");
    EXPECT_EQ(d.c.ZMR.emulatedProtocol, 'D');
    EXPECT_FALSE(d.c.ZMR.RequestFlags & Request::DeviceLoggedIn);
    EXPECT_EQ(ControlText(d.c, WindowId::Firmware, "Lbl_BootFirmwVersion"), k.firmware);
  }
}

// Firmware 507 is below the bootloader and frequency limits named in the messages. Feeding a 608
// answer afterwards enables them again, so each answer sets these controls again rather than
// keeping the old state.
TEST(InformationAnswer, OldFirmwareDisablesTheBootLoaderAndTheFrequencyButton) {
  Information d;
  d.feed(State::ReadInformationReply, Fixture("zelmarion_05.07.answer"));
  EXPECT_EQ(Control(d.c, WindowId::Firmware, "Btn_LoadBootFile").enabled, false);
  EXPECT_EQ(Control(d.c, WindowId::Firmware, "Btn_StartBoot").enabled, false);
  const ControlState& msg = Control(d.c, WindowId::Firmware, "Lbl_BootMsg");
  EXPECT_EQ(msg.text, "   Bootloader via aplicativo é suportado apenas na\r\nversão 5.08 (ou superior) "
                      "na automação ZelMarion.");
  EXPECT_EQ(msg.colour, Colour::Red);
  EXPECT_EQ(Control(d.c, WindowId::Wireless, "Btn_SendFreq").enabled, false);
  EXPECT_EQ(Control(d.c, WindowId::Wireless, "Btn_SendFreq").hint,
            "A automação Zelmarion deve ser atualizada para v5.09 ou superior.");
  d.feed(State::ReadInformationReply, Fixture("zelmarion_06.08.answer"));
  EXPECT_EQ(Control(d.c, WindowId::Firmware, "Btn_LoadBootFile").enabled, true);
  EXPECT_EQ(Control(d.c, WindowId::Firmware, "Lbl_BootMsg").text, "");
  EXPECT_EQ(Control(d.c, WindowId::Wireless, "Btn_SendFreq").enabled, true);
}

TEST(InformationAnswer, NewerFirmwareFields) {
  Information d;
  d.feed(State::ReadInformationReply, Fixture("zelmarion_08.05.answer"));
  EXPECT_EQ(d.info("lbl_Fonte"), "Tipo A");
  EXPECT_EQ(d.info("lbl_ICOM2"), "ISO 24");
  EXPECT_EQ(d.info("lbl_ICOM3"), "ISO 12");
  EXPECT_EQ(d.info("lbl_FonteStatus"), "Bateria carregada");
  EXPECT_EQ(d.info("lbl_AtivPriceVtg"), "Desativado");
  EXPECT_EQ(d.info("lbl_AtivMedidor"), "Desativado");
  EXPECT_EQ(d.info("lbl_ServidorEndereco"), "192.168.001.200");
  EXPECT_EQ(d.info("lbl_ServidorPorta"), "02001");
  EXPECT_EQ(d.info("lbl_EnderecoServidorMqtt"), "034.095.187.012");
  EXPECT_EQ(d.info("lbl_PortaServidorMqtt"), "01883");
  // Only the leading letter of this field is fixed by the fixture, so only the prefix is compared.
  EXPECT_EQ(d.info("lbl_SmMqtt").rfind("F", 0), 0u);
}

TEST(InformationAnswer, LoginLockAndModelFromTheAnswer) {
  Information d;
  std::string frame = Fixture("zelmarion_06.08.answer");
  // A user logged in on a DHCP device locked to a certificate: same length, new checksum.
  std::string payload = frame.substr(6, frame.size() - 9);
  // Every edit keeps the payload length the same, so fields after it stay at their offsets.
  payload.replace(109 - 6, 8, "31/12/27");
  payload[118 - 6] = 'D';
  payload[120 - 6] = 'P';
  payload[122 - 6] = 'T';
  payload.replace(124 - 6, 8, "12345678");
  d.feed(State::ReadInformationReply, test::Answer(payload));
  EXPECT_EQ(d.info("lbl_AutoCertif"), "31/12/27");
  EXPECT_EQ(d.info("lbl_AutoLogged"), "Sim");
  EXPECT_EQ(Control(d.c, WindowId::Info, "lbl_AutoLogged").colour, Colour::Blue);
  EXPECT_TRUE(d.c.ZMR.RequestFlags & Request::DeviceLoggedIn);
  EXPECT_EQ(d.info("lbl_AutoDHCP"), "Sim(IP dinâmico)");
  EXPECT_EQ(d.info("lbl_AutoProtocol"), "CPI");
  EXPECT_EQ(d.info("lbl_AutoLocked"), "Sim");
  EXPECT_TRUE(d.c.ZMR.RequestFlags & Request::DeviceLocked);
  EXPECT_EQ(d.c.ZMR.lockCode, "12345678");
  // An H4 board.
  payload[135 - 6] = 'H';
  d.feed(State::ReadInformationReply, test::Answer(payload));
  EXPECT_EQ(d.c.ZMR.modelKind, 1);
  EXPECT_EQ(d.info("lbl_ZelmaType"), "ZELMARION-H4");
  EXPECT_EQ(Control(d.c, WindowId::Diagnostics, "ICOM2").visible, false);
}

TEST(InformationAnswer, SerialNumberNamesTheDeviceFolderOnlyWhenItIsSafe) {
  struct Case {
    std::string serial;
    bool folder;
  };
  // Every serial here is exactly ten characters, the width of the field it replaces. Dot-only
  // names, slashes, backslashes and control bytes get no folder; a space is allowed.
  for (const Case& k : {Case{"0012345678", true}, Case{"../../etc/", false},
                        Case{"..........", false}, Case{"AB/CD\\EF12", false},
                        Case{std::string("AB\x01") + "CDEFGHI", false}, Case{"ZMR 000123", true}}) {
    Information d;
    std::string frame = Fixture("zelmarion_06.08.answer");
    std::string payload = frame.substr(6, frame.size() - 9);
    payload.replace(46 - 6, 10, k.serial);
    d.feed(State::ReadInformationReply, test::Answer(payload));
    // The serial is stored even when it cannot name a folder.
    EXPECT_EQ(d.c.ZMR.serialNumber, k.serial);
    if (k.folder) {
      // A folder is made only once, as /logs/<serial>/, and the same path becomes the console's
      // device folder.
      ASSERT_EQ(d.folders.made.size(), 1u) << k.serial;
      EXPECT_EQ(d.folders.made[0], "/logs/" + k.serial + "/");
      EXPECT_EQ(d.c.consoleState.deviceFolder, "/logs/" + k.serial + "/");
    } else {
      EXPECT_TRUE(d.folders.made.empty()) << k.serial;
      EXPECT_EQ(d.c.consoleState.deviceFolder, "");
    }
    // The timed checks are armed a second later.
    EXPECT_TRUE(d.c.consoleState.uiFlags & UiFlag::FirmwareCheckArmed);
  }
}

TEST(InformationAnswer, PellionAnswerFillsTheOtherWindow) {
  Information d;
  // A Pellion answer goes to its own reply state and fills the InfoPellion window, then also moves
  // on to the calendar.
  d.feed(State::PellionReadInformationReply, Fixture("pellion_36.answer"));
  auto pel = [&](const char* label) { return ControlText(d.c, WindowId::InfoPellion, label); };
  EXPECT_EQ(pel("lbl_VersionInfoPellion"), "2");
  EXPECT_EQ(pel("lbl_VersionPellion"), "03.02");
  EXPECT_EQ(pel("lbl_PolarityLeadBatteryPellion"), "Normal");
  EXPECT_EQ(pel("lbl_MacPellion"), "00:1E:C0:12:34:56");
  EXPECT_EQ(pel("lbl_IpPellion"), "192.168.1.100");
  EXPECT_EQ(pel("lbl_FontSerialNumber"), "FS00012345");
  EXPECT_EQ(pel("lbl_I1HardwareVersion"), "HW 1.0");
  EXPECT_EQ(pel("lbl_I1FirmwareVersion"), "FW 2.01");
  EXPECT_EQ(pel("lbl_I3SerialNumber"), "I1000103");
  EXPECT_EQ(pel("lbl_AutoLoggedPellion"), "Não");
  EXPECT_EQ(pel("lbl_AutoNamePellion"), "-");
  EXPECT_EQ(pel("lbl_AutoLockedPellion"), "Não");
  EXPECT_EQ(d.c.ZMR.state, State::ReadCalendar);
}

TEST(InformationAnswer, ModelLetterPSwitchesTheCycleToTheOtherModel) {
  Information d;
  std::string frame = Fixture("zelmarion_06.08.answer");
  std::string payload = frame.substr(6, frame.size() - 9);
  // P at frame position 135 switches the model to Pel, kind 2, so the next cycle starts with the
  // Pellion information read.
  payload[135 - 6] = 'P';
  d.feed(State::ReadInformationReply, test::Answer(payload));
  EXPECT_EQ(d.c.ZMR.modelText, "Pel");
  EXPECT_EQ(d.c.ZMR.modelKind, 2);
  EXPECT_EQ(CycleStart(d.c), State::PellionReadInformation);
}

TEST(InformationAnswer, TruncatedAnswersNeverReadPastWhatArrived) {
  const std::string frame = Fixture("zelmarion_08.05.answer");
  const std::string payload = frame.substr(6, frame.size() - 9);
  // Steps of 7 bytes, from an empty payload up to the whole one, so cuts fall inside many fields.
  for (size_t n = 0; n <= payload.size(); n += 7) {
    Information d;
    d.feed(State::ReadInformationReply, test::Answer(payload.substr(0, n)));
    // Fewer than two bytes leaves the machine waiting; any longer cut is accepted and the cycle
    // goes on to the calendar.
    EXPECT_EQ(d.c.ZMR.state, n >= 2 ? State::ReadCalendar : State::Wait) << n;
  }
}

}  // namespace
}  // namespace zmr
