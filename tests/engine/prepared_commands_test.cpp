/*
 * Checks that each prepare function fills the console's pending user command with the right code,
 * hex payload and label, or else returns a refusal text and leaves the command alone. The inputs
 * are nozzle popup items, menu choices, terminal input and the certificate clipboard. Most cases
 * run on the Editing fixture, which puts the console in edit access with the device logged in.
 * Results are read straight from `c.ZMR.userCommand` and `RequestFlags`. The Payload helper turns
 * the stored payload into a string that can be compared.
 */
#include "engine/prepared_commands.h"

#include <gtest/gtest.h>

#include "engine/certificate.h"
#include "support/engine_harness.h"

namespace zmr {
namespace {

using test::EngineHarness;

// Only the first userCommandLength bytes of the buffer are taken, so the comparison covers just
// the bytes the current command counts.
std::string Payload(const Console& c) {
  const UserCommandRecord& u = c.ZMR.userCommand;
  return std::string(u.userCommandPayload.begin(), u.userCommandPayload.begin() + u.userCommandLength);
}

// Edit access plus the DeviceLoggedIn request flag is the state in which these tests expect nozzle
// items to be prepared and requested.
struct Editing : EngineHarness {
  Editing() {
    c.consoleState.AccessMode = Access::Edit;
    c.ZMR.RequestFlags |= Request::DeviceLoggedIn;
  }
  // The nozzle is set as the same two-character string that OpenNozzlePopup takes from a control
  // name such as "Img_Beak__07".
  void select(const std::string& nn) { c.consoleState.selectedNozzle = nn; }
};

// Each row gives the item, the selected nozzle, the firmware and a caption, then the expected
// code, payload and label. The payload is the nozzle number followed by a two-digit item code, so
// nozzle "07" with Free gives "0701". For Wireless, the caption picks 11 or 12. Price and
// Information change their code between firmware 608 (03 and 04) and 609 (07 and 08), and they
// carry an empty label.
TEST(NozzleItems, PreparedCommands) {
  struct Case {
    NozzleItem item;
    const char* nozzle;
    int firmware;
    const char* caption;
    uint8_t code;
    const char* payload;
    const char* label;
  };
  const Case cases[] = {
      {NozzleItem::Free, "07", 805, "", 0x13, "0701", "Modo Livre"},
      {NozzleItem::Blocked, "05", 805, "", 0x13, "0503", "Modo Bloqueado"},
      {NozzleItem::Authorized, "05", 805, "", 0x13, "0502", "Modo Autorizado"},
      {NozzleItem::StopFueling, "05", 805, "", 0x13, "0504", "Parar abastecimento"},
      {NozzleItem::PauseFueling, "05", 805, "", 0x13, "0505", "Pausar Abastecimento"},
      {NozzleItem::SensorOn, "05", 805, "", 0x13, "0506", "Habilitar Sensor VTG"},
      {NozzleItem::SensorOff, "05", 805, "", 0x13, "0507", "Desabilitar Sensor VTG"},
      {NozzleItem::Wireless, "12", 805, "Habilitar Wireless", 0x13, "1211", "Habilitar Wireless"},
      {NozzleItem::Wireless, "12", 805, "Desabilitar Wireless", 0x13, "1212", "Desabilitar Wireless"},
      {NozzleItem::Price, "03", 609, "", 0x05, "0307", ""},
      {NozzleItem::Price, "03", 608, "", 0x05, "0303", ""},
      {NozzleItem::Information, "03", 609, "", 0x05, "0308", ""},
      {NozzleItem::Information, "03", 608, "", 0x05, "0304", ""},
  };
  // A fresh harness for each row keeps flags and the selection from one case from leaking into the
  // next.
  for (const Case& k : cases) {
    Editing h;
    h.c.ZMR.firmwareVersion = k.firmware;
    h.select(k.nozzle);
    const Prepared p = PrepareNozzleItem(h.c, k.item, k.caption);
    EXPECT_TRUE(p.requested) << k.payload;
    EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, k.code) << k.payload;
    EXPECT_EQ(Payload(h.c), k.payload);
    EXPECT_EQ(h.c.ZMR.userCommand.userCommandLabel, k.label);
    EXPECT_TRUE(h.c.ZMR.RequestFlags & Request::UserCommand);
    // Preparing an item consumes the selection and leaves selectedNozzle empty.
    EXPECT_EQ(h.c.consoleState.selectedNozzle, "");
  }
}

// The sensor items are addressed by the pump slot whose nozzle list holds the selected number, not
// by the number alone. Here slot 21 lists nozzle 9 at index 1.
TEST(NozzleItems, SensorCommandsAddressTheSlotListingTheNozzle) {
  Editing h;
  h.c.ZMR.pumps[21].nozzles[1].number = 9;
  h.select("09");
  PrepareNozzleItem(h.c, NozzleItem::ConfigureSensor);
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, 0x1D);
  // The payload carries the slot found for nozzle 9. Slot 21 appears in hex as 15.
  EXPECT_EQ(Payload(h.c), "02B2150120");
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLabel, "Configurar Sensor");
  h.select("09");
  PrepareNozzleItem(h.c, NozzleItem::UnconfigureSensor);
  // Unconfiguring sends only the four-character prefix, without the slot data.
  EXPECT_EQ(Payload(h.c), "02B2");
  // A nozzle no slot lists, or no number at all: nothing.
  Editing other;
  other.select("33");
  // No slot lists nozzle 33, so the sensor command has no address and is not requested.
  EXPECT_FALSE(PrepareNozzleItem(other.c, NozzleItem::ConfigureSensor).requested);
  other.select("xx");
  // "xx" does not parse as a number, so even UnconfigureNozzle, which needs no slot, is refused.
  EXPECT_FALSE(PrepareNozzleItem(other.c, NozzleItem::UnconfigureNozzle).requested);
  other.select("33");
  // UnconfigureNozzle sends the nozzle number itself in userCommandNumber1, so an unlisted nozzle
  // is accepted.
  EXPECT_TRUE(PrepareNozzleItem(other.c, NozzleItem::UnconfigureNozzle).requested);
  EXPECT_EQ(other.c.ZMR.userCommand.userCommandNumber1, 33);
}

// In read-only access the popup still opens, but the edit items are hidden. The control name is
// split at the double underscore into the element ("Beak") and the nozzle ("07").
TEST(NozzlePopup, ReadOnlyShowsOnlyTheReadingItems) {
  EngineHarness h;
  h.c.consoleState.AccessMode = Access::ReadOnly;
  Prepared outcome;
  const PopupLook look = OpenNozzlePopup(h.c, "Img_Beak__07", outcome);
  EXPECT_TRUE(look.open);
  EXPECT_EQ(look.title, "===== Bico 07 =====");
  EXPECT_FALSE(look.editItemsVisible);
  EXPECT_EQ(h.c.consoleState.selectedNozzle, "07");
  EXPECT_EQ(h.c.consoleState.selectedElement, "Beak");
  // A "Card" element opens the card popup instead of the nozzle popup.
  EXPECT_TRUE(OpenNozzlePopup(h.c, "Img_Card__07", outcome).cardPopup);
}

// BEAK[11] is the cell shown for nozzle 12, so the index is the number minus one. The cell's state
// letter decides the wireless caption and whether the item is enabled.
TEST(NozzlePopup, WirelessItemFollowsTheCell) {
  Editing h;
  h.c.model.BEAK[11].wirelessVisible = true;
  h.c.model.BEAK[11].stateLetter = 'L';
  Prepared outcome;
  PopupLook look = OpenNozzlePopup(h.c, "Img_Beak__12", outcome);
  EXPECT_EQ(look.wirelessCaption, "Desabilitar Wireless");
  EXPECT_TRUE(look.wirelessEnabled);
  EXPECT_TRUE(look.editItemsVisible);
  // With 'N' the item is disabled. The "Lbl_" prefix is accepted like "Img_".
  h.c.model.BEAK[11].stateLetter = 'N';
  look = OpenNozzlePopup(h.c, "Lbl_Beak__12", outcome);
  EXPECT_FALSE(look.wirelessEnabled);
}

// Inversion takes two clicks. The first sets code 0x19 but holds back the UserCommand flag. The
// next nozzle clicked completes the command, with the payload "0307" made of the first nozzle and
// then the second.
TEST(NozzlePopup, PendingTaskRefusesAndInversionCompletes) {
  Editing h;
  h.shell.visible.clear();
  h.select("03");
  PrepareNozzleItem(h.c, NozzleItem::Invert);  // the fake shell answers "Sim"
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, 0x19);
  EXPECT_FALSE(h.c.ZMR.RequestFlags & Request::UserCommand);
  Prepared outcome;
  OpenNozzlePopup(h.c, "Img_Beak__07", outcome);
  EXPECT_TRUE(outcome.requested);
  EXPECT_EQ(Payload(h.c), "0307");
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLabel, "Inversão de Bicos");
  // Completing the inversion ends the selecting mode, so a later click opens a normal popup again.
  EXPECT_FALSE(h.c.consoleState.uiFlags & UiFlag::InversionSelecting);
  // Another command pending: the next click is refused.
  OpenNozzlePopup(h.c, "Img_Beak__08", outcome);
  // The completed inversion is still pending in RequestFlags, so this click gets the refusal text
  // instead of a popup.
  EXPECT_EQ(outcome.refusal, "Já existe uma tarefa em andamento... Tente novamente mais tarde...");
}

// "PAM" is labelled as CPI and shows the PAM controls. A name that is not a protocol is refused
// and hides them again.
TEST(MenuCommands, EmulationShutdownAndActivations) {
  Editing h;
  EXPECT_TRUE(PrepareEmulation(h.c, "CBC").requested);
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, 0x1C);
  EXPECT_EQ(Payload(h.c), "A2");
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLabel, "Protocolo Emulado: CBC");
  EXPECT_TRUE(PrepareEmulation(h.c, "PAM").requested);
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLabel, "Protocolo Emulado: CPI");
  EXPECT_TRUE(h.c.model.pamControlsShown);
  EXPECT_EQ(PrepareEmulation(h.c, "Ajuda").refusal, "Erro, escolha um protocolo válido...");
  EXPECT_FALSE(h.c.model.pamControlsShown);

  h.c.ZMR.modelText = "Zel";
  h.c.ZMR.userCommand.userCommandCode = 0;
  EXPECT_EQ(PrepareDeviceSwitch(h.c, DeviceSwitch::Restart).refusal,
            "Erro, Comando não habilitado para este modelo de equipamento!");
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, 0);
  // Each device switch has a fixed two-character payload. Restart is left out here because the
  // "Zel" model refuses it.
  for (const auto& [item, payload] : {std::pair{DeviceSwitch::Shutdown, "5A"},
                                      std::pair{DeviceSwitch::AllowShutdown, "B0"},
                                      std::pair{DeviceSwitch::ForbidShutdown, "B1"},
                                      std::pair{DeviceSwitch::MeterOn, "B4"},
                                      std::pair{DeviceSwitch::MeterOff, "B2"},
                                      std::pair{DeviceSwitch::PriceByCardOn, "B7"},
                                      std::pair{DeviceSwitch::PriceByCardOff, "B8"}}) {
    EXPECT_TRUE(PrepareDeviceSwitch(h.c, item).requested);
    EXPECT_EQ(Payload(h.c), payload);
  }
  // With model text "Pel", Restart is accepted.
  h.c.ZMR.modelText = "Pel";
  EXPECT_TRUE(PrepareDeviceSwitch(h.c, DeviceSwitch::Restart).requested);
  PrepareCertificateLock(h.c, true);
  // Locking the certificate uses the same "5A" payload as Shutdown, with its own label.
  EXPECT_EQ(Payload(h.c), "5A");
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLabel, "Travar Certificado Digital");
  PrepareClearConfiguration(h.c);
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, 0x16);
  // Clearing the configuration has code 0x16 and an empty payload of length 0.
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLength, 0);
}

// Copying gives empty text while no certificate is held. A paste without the "{ZELMA CLIPBOARD}"
// prefix is refused and does not set the load request.
TEST(Clipboard, CopyAndPasteACertificate) {
  EngineHarness h;
  EXPECT_EQ(CertificateClipboardText(h.c), "");  // nothing held
  EXPECT_FALSE(PasteCertificate(h.c, "[NOME]00FF"));
  EXPECT_FALSE(h.c.ZMR.RequestFlags & Request::LoadCertificateBlock);
  std::string hex;
  // Builds 256 bytes as hex pairs "00".."0F" repeating, so byte i is i % 16 and byte 15 is 0x0F.
  for (int i = 0; i < 256; ++i) hex += std::string("0") + "0123456789ABCDEF"[i % 16];
  ASSERT_TRUE(PasteCertificate(h.c, std::string("{ZELMA CLIPBOARD}[NOME]") + hex));
  EXPECT_TRUE(h.c.ZMR.RequestFlags & Request::LoadCertificateBlock);
  EXPECT_EQ(h.c.ZMR.certificate.certificateHeader, "[NOME]");
  EXPECT_EQ(h.c.ZMR.certificate.certificateBuffer[15], 0x0F);
  // A successful paste switches the console to edit access. Copying it back gives the exact pasted
  // text, prefix and header included.
  EXPECT_EQ(h.c.consoleState.AccessMode, Access::Edit);
  EXPECT_EQ(CertificateClipboardText(h.c), std::string("{ZELMA CLIPBOARD}[NOME]") + hex);
}

TEST(Terminal, RawFramesListCommandsAndPrepared) {
  // With true, two characters are appended to the frame ("62" here). With false the text is
  // returned unchanged.
  EXPECT_EQ(CompleteRawCommand(">?000201", true), ">?00020162");
  EXPECT_EQ(CompleteRawCommand(">?000201", false), ">?000201");
  EngineHarness h;
  EXPECT_EQ(PrepareRawCommand(h.c, "000201").refusal, "O comando deve começar com >?");
  EXPECT_EQ(PrepareRawCommand(h.c, "").refusal, "O comando deve começar com >?");
  EXPECT_TRUE(PrepareRawCommand(h.c, ">?00020162").requested);
  // A raw frame goes out as code 0xA3, with the whole text in userCommandText1 rather than in the
  // payload.
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandCode, 0xA3);
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandText1, ">?00020162");

  struct Case {
    const char* item;
    const char* params;
    const char* payload;  // nullptr: nothing prepared
  };
  // The item's leading decimal number is written as two hex digits, followed by the parameters
  // with spaces trimmed: 25 becomes "19" and 48 becomes "30". For "00. MANUAL" the parameters
  // alone are the payload, so blank parameters prepare nothing.
  for (const Case& k : {Case{"25. INVERSÃO DE BICOS", " 0307 ", "190307"},
                        Case{"01. STATUS", "", "01"}, Case{"00. MANUAL", "  ", nullptr},
                        Case{"00. MANUAL", "0B", "0B"}, Case{"48. LISTA NEGRA", "1", "301"}}) {
    EngineHarness t;
    EXPECT_EQ(PrepareListCommand(t.c, k.item, k.params).requested, k.payload != nullptr) << k.item;
    if (k.payload) {
      EXPECT_EQ(Payload(t.c), k.payload);
      EXPECT_EQ(t.c.ZMR.userCommand.userCommandCode, 0xA1);
    }
  }
  PrepareNozzleValue(h.c, true, "7", "1234");
  // true gives "5A" and false gives "5B". Then come the nozzle padded to 3 digits and the value
  // padded to 10: 2 + 3 + 10 = 15.
  EXPECT_EQ(Payload(h.c), "5A0070000001234");
  EXPECT_EQ(h.c.ZMR.userCommand.userCommandLength, 15);
  PrepareNozzleValue(h.c, false, "12", "99");
  EXPECT_EQ(Payload(h.c), "5B0120000000099");
  PreparePreset(h.c, "3", "500", true, "2");
  // "09", the nozzle as "03", the value as "000500", then "1" and the last argument "2". With
  // false only "0" follows and the last argument is dropped.
  EXPECT_EQ(Payload(h.c), "090300050012");
  PreparePreset(h.c, "3", "500", false, "2");
  EXPECT_EQ(Payload(h.c), "09030005000");
  // The payload is two-digit year, month and day, then the eighth field (3) as "03", then hour,
  // minute and second. The seventh field does not appear.
  EXPECT_EQ(CalendarPayload(LocalTime{2026, 12, 15, 9, 5, 7, 0, 3}), "26121503090507");
  // 901 ms stays in milliseconds. 1500 is shown in seconds with two decimals, using the separator
  // passed in.
  EXPECT_EQ(IdleIntervalLabel(901, ','), "(901ms)");
  EXPECT_EQ(IdleIntervalLabel(1500, ','), "(1,50s)");
  EXPECT_EQ(IdleIntervalLabel(5000, '.'), "(5.00s)");
}

TEST(Terminal, AccessCodeTogglesTheDebugView) {
  EngineHarness h;
  // A code that does not match returns false and leaves the flag alone. Each matching call returns
  // true and flips DebugView, so two calls switch it on and off again.
  EXPECT_FALSE(ToggleDebugView(h.c, "12345678", "61539027"));
  EXPECT_FALSE(h.c.COM_HW.flags & LinkFlag::DebugView);
  EXPECT_TRUE(ToggleDebugView(h.c, "61539027", "61539027"));
  EXPECT_TRUE(h.c.COM_HW.flags & LinkFlag::DebugView);
  EXPECT_TRUE(ToggleDebugView(h.c, "61539027", "61539027"));
  EXPECT_FALSE(h.c.COM_HW.flags & LinkFlag::DebugView);
}

}  // namespace
}  // namespace zmr
