/*
 * Checks the lookup tables that turn device codes into display text and defaults: pump protocols,
 * fuels for both tables, command results, cloud states, and cloud command and error events. Each
 * table is probed at its first and last entry and just past them, where a fallback text or value
 * takes over. Loops then confirm that the known ranges have no empty or unknown entries.
 */
#include "engine/reference_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace zmr {
namespace {

// The two bytes of U+00A0 in UTF-8, used to build expected error texts.
constexpr char kNbsp[] = "\xC2\xA0";  // U+00A0 in UTF-8
// The text that both cloud event tables return for any number outside them.
constexpr char kUnknownEvent[] = "?????";

// One code with its expected text, shared by the name tables.
struct NameCase {
  int code;
  const char* text;
};

// Known protocols run from 0 to 72. Every code from 73 up, through 255, falls back to
// "desconhecida".
TEST(PumpProtocolName, TableBoundaries) {
  const NameCase cases[] = {
      {0, "Nenhuma"},
      {1, "Gilbarco"},
      {26, "MCSH Mec\xC3\xA2nico"},  // accents travel as UTF-8
      {72, "Gilbc Encore 775"},
      {73, "desconhecida"},
      {255, "desconhecida"},
  };
  for (const NameCase& k : cases) {
    EXPECT_EQ(PumpProtocolName(static_cast<uint8_t>(k.code)), k.text) << k.code;
  }
}

// Checks every code in the known range, so a gap in the table would show up as empty or
// "desconhecida".
TEST(PumpProtocolName, EveryKnownCodeHasItsOwnName) {
  for (int code = 0; code <= 72; ++code) {
    const std::string name = PumpProtocolName(static_cast<uint8_t>(code));
    EXPECT_FALSE(name.empty()) << code;
    EXPECT_NE(name, "desconhecida") << code;
  }
}

// Codes past the table (73, 255) default to kHardwareLoopHigh, while code 0 gets kHardwareNone.
TEST(PumpDefaultHardware, Examples) {
  const struct {
    int code;
    int hardware;
  } cases[] = {
      {0, kHardwareNone},      {1, kHardwareLoopHigh},   {2, kHardwareLoopLow},
      {3, kHardwareRs485},     {12, kHardwareLoopHigh},  {14, kHardwareRs485},
      {18, kHardwareRs485},    {19, kHardwareLoopHigh},  {26, kHardwareLoopHigh},
      {27, kHardwareLoopLow},  {34, kHardwareLoopLow},   {35, kHardwareLoopHigh},
      {42, kHardwareRs485},    {63, kHardwareLoopLow},   {72, kHardwareLoopHigh},
      {73, kHardwareLoopHigh}, {255, kHardwareLoopHigh},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(PumpDefaultHardware(static_cast<uint8_t>(k.code)), k.hardware) << k.code;
  }
}

// The fields are amount, volume and price. Code 0 gives all zeros, and codes past 72 fall back to
// {2, 2, 3}.
TEST(PumpDefaultDecimals, Examples) {
  const struct {
    int code;
    PumpDecimals decimals;
  } cases[] = {
      {0, {0, 0, 0}},  {1, {2, 3, 3}},  {2, {2, 2, 3}},  {12, {3, 3, 3}}, {13, {2, 2, 3}},
      {63, {2, 2, 3}}, {64, {2, 3, 3}}, {72, {2, 3, 3}}, {73, {2, 2, 3}}, {255, {2, 2, 3}},
  };
  for (const auto& k : cases) {
    const PumpDecimals d = PumpDefaultDecimals(static_cast<uint8_t>(k.code));
    // The fields are printed by hand so that a failure shows the decimals actually returned.
    EXPECT_EQ(d, k.decimals) << k.code << ": " << d.amount << ", " << d.volume << ", " << d.price;
  }
}

// Fuels run from 1 to 26. Code 0 and codes past 26 give the empty string rather than a fallback
// word.
TEST(FuelName, TableBoundaries) {
  const NameCase cases[] = {
      {0, ""}, {1, "Gasolina comum"}, {20, "Óleo lubrificante"}, {26, "Graxa"}, {27, ""}, {255, ""},
  };
  for (const NameCase& k : cases) {
    EXPECT_EQ(FuelName(static_cast<uint8_t>(k.code)), k.text) << k.code;
  }
  for (int code = 1; code <= 26; ++code) {
    EXPECT_FALSE(FuelName(static_cast<uint8_t>(code)).empty()) << code;
  }
}

// The Pellion table is separate and shorter: 1 to 12, with its own spelling ("Comum").
TEST(FuelName, PellionTableBoundaries) {
  const NameCase cases[] = {
      {0, ""}, {1, "Gasolina Comum"}, {12, "GLP"}, {13, ""}, {255, ""},
  };
  for (const NameCase& k : cases) {
    EXPECT_EQ(PellionFuelName(static_cast<uint8_t>(k.code)), k.text) << k.code;
  }
  for (int code = 1; code <= 12; ++code) {
    EXPECT_FALSE(PellionFuelName(static_cast<uint8_t>(code)).empty()) << code;
  }
}

// The expected message for a result code that is not in the table, with the code quoted as UTF-8.
std::string UnknownResult(const std::string& quoted) {
  return "Mensagem do ZMR Console: resposta desconhecida... Código: '" + quoted + "'";
}

TEST(ResultText, SuccessUsesOrdinarySpaces) {
  EXPECT_EQ(ResultText('0'), "Sucesso na execução do comando!");
}

// Every error text from '1' to '9' and 'A' to 'E' joins its words with no-break spaces and holds
// no ordinary space.
TEST(ResultText, ErrorWordsAreSeparatedByNoBreakSpaces) {
  EXPECT_EQ(ResultText('5'), std::string("Erro") + kNbsp + "de" + kNbsp + "resposta" + kNbsp +
                                 "da" + kNbsp + "bomba");
  for (char code : std::string("123456789ABCDE")) {
    const std::string text = ResultText(code);
    EXPECT_EQ(text.find(' '), std::string::npos) << code;
    EXPECT_NE(text.find(kNbsp), std::string::npos) << code;
  }
}

// Codes just outside the '0'–'9' and 'A'–'E' ranges, and lowercase letters, give the unknown
// message. A Windows-1252 byte is quoted as its UTF-8 character.
TEST(ResultText, UnknownCodesAreQuoted) {
  const struct {
    char code;
    std::string quoted;
  } cases[] = {
      {'F', "F"},           {'/', "/"},  // just below '0'
      {':', ":"},                        // just past '9'
      {'@', "@"},                        // just below 'A'
      {'a', "a"},                        // codes are case-sensitive
      {'\xE7', "\xC3\xA7"},              // a Windows-1252 byte becomes UTF-8
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ResultText(k.code), UnknownResult(k.quoted)) << k.code;
  }
}

// Known states give "code: text". Unknown ones give the character alone, with a Windows-1252 byte
// converted to UTF-8 (0x80 to the euro sign).
TEST(CloudStateText, KnownAndUnknownStates) {
  const struct {
    char code;
    std::string text;
  } cases[] = {
      {'1', "1: Início de conexão MQTT"},
      {'W', "W: Aguardando station ID"},
      {'0', "0"},
      {'4', "4"},
      {'P', "P"},
      {'X', "X"},
      {'w', "w"},
      {'\x80', "\xE2\x82\xAC"},  // the euro sign, shown as the character it is
  };
  for (const auto& k : cases) {
    EXPECT_EQ(CloudStateText(k.code), k.text) << k.code;
  }
}

// Each listed state must be more than its "X: " prefix, which proves that it has a text of its
// own.
TEST(CloudStateText, KnownStatesStartWithTheirCode) {
  for (char code : std::string("12356789ABCDEFGHIJKLMNOSUW")) {
    const std::string text = CloudStateText(code);
    EXPECT_GT(text.size(), 3u) << code;
    EXPECT_EQ(text.substr(0, 3), std::string(1, code) + ": ") << code;
  }
}

// Command events are 1 to 8. Both 0 and 9 and above give kUnknownEvent.
TEST(CloudEventText, CommandTableBoundaries) {
  const NameCase cases[] = {
      {0, kUnknownEvent},
      {1, "Reserva parametro 1, e valor reserva word"},
      {5, "Comando de atuaização de firmware , parametro nova versão"},
      {8, "Firmware Update"},
      {9, kUnknownEvent},
      {255, kUnknownEvent},
  };
  for (const NameCase& k : cases) {
    EXPECT_EQ(CloudCommandEventText(static_cast<uint8_t>(k.code)), k.text) << k.code;
  }
  for (int code = 1; code <= 8; ++code) {
    EXPECT_NE(CloudCommandEventText(static_cast<uint8_t>(code)), kUnknownEvent) << code;
  }
}

// Error events are 1 to 18 with 15 missing, so 15 gives kUnknownEvent like the numbers outside the
// range.
TEST(CloudEventText, ErrorTableBoundaries) {
  const NameCase cases[] = {
      {0, kUnknownEvent},
      {1, "String tópico muito longa."},
      {14, "Tamanho da SessionKey diferente de 36"},
      {15, kUnknownEvent},
      {16, "Recebeu quantidade de tanques de interesse maior que MAX_TANKS_IN_SITE"},
      {18, "Tentou upgrade numa placa família '0'"},
      {19, kUnknownEvent},
      {255, kUnknownEvent},
  };
  for (const NameCase& k : cases) {
    EXPECT_EQ(CloudErrorEventText(static_cast<uint8_t>(k.code)), k.text) << k.code;
  }
  for (int code = 1; code <= 18; ++code) {
    // 15 is skipped because the boundary cases above already expect it to be unknown.
    if (code == 15) continue;
    EXPECT_NE(CloudErrorEventText(static_cast<uint8_t>(code)), kUnknownEvent) << code;
  }
}

}  // namespace
}  // namespace zmr
