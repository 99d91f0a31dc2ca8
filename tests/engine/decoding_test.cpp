// Decoding of the polling answers into the model, fed as the device sends them.
#include <gtest/gtest.h>

#include "engine/device_model.h"
#include "engine/polling_reads.h"
#include "engine/user_commands.h"
#include "support/engine_harness.h"

namespace zmr {
namespace {

using test::Answer;
using test::EngineHarness;

// Adds shortcuts to the diagnostics window's per-position controls, whose names DiagControl builds
// from a kind and a position.
struct Decoding : test::ConnectedHarness {
  std::string diag(const char* kind, int r) const {
    return ControlText(c, WindowId::Diagnostics, DiagControl(kind, r));
  }
  const ControlState& diagControl(const char* kind, int r) const {
    return Control(c, WindowId::Diagnostics, DiagControl(kind, r));
  }
};

TEST(StatusDecoding, LettersBecomeStatesAndTheRestNotConfigured) {
  Decoding d;
  int redraws = 0;
  // Counts only redraws of the nozzle section.
  d.c.modelChanged = [&](ModelSection s, int) { redraws += s == ModelSection::Nozzle; };
  // Letters L, L, A, B set nozzles 1 to 4; nozzles 5 to 99 get 'N' and the not-configured text.
  d.feed(State::ReadStatusReply, "01LLAB");
  const auto& b = d.c.model.BEAK;
  EXPECT_EQ(b[0].picture, "SLIVRE");
  EXPECT_EQ(b[1].state, Free);
  EXPECT_EQ(b[2].picture, "SABAST");
  EXPECT_EQ(b[2].hint, "Bico 3: Abastecendo");
  EXPECT_EQ(b[2].numberHint, "Bico 3: Abastecendo");
  EXPECT_EQ(b[2].wirelessHint, "Bico 3: Abastecendo (wireless habilitada)");
  EXPECT_EQ(b[2].sensorHint, "Bico 3: Abastecendo (Vexatag habilitado)");
  EXPECT_EQ(b[3].picture, "SBLOQ");
  EXPECT_EQ(b[4].hint, "Bico 5: Não configurado");
  EXPECT_EQ(b[98].stateLetter, 'N');
  // One redraw per nozzle, 99 in all, because every nozzle changes from its initial state.
  EXPECT_EQ(redraws, 99);
  // The same answer again redraws nothing.
  redraws = 0;
  d.feed(State::ReadStatusReply, "01LLAB");
  EXPECT_EQ(redraws, 0);
}

TEST(StatusDecoding, EveryLetter) {
  struct Case {
    char letter;
    NozzleState state;
    const char* picture;
    const char* text;
  };
  // Both '#' and 'B' map to Blocked.
  const Case cases[] = {{'#', Blocked, "SBLOQ", "Bloqueado"},     {'B', Blocked, "SBLOQ", "Bloqueado"},
                        {'F', Failed, "SFAIL", "em Falha"},       {'C', Finished, "SFINAL", "Concluido"},
                        {'L', Free, "SLIVRE", "Livre"},           {'P', Ready, "SPRONTO", "Pronto p/ abastecer"},
                        {'A', Fuelling, "SABAST", "Abastecendo"}, {'E', Waiting, "SESPERA", "em Espera"},
                        {'X', NotConfigured, "SNCONFIG", "Não configurado"}};
  for (const Case& k : cases) {
    Decoding d;
    // The card mark is set first, so each letter shows whether it keeps or hides the mark.
    d.c.model.BEAK[0].cardVisible = true;
    d.feed(State::ReadStatusReply, std::string("01") + k.letter);
    const Beak& b = d.c.model.BEAK[0];
    EXPECT_EQ(b.state, k.state) << k.letter;
    EXPECT_EQ(b.picture, k.picture) << k.letter;
    EXPECT_EQ(b.hint, std::string("Bico 1: ") + k.text) << k.letter;
    // Ready, fuelling and waiting keep the card mark; the other states hide it.
    const bool keepsCard = k.state == Ready || k.state == Fuelling || k.state == Waiting;
    EXPECT_EQ(b.cardVisible, keepsCard) << k.letter;
  }
}

TEST(StatusDecoding, AnswerOfMoreThan99LettersIsIgnored) {
  Decoding d;
  // 100 letters exceed the 99 nozzles, so the whole answer is ignored and nozzle 1 keeps its
  // initial picture and a zero letter.
  d.feed(State::ReadStatusReply, "01" + std::string(100, 'L'));
  EXPECT_EQ(d.c.model.BEAK[0].picture, "SNCONFIG");
  EXPECT_EQ(d.c.model.BEAK[0].stateLetter, 0);
}

TEST(ViewDecoding, EntriesFillTheGridAndTheCards) {
  Decoding d;
  d.c.model.BEAK[6].cardText = "old";
  // Each entry has 8 characters (two for the nozzle, six for the value) and 16 for the card. With
  // two decimals, value 001250 becomes 0012,50. Skipped entries take no grid row.
  d.feed(State::ReadViewReply, "28"
                               "05001250" "0000000000000000"
                               "xx001250" "0000000000000000"   // not a number: skipped
                               "00000100" "0000000000000000"   // nozzle 0: skipped
                               "07123499" "ABCDEF0123456789");
  const auto& grid = d.c.model.viewGrid;
  EXPECT_EQ(grid[0].nozzle, "5");
  EXPECT_EQ(grid[0].value, "0012,50");
  EXPECT_EQ(grid[0].card, "");
  EXPECT_EQ(grid[1].nozzle, "7");
  EXPECT_EQ(grid[1].value, "1234,99");
  EXPECT_EQ(grid[1].card, "ABCDEF0123456789");
  EXPECT_EQ(grid[2].nozzle, "");
  // Nozzle n maps to BEAK[n-1], so nozzle 7 fills BEAK[6] and nozzle 5 fills BEAK[4].
  EXPECT_EQ(d.c.model.BEAK[6].cardText, "ABCDEF0123456789");
  EXPECT_EQ(d.c.model.BEAK[6].cardHint, "Cartão VTG: ABCDEF0123456789");
  EXPECT_EQ(d.c.model.BEAK[4].cardText, "");
  EXPECT_EQ(d.c.model.BEAK[4].valueText, "0012,50");
}

TEST(ViewDecoding, ShortOrGarbageAnswersAreSafe) {
  for (const std::string& payload :
       std::vector<std::string>{"28", "280", "2805001250", "28" + std::string(2000, '9')}) {
    Decoding d;
    d.feed(State::ReadViewReply, payload);
    const bool filled = payload.size() > 1000;
    EXPECT_EQ(d.c.model.viewGrid[0].nozzle, filled ? "99" : "") << payload.size();
    EXPECT_EQ(d.c.ZMR.state, State::ReadVtgDiagnostics);
  }
}

TEST(DiagnosticsDecoding, EntriesSetPicturesSlotsAndLabels) {
  Decoding d;
  d.c.ZMR.wirelessStartupDone = true;
  // Entries are five characters: a status letter, two state characters and a two-character type
  // code. R marks a cabled device, r a wireless one, ! a blocked one with an unnamed type, and X
  // one that is not configured.
  d.feed(State::ReadDiagnosticsReply, "1B5A" "R0001" "r0A02" "!00FF" "X0000");
  EXPECT_EQ(d.diagControl("Status", 0).picture, "IMGDIAGFREE");
  EXPECT_EQ(d.diagControl("Status", 0).hint, "Dispositivo respondendo (comunicação por cabo)");
  EXPECT_EQ(d.diagControl("Wifi", 0).visible, false);
  EXPECT_EQ(d.diag("State", 0), "Status: 00");
  EXPECT_EQ(d.diagControl("State", 0).hint, "Estado: 00 (estado real da bomba)");
  EXPECT_EQ(d.diag("Type", 0), "Gilbarco");
  EXPECT_EQ(d.diagControl("Type", 0).hint, "Tipo de bomba: Gilbarco    Status: Status: 00");
  EXPECT_EQ(d.diagControl("Status", 1).hint,
            "Dispositivo respondendo (comunicação Wireless Habilitada)");
  EXPECT_EQ(d.diagControl("Wifi", 1).visible, true);
  EXPECT_EQ(d.diagControl("Mac", 1).visible, true);
  EXPECT_EQ(d.diagControl("Wifi", 1).hint,
            "Dispositivo respondendo (comunicação Wireless Habilitada) [wireless ativada]");
  EXPECT_EQ(d.diag("Type", 2), "desconhecida");
  EXPECT_EQ(d.diagControl("Status", 2).picture, "IMGDIAGBLOCK");
  EXPECT_EQ(d.diag("Type", 3), "Bomba: ");
  EXPECT_EQ(d.diagControl("Status", 3).hint, "Dispositivo não configurado...");
  // The letter also sets each position's configured and wireless marks in the pump slots.
  EXPECT_EQ(d.c.ZMR.pumps[1].configured, 1);
  EXPECT_EQ(d.c.ZMR.pumps[1].wireless, 1);
  EXPECT_EQ(d.c.ZMR.pumps[3].configured, 0);
  // Positions beyond the answer are reset.
  EXPECT_EQ(d.diag("State", 10), "Status: ??");
  EXPECT_EQ(d.diagControl("State", 10).hint, "(sem status)");
  EXPECT_EQ(d.diag("Nozzles", 10), "Bicos:");
  // On to the configuration scan, which decides at once between its slots and the live view.
  EXPECT_TRUE(d.c.ZMR.state == State::ConfigurationScanNext || d.c.ZMR.state == State::ReadView);
}

TEST(DiagnosticsDecoding, WirelessStartupOncePerConnectionByFirmware) {
  struct Case {
    int firmware;
    std::vector<std::string> sent;
    bool userCommand;
  };
  // Firmware 603 sends two set-up frames and queues a user command. Firmware 604 sends one frame
  // and sets DropNextAnswer so its reply is swallowed.
  for (const Case& k : {Case{603, {"67291817F9399Y3234487", "139911"}, true},
                        Case{604, {"1CAD"}, false}}) {
    Decoding d;
    d.c.ZMR.firmwareVersion = k.firmware;
    d.feed(State::ReadDiagnosticsReply, "1B5A" "R0001");
    EXPECT_EQ(d.links.payloads(), k.sent) << k.firmware;
    EXPECT_EQ((d.c.ZMR.RequestFlags & Request::UserCommand) != 0, k.userCommand);
    if (k.userCommand) {
      std::string payload;
      ASSERT_TRUE(UserCommandWireForm(d.c, payload));
      EXPECT_EQ(payload, "20099");
      EXPECT_EQ(d.c.ZMR.userCommand.userCommandLabel, "Desconfigurar Bico");
    } else {
      EXPECT_TRUE(d.c.COM_HW.flags & LinkFlag::DropNextAnswer);
    }
    // A second diagnostics answer on the same connection sends nothing more.
    d.links.sent.clear();
    d.feed(State::ReadDiagnosticsReply, "1B5A" "R0001");
    EXPECT_TRUE(d.links.sent.empty());
  }
  // A wireless position marks the start-up as done without sending it.
  Decoding d;
  d.feed(State::ReadDiagnosticsReply, "1B5A" "r0001");
  EXPECT_TRUE(d.links.sent.empty());
  EXPECT_TRUE(d.c.ZMR.wirelessStartupDone);
}

TEST(DiagnosticsDecoding, VexatagEntries) {
  Decoding d;
  // The last two digits of each entry appear in parentheses in the hint; an x entry hides the
  // control.
  d.feed(State::ReadVtgDiagnosticsReply, "1B5E" "R0012" "f0034" "!0056" "x0000");
  EXPECT_EQ(d.diagControl("Ident", 0).hint, "Vexatag: Respondendo (12)");
  EXPECT_EQ(d.diagControl("Ident", 0).visible, true);
  EXPECT_EQ(d.diagControl("Ident", 1).hint, "Vexatag: em falha (34)");
  EXPECT_EQ(d.diagControl("Ident", 2).hint, "Vexatag não Habilitado (56)");
  EXPECT_EQ(d.diagControl("Ident", 3).visible, false);
  // Of these entries, only the '!' one at position 2 sets identifierMark.
  EXPECT_EQ(d.c.ZMR.pumps[2].identifierMark, 1);
  EXPECT_EQ(d.c.ZMR.pumps[3].identifierMark, 0);
  EXPECT_EQ(d.c.ZMR.pumps[0].identifierText, "12");
  EXPECT_EQ(d.c.ZMR.state, State::ReadNozzleMap1);
}

TEST(DiagnosticsDecoding, NozzleMapsListNozzlesAndMarkWirelessCells) {
  Decoding d;
  d.c.ZMR.wirelessStartupDone = true;
  d.feed(State::ReadDiagnosticsReply, "1B5A" "R0001" "r0001");
  // Each 1B5B entry is four nozzle pairs for one position, with zero pairs left out: 01020000
  // lists 01 and 02.
  d.feed(State::ReadNozzleMap1Reply, "1B5B" "01020000" "03000000");
  EXPECT_EQ(d.diag("Nozzles", 0), "Bicos: 01 02 ");
  EXPECT_EQ(d.diag("Nozzles", 1), "Bicos: 03 ");
  EXPECT_FALSE(d.c.model.BEAK[0].wirelessVisible);
  // Nozzle 3 belongs to position 1, which the r entry marked as wireless, so BEAK[2] shows the
  // wireless mark.
  EXPECT_TRUE(d.c.model.BEAK[2].wirelessVisible);
  EXPECT_EQ(d.c.ZMR.state, State::ReadNozzleMap2);
  // The third map starts at position 32.
  d.feed(State::ReadNozzleMap3Reply, "1B5D" "99000000");
  EXPECT_EQ(d.diag("Nozzles", 32), "Bicos: 99 ");
  EXPECT_EQ(d.c.ZMR.state, State::ReadWirelessDiagnostics);
}

TEST(DiagnosticsDecoding, CpiProtocolReadsTheCpiAndPamMaps) {
  Decoding d;
  // Protocol letter P adds the CPI and PAM map reads after the third nozzle map.
  d.c.ZMR.emulatedProtocol = 'P';
  d.feed(State::ReadNozzleMap3Reply, "1B5D");
  EXPECT_EQ(d.c.ZMR.state, State::ReadCpiMap);
  d.feed(State::ReadCpiMapReply, "290000" "0700" "1202");
  EXPECT_EQ(d.c.ZMR.cpiMap, "07001202");
  EXPECT_EQ(d.c.ZMR.state, State::ReadPamMap);
  // The PAM digits are shown one per character with spaces between them, and a position's CPI
  // number becomes its pamPump.
  d.feed(State::ReadPamMapReply, "290100" "1234" "5678");
  EXPECT_EQ(d.diag("Number", 0), "07");
  EXPECT_EQ(d.diag("Mapping", 0), "1 2 3 4");
  EXPECT_EQ(d.diag("Number", 2), "12");
  EXPECT_EQ(d.diag("Mapping", 2), "5 6 7 8");
  EXPECT_EQ(d.c.ZMR.pumps[2].pamPump, 12);
  EXPECT_TRUE(d.c.model.pamControlsShown);
  // PAM controls are shown on every row, including position 47, which the answer does not reach.
  EXPECT_EQ(d.diagControl("Pam", 47).visible, true);
}

TEST(DiagnosticsDecoding, WirelessQuality) {
  Decoding d;
  // Three-character entries: FF gives 100%, 7Z gives 0 with the failure hints, and the R entry
  // hides the wireless icon.
  d.feed(State::ReadWirelessDiagnosticsReply, "25" "rFF" "f7Z" "R00");
  EXPECT_EQ(d.diagControl("SignalBar", 0).value, 100);
  EXPECT_EQ(d.diagControl("SignalBar", 0).hint, "Força do Sinal: 100%");
  EXPECT_EQ(d.diagControl("QualityBar", 0).hint, "Qualidade do Sinal: 100%");
  EXPECT_EQ(d.diagControl("SignalBar", 1).value, 0);
  EXPECT_EQ(d.diagControl("SignalBar", 1).hint, "(falha ao aquisitar o sinal...)");
  EXPECT_EQ(d.diagControl("QualityBar", 1).hint, "(falha ao aquisitar o Qualidade...)");
  EXPECT_EQ(d.diagControl("Wifi", 2).visible, false);
  // No fuelings to read: the wireless server's turn (done at once here), then the pause.
  EXPECT_EQ(d.c.ZMR.state, State::Wait);
  EXPECT_EQ(d.c.ZMR.ReturnState, State::ReadInformation);
}

TEST(CalendarDecoding, DateHourAndWeekday) {
  struct Case {
    char weekday;
    const char* text;
  };
  for (const Case& k : {Case{'3', "(terça)"}, Case{'7', "(sábado)"}, Case{'0', ""}}) {
    Decoding d;
    // The answer gives year, month and day, a two-digit weekday, then hour, minute and second.
    // Weekday 0 leaves the label empty.
    d.feed(State::ReadCalendarReply, std::string("0B") + "261215" + "0" + k.weekday + "090507");
    EXPECT_EQ(ControlText(d.c, WindowId::Info, "lbl_AutoDate"), "15/12/26");
    EXPECT_EQ(ControlText(d.c, WindowId::Info, "lbl_AutoHour"), "09:05:07");
    EXPECT_EQ(ControlText(d.c, WindowId::Info, "lbl_WeekDay"), k.text);
    EXPECT_EQ(d.c.ZMR.state, State::ReadRemoteServer);
  }
}

TEST(ConfigurationScan, PayloadOfEverySlot) {
  // Slots come in groups of 16, four per letter A to D. For example, 21 = 16 + 4 + 1 gives group
  // 2, letter B and digit 2. SlotIndex inverts this mapping.
  EXPECT_EQ(ConfigurationPayload(0), "1A01A1");
  EXPECT_EQ(ConfigurationPayload(21), "1A02B2");
  EXPECT_EQ(ConfigurationPayload(47), "1A03D4");
  EXPECT_EQ(SlotIndex('2', 'B', '2'), 21);
}

TEST(ConfigurationScan, ReaderFieldsAndDefaults) {
  Decoding d;
  d.c.ZMR.scanIndex = 5;
  // A nozzle entry is a letter, a three-digit number, a two-digit tank and a two-digit fuel:
  // A0420305 gives 42, 3 and 5. The trailing R part carries the reader code, mode and time.
  d.feed(State::ReadConfigurationReply,
         "1A" "2A0203B1" "323" "A0420305" "B1000000" "C1000000" "D1000000" "R" "0A" "03" "15");
  const PumpSlot& s = d.c.ZMR.pumps[5];
  EXPECT_EQ(s.protocol, 0x2A);
  EXPECT_EQ(s.hardware, 2);
  EXPECT_EQ(s.amountDecimals, 3);
  EXPECT_EQ(s.volumeDecimals, 2);
  EXPECT_EQ(s.priceDecimals, 3);
  EXPECT_EQ(s.nozzles[0].number, 42);
  EXPECT_EQ(s.nozzles[0].tank, 3);
  EXPECT_EQ(s.nozzles[0].fuel, 5);
  EXPECT_EQ(s.nozzles[1].number, 100);
  EXPECT_EQ(s.readerCode, "0A");
  EXPECT_EQ(s.readerMode, 3);
  EXPECT_EQ(s.readerTime, 15);
  // Each reply moves the scan on to the next slot.
  EXPECT_EQ(d.c.ZMR.scanIndex, 6);
  d.c.ZMR.scanIndex = 6;
  // Without the reader part, mode and time fall back to 1 and 20.
  d.feed(State::ReadConfigurationReply, "1A" "2A0203B1" "323");
  EXPECT_EQ(d.c.ZMR.pumps[6].readerMode, 1);
  EXPECT_EQ(d.c.ZMR.pumps[6].readerTime, 20);
}

TEST(UserCommandWireForm, ByCodeAndFirmware) {
  struct Case {
    uint8_t code;
    int firmware;
    uint16_t n1, n2;
    const char* text1;
    const char* text2;
    const char* raw;
    const char* wire;  // nullptr: unknown code
  };
  // Firmware 609 writes the second number with six digits, 608 with four. Codes 0x13 and 0x1C
  // append the raw payload to the code, 0xA1 sends the raw payload alone, and 0xA3 sends text1 as
  // typed, ignoring the raw payload.
  const Case cases[] = {
      {0x07, 609, 5, 1234, "", "", "", "0705001234"},
      {0x07, 608, 5, 1234, "", "", "", "07051234"},
      {0x09, 608, 3, 1, "000500", "", "", "0903000500130"},
      {0x20, 608, 7, 0, "", "", "", "20007"},
      {0x31, 608, 3, 1, "000500", "X", "", "31030005001X"},
      {0x32, 608, 0, 0, "07001234", "", "", "3207001234"},
      {0x13, 608, 0, 0, "", "", "1203", "131203"},
      {0x1C, 608, 0, 0, "", "", "A2", "1CA2"},
      {0xA1, 608, 0, 0, "", "", "190307", "190307"},
      {0xA3, 608, 0, 0, ">?00020162", "", "junk", ">?00020162"},
      {0x42, 608, 0, 0, "", "", "", nullptr},
  };
  for (const Case& k : cases) {
    Decoding d;
    UserCommandRecord& u = d.c.ZMR.userCommand;
    d.c.ZMR.firmwareVersion = k.firmware;
    u.userCommandCode = k.code;
    u.userCommandNumber1 = k.n1;
    u.userCommandNumber2 = k.n2;
    u.userCommandText1 = k.text1;
    u.userCommandText2 = k.text2;
    const std::string raw = k.raw;
    std::copy(raw.begin(), raw.end(), u.userCommandPayload.begin());
    u.userCommandLength = static_cast<uint8_t>(raw.size());
    std::string payload;
    EXPECT_EQ(UserCommandWireForm(d.c, payload), k.wire != nullptr) << int(k.code);
    if (k.wire) {
      EXPECT_EQ(payload, k.wire) << int(k.code);
    }
  }
}

// The typed frame must replace, not extend, what the earlier ReadStatus left in the send buffer.
TEST(UserCommand, TypedFrameGoesOutAsTypedWithoutThePreviousCommand) {
  Decoding d;
  d.c.ZMR.state = State::ReadStatus;
  RunConcentratorMachine(d.c);  // leaves ">?000201.." in the buffer
  UserCommandRecord& u = d.c.ZMR.userCommand;
  u.userCommandCode = 0xA3;
  u.userCommandText1 = ">?00021264";
  d.c.ZMR.state = State::UserCommand;
  RunConcentratorMachine(d.c);
  ASSERT_EQ(d.links.sent.size(), 2u);
  EXPECT_EQ(d.links.sent[1].frame, ">?00021264");
  // Its answer goes to the terminal's answer field.
  const std::string frame = Answer("1200");
  // An answer arriving after the user command is shown in the terminal field without its CR.
  ReceiveBytes(d.c, d.c.ethernetLink, reinterpret_cast<const unsigned char*>(frame.data()),
               static_cast<int>(frame.size()));
  EXPECT_EQ(ControlText(d.c, WindowId::Terminal, "Edt_AnswerCommandProtocol"),
            frame.substr(0, frame.size() - 1));
}

TEST(UserCommand, UnknownCodeIsRefused) {
  Decoding d;
  d.c.ZMR.userCommand.userCommandCode = 0x42;
  d.c.ZMR.state = State::UserCommand;
  // An unknown code sends nothing, reports in the footer and sets ReturnState to Connect.
  RunConcentratorMachine(d.c);
  EXPECT_TRUE(d.links.sent.empty());
  EXPECT_NE(d.footer().find("Comando desconhecido..."), std::string::npos);
  EXPECT_EQ(d.c.ZMR.ReturnState, State::Connect);
}

TEST(UserCommand, NoAnswerAfterFourSendsRestoresFlagsAndReports) {
  Decoding d;
  d.c.COM_HW.flags = LinkFlag::LogTraffic | LinkFlag::DebugView;
  UserCommandRecord& u = d.c.ZMR.userCommand;
  u.userCommandCode = 0x16;
  u.userCommandLabel = "Limpar Configuração";
  d.c.ZMR.state = State::UserCommand;
  d.c.ZMR.IdleInterval = 901;
  // With no device answer, the command is sent four times before the machine falls back to Wait.
  ASSERT_TRUE(d.runUntil([&] { return d.c.ZMR.state == State::Wait; }, 5000));
  EXPECT_EQ(d.links.sent.size(), 4u);
  EXPECT_NE(d.footer().find("Erro: ZelMarion não respondeu ao comando solicitado pelo usuário..."),
            std::string::npos);
  // Flags changed during the attempts are restored exactly.
  EXPECT_EQ(d.c.COM_HW.flags, LinkFlag::LogTraffic | LinkFlag::DebugView);
  // The command record is cleared, so the command is not sent again.
  EXPECT_EQ(u.userCommandCode, 0);
  EXPECT_EQ(d.c.ZMR.ReturnState, State::Connect);
}

}  // namespace
}  // namespace zmr
