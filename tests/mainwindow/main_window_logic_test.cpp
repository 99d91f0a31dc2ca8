// The main window's rules without widgets: cell names and places, hover selection, the menu states,
// Escape, the message pictures, the certificate file's checks.
#include "mainwindow/main_window_logic.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/console.h"
#include "support/fakes.h"

namespace zmr {
namespace {

// The expected places follow row (n-1)/20 and column (n-1)%20, twenty nozzles to a row: 21 gives
// (20/20, 20%20) = (1, 0), 81 gives (4, 0) and 99 gives (4, 18).
TEST(CellLogic, PositionsFillTheGridInNumberOrder) {
  const struct {
    int n;
    CellPosition at;
  } cases[] = {{1, {0, 0}},   {2, {0, 1}},  {20, {0, 19}}, {21, {1, 0}},
               {40, {1, 19}}, {81, {4, 0}}, {99, {4, 18}}};
  for (const auto& k : cases) EXPECT_EQ(NozzleCellPosition(k.n), k.at) << k.n;
  // No two nozzles share a slot, and the hundredth slot (row 5, column 20) is nobody's.
  std::set<std::pair<int, int>> used;
  // Each place goes into a set of (row, column) pairs, so any two nozzles landing on one slot
  // leave the set short of 99; the size check also holds kNozzleCount at 99.
  for (int n = 1; n <= kNozzleCount; ++n) {
    const CellPosition at = NozzleCellPosition(n);
    EXPECT_LT(at.row, kPanelRows);
    used.insert({at.row, at.column});
  }
  EXPECT_EQ(used.size(), 99u);
  // Slot (4, 19) would belong to a hundredth nozzle; its absence from the set shows the last row
  // ends at column 18.
  EXPECT_EQ(used.count({4, 19}), 0u);
}

// The nozzle number is zero-padded to two digits after a double underscore, so 7 becomes "07"
// while 42 and 99 stay as they are; the element sits between the prefix and that double
// underscore.
TEST(CellLogic, ControlNamesCarryElementAndTwoDigitNozzle) {
  EXPECT_EQ(CellControlName("Img", "Beak", 7), "Img_Beak__07");
  EXPECT_EQ(CellControlName("Lbl", "BSup", 42), "Lbl_BSup__42");
  EXPECT_EQ(CellControlName("Img", "Wifi", 99), "Img_Wifi__99");
}

// The selection is read back from the name alone, for both the "Img" and "Lbl" prefixes: the
// digits after the double underscore become the nozzle, kept as text with its leading zero, and
// the part before them the element. A name without that shape, such as "Panel7", yields two empty
// strings.
TEST(CellLogic, HoverSelectionComesFromTheName) {
  const struct {
    const char* name;
    CellSelection selects;
  } cases[] = {
      {"Lbl_BSup__13", {"13", "BSup"}},
      {"Img_Beak__07", {"07", "Beak"}},
      {"Img_Wifi__99", {"99", "Wifi"}},
      {"Img_Vtgd__01", {"01", "Vtgd"}},
      {"Img_Card__42", {"42", "Card"}},
      {"Lbl_Beak__10", {"10", "Beak"}},
      {"Panel7", {"", ""}},
  };
  for (const auto& k : cases) EXPECT_EQ(SelectionFromControlName(k.name), k.selects) << k.name;
}

// A name that yields an empty selection writes nothing, so "Panel14" leaves the nozzle chosen by
// the earlier hover at "13" instead of clearing it.
TEST(CellLogic, HoverWritesTheSelectionAndANamelessControlKeepsIt) {
  test::FakeClock clock;
  Console c(clock);
  SelectCellControl(c, "Lbl_BSup__13");
  EXPECT_EQ(c.consoleState.selectedNozzle, "13");
  EXPECT_EQ(c.consoleState.selectedElement, "BSup");
  SelectCellControl(c, "Panel14");
  EXPECT_EQ(c.consoleState.selectedNozzle, "13");
}

// Only the wireless mark and an empty element are refused; each of the four other elements opens
// the popup.
TEST(CellLogic, EveryElementButTheWirelessMarkOpensThePopup) {
  for (const char* e : {"Beak", "Vtgd", "Card", "BSup"}) EXPECT_TRUE(OpensNozzlePopup(e)) << e;
  EXPECT_FALSE(OpensNozzlePopup("Wifi"));
  EXPECT_FALSE(OpensNozzlePopup(""));
}

// Each row holds one Enable per MenuMode; Unchanged means that mode leaves the command as it
// already was, which is why "Mnu_Certificado" and "ToolButton12" keep whatever they had when the
// link drops.
TEST(CommandLogic, EnableTableRows) {
  // A few rows read straight from the table, including the ones a state leaves alone.
  const struct {
    const char* name;
    Enable disconnected, readOnly, edit;
  } cases[] = {
      {"Mnu_Desconectar", Enable::Off, Enable::On, Enable::On},
      {"Mnu_ConectarRS232", Enable::On, Enable::Off, Enable::Off},
      {"Mnu_Certificado", Enable::Unchanged, Enable::On, Enable::On},
      {"Mnu_Copiar", Enable::On, Enable::Off, Enable::On},
      {"Mnu_Colar", Enable::Off, Enable::On, Enable::Unchanged},
      {"ToolButton2", Enable::Off, Enable::Off, Enable::On},
      {"ToolButton5", Enable::Off, Enable::On, Enable::On},
      {"ToolButton12", Enable::Unchanged, Enable::On, Enable::On},
  };
  for (const auto& k : cases) {
    const CommandEnableRow* row = FindCommandEnable(k.name);
    // ASSERT ends this test before a null row would be dereferenced below.
    ASSERT_NE(row, nullptr) << k.name;
    EXPECT_EQ(CommandEnable(*row, MenuMode::Disconnected), k.disconnected) << k.name;
    EXPECT_EQ(CommandEnable(*row, MenuMode::ReadOnly), k.readOnly) << k.name;
    EXPECT_EQ(CommandEnable(*row, MenuMode::Edit), k.edit) << k.name;
  }
  // A command with no row is touched by no mode, so it keeps its start state through every change.
  EXPECT_EQ(FindCommandEnable("Mnu_Sobre"), nullptr);  // always available
  EXPECT_EQ(FindCommandEnable("Mnu_Desconectar")->disconnected, Enable::Off);
}

// 805 is the last refused firmware and 806 the first accepted; without a link the answer is NoLink
// even for firmware 900.
TEST(CommandLogic, LinquarisNeedsALinkAndFirmwareAbove805) {
  EXPECT_EQ(ChooseLinquaris(false, 900), LinquarisChoice::NoLink);
  EXPECT_EQ(ChooseLinquaris(true, 805), LinquarisChoice::FirmwareTooOld);
  EXPECT_EQ(ChooseLinquaris(true, 806), LinquarisChoice::Open);
}

// With no inversion flag set, a waiting code 0x13 survives and false comes back; once
// InversionSelecting is set with code 0x19, only that flag is removed, FooterTimed stays, and the
// code drops to 0.
TEST(KeyboardLogic, EscapeCancelsOnlyAWaitingInversion) {
  test::FakeClock clock;
  Console c(clock);
  c.ZMR.userCommand.userCommandCode = 0x13;  // a mode change waiting to be sent stays
  EXPECT_FALSE(CancelNozzleInversion(c));
  EXPECT_EQ(c.ZMR.userCommand.userCommandCode, 0x13);

  c.consoleState.uiFlags = UiFlag::InversionSelecting | UiFlag::FooterTimed;
  c.ZMR.userCommand.userCommandCode = 0x19;
  EXPECT_TRUE(CancelNozzleInversion(c));
  EXPECT_EQ(c.consoleState.uiFlags, UiFlag::FooterTimed);
  EXPECT_EQ(c.ZMR.userCommand.userCommandCode, 0);
}

// Only the letter three from the end counts, and only in lower case: 'p' gives Pfx and 'c' gives
// Crt, so "tecnico.PFX" is None, while "px" and "" are too short to have that letter.
TEST(CertificateLogic, TheThirdLastLetterTellsTheKind) {
  const std::pair<const char*, CertificateFileKind> cases[] = {
      {"/home/u/tecnico.pfx", CertificateFileKind::Pfx},
      {"/home/u/tecnico.crt", CertificateFileKind::Crt},
      {"tecnico.txt", CertificateFileKind::None},
      {"tecnico.PFX", CertificateFileKind::None},
      {"tecnico.pem", CertificateFileKind::Pfx},  // only the one letter is looked at
      {"px", CertificateFileKind::None},
      {"", CertificateFileKind::None},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(ChosenCertificateKind(name), kind) << name;
}

// The model text "Pel" alone gets the crt filter; any other, the empty one included, gets pfx. The
// comparisons are exact, and the two strings differ in spacing before the parenthesis as well as
// in extension.
TEST(CertificateLogic, DialogFilterFollowsTheModel) {
  EXPECT_EQ(CertificateFileFilter("Pel"), "Certificado Digital(*.crt)");
  EXPECT_EQ(CertificateFileFilter("ZEL"), "Certificado Digital (*.pfx)");
  EXPECT_EQ(CertificateFileFilter(""), "Certificado Digital (*.pfx)");
}

// Only the first case is locked: the device flag is set, the code is neither empty nor "00000000"
// nor "99999999", it differs from the held ID, and the held ID is not "99999999". Each other case
// breaks exactly one of these.
TEST(CertificateLogic, LockedToAnotherCertificate) {
  // The held ID is placed after "ID=...." and closed by a semicolon, the same header shape the
  // certificate files in the menu tests carry.
  const auto header = [](const std::string& id) { return "[CN=Tecnico Um;ID=...." + id + ";]"; };
  const struct {
    bool deviceLocked;
    std::string lockCode;
    std::string held;
    bool locked;
  } cases[] = {
      {true, "87654321", "12345678", true},
      {false, "87654321", "12345678", false},  // the device reports no lock
      {true, "", "12345678", false},
      {true, "00000000", "12345678", false},  // no code set
      {true, "99999999", "12345678", false},
      {true, "12345678", "12345678", false},  // locked to this very certificate
      {true, "87654321", "99999999", false},  // the universal certificate
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.deviceLocked << " " << k.lockCode << " " << k.held);
    // A new Console per case keeps the flags and lock code of one case from leaking into the next.
    test::FakeClock clock;
    Console c(clock);
    if (k.deviceLocked) c.ZMR.RequestFlags |= Request::DeviceLocked;
    c.ZMR.lockCode = k.lockCode;
    c.ZMR.certificate.certificateHeader = header(k.held);
    EXPECT_EQ(LockedToAnotherCertificate(c), k.locked);
  }
}

// The first call differs from the start state and is announced; the second repeats text and colour
// and is not, so the count stays at 1; clearing the text is a change again and raises the count to
// 2.
TEST(CertificateLogic, StatusLineIsWrittenAsItIsAndAnnouncedOnChange) {
  test::FakeClock clock;
  Console c(clock);
  int announced = 0;
  // Announcements for other sections reach the same callback and are ignored, so the count is of
  // footer changes only.
  c.modelChanged = [&announced](ModelSection section, int) {
    if (section == ModelSection::Footer) ++announced;
  };
  SetStatusLine(c, "Erro", Colour::Red);
  EXPECT_EQ(c.model.footer.message, "Erro");  // no time in front
  EXPECT_EQ(c.model.footer.colour, Colour::Red);
  EXPECT_EQ(c.consoleState.uiFlags & UiFlag::FooterTimed, 0);
  SetStatusLine(c, "Erro", Colour::Red);
  EXPECT_EQ(announced, 1);
  SetStatusLine(c, "", Colour::Black);
  EXPECT_EQ(c.model.footer.message, "");
  EXPECT_EQ(announced, 2);
}

// Kinds 0 to 3 pick their own picture; anything outside, -1 or 9 here, falls back to the
// confirmation picture. EXPECT_STREQ compares the text, so the capital in "ImgWarning" must match
// exactly.
TEST(MessageLogic, KindSelectsThePicture) {
  const std::pair<int, const char*> cases[] = {{0, "ImgWarning"},       {1, "imgError"},
                                               {2, "imgInformation"},   {3, "imgConfirmation"},
                                               {-1, "imgConfirmation"}, {9, "imgConfirmation"}};
  for (const auto& [kind, picture] : cases) EXPECT_STREQ(MessagePicture(kind), picture) << kind;
}

}  // namespace
}  // namespace zmr
