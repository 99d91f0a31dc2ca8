#include "engine/reference_tables.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/cp1252.h"

namespace zmr {
namespace {

// Indexed by protocol code.
// clang-format off
constexpr std::array<const char*, 73> kPumpProtocols = {
    /*  0 */ "Nenhuma",                 "Gilbarco",                "Wayne Igem (3G)",
    /*  3 */ "MTB G-180",               "Wayne Minnow",            "Daruma",
    /*  6 */ "Milleniumm",              "Tokheim",                 "Wayne Rifran",
    /*  9 */ "Stratema",                "Bluesky",                 "Aspro ABL",
    /* 12 */ "Eletrogas",               "Galileo-PumpControl",     "Aspro Develco",
    /* 15 */ "Knox",                    "Compac Agira",            "Nuovo Pignone",
    /* 18 */ "Realtek Metroval",        "Stratema fiscal",         "Safe Graf",
    /* 21 */ "Vexatag",                 "Lectrocount",             "Wayne Duplex II",
    /* 24 */ "I-Button",                "Wayne Igem(3G)<v32",      "MCSH Mecânico",
    /* 27 */ "Simulador",               "Galileu Blocked",         "Metroval CDM110",
    /* 30 */ "Wireless reader",         "Bico de Óleo",            "Wayne DL1",
    /* 33 */ "Wayne IGEM Basic",        "Wayne IGEM P_BCD",        "Gilbarco Auto-DS",
    /* 36 */ "Gilbarco Stratema",       "Gilbarco Chinesa",        "Mecânica CBM",
    /* 39 */ "Simulador B&VTG",         "Mecânica Comboio",        "Dart Standard",
    /* 42 */ "MTB G-180 Trunc",         "Vexatag MS",              "Gilbarco Kraus",
    /* 45 */ "Compac T10",              "Hongyang",                "Gilbarco Petromecânica",
    /* 48 */ "Pump Cntrl Blkd Prst",    "Tokheim TQC775",          "Vexatag Duplo",
    /* 51 */ "Tokheim PT Gilb",         "Vexatag STR",             "Petrotec PT Gilb",
    /* 54 */ "Lanfeng",                 "Wertco",                  "Vexatag Wertco",
    /* 57 */ "Bennett",                 "Bennett Horizon",         "Aspro ABL Blked",
    /* 60 */ "Bennett 96D",             "Full Dart Mepsan",        "Vexatag STR 07 DPR",
    /* 63 */ "Pump Ctrl GC22",          "Zcheng Genuine",          "Zcheng Genuine96",
    /* 66 */ "Yenen Gilbarco",          "Metroval CDM05",          "Yenen Full Dart",
    /* 69 */ "Tokheim Kraus",           "Tokheim 262A",            "Durulsan Mode GB",
    /* 72 */ "Gilbc Encore 775",
};
// clang-format on

// Protocols whose usual interface is not Loop High.
constexpr uint8_t kLoopLowProtocols[] = {2,  4,  6,  7,  8,  10, 13, 21, 23, 24, 25, 27, 28, 29,
                                         30, 31, 32, 33, 34, 38, 39, 40, 43, 48, 49, 55, 63};
// The RS-485 protocols. None of these codes is in the Loop Low list, so the order in which
// PumpDefaultHardware tests the two lists changes no result.
constexpr uint8_t kRs485Protocols[] = {3, 5, 11, 14, 15, 16, 17, 18, 20, 22, 41, 42};

// Protocols that report the volume with three decimals rather than two.
constexpr uint8_t kVolume3Protocols[] = {1,  4,  7,  9,  12, 19, 27, 31, 36,
                                         64, 65, 66, 67, 68, 69, 70, 71, 72};

// Indexed by fuel code; code 0 is no fuel.
// clang-format off
constexpr std::array<const char*, 27> kFuels = {
    /*  0 */ "",                    "Gasolina comum",      "Gasolina aditivada",
    /*  3 */ "Gasolina Premium",    "Gasolina Formula",    "Gasolina Podium",
    /*  6 */ "Gasolina Maxxi",      "Gasolina Original",   "Gasolina Garantida",
    /*  9 */ "Gasolina V-Power",    "Diesel",              "Diesel Aditivado",
    /* 12 */ "Diesel Verana",       "Diesel S50",          "Diesel Maxxi",
    /* 15 */ "Diesel Esp.",         "Querosene",           "GNV",
    /* 18 */ "Outro",               "Etanol",              "Óleo lubrificante",
    /* 21 */ "Óleo motor 15W40",    "Óleo hidr 10W30",     "Óleo hidr AW100",
    /* 24 */ "Óleo trans 85W140",   "Óleo trans 10W30",    "Graxa",
};

// The same for concentrator models other than Zel.
constexpr std::array<const char*, 13> kPellionFuels = {
    /*  0 */ "",                    "Gasolina Comum",      "Gasolina Aditivada",
    /*  3 */ "Gasolina Premium",    "Gasolina Formulada",  "Etanol",
    /*  6 */ "Etanol Aditivado",    "GNV",                 "Diesel",
    /*  9 */ "Diesel S-10",         "Diesel S-500",        "Diesel Premium",
    /* 12 */ "GLP",
};
// clang-format on

struct CharText {
  // The code character as it arrives in the answer, compared byte for byte by Find.
  char code;
  const char* text;
};

// Every result but success separates its words with no-break spaces; they are written here as
// ordinary spaces for legibility and swapped in by ResultText.
constexpr CharText kResults[] = {
    {'1', "Número de bico posição A já utilizado"},
    {'2', "Número de bico posição B já utilizado"},
    {'3', "Número de bico posição C já utilizado"},
    {'4', "Número de bico posição D já utilizado"},
    {'5', "Erro de resposta da bomba"},
    {'6', "Erro de timeout da bomba"},
    {'7', "Número de bico inexistente"},
    {'8', "Bico abastecendo?"},
    {'9', "Modo inválido"},
    {'A', "Identificador diferente"},
    {'B', "Erro ao apagar identificador"},
    {'C', "Erro parâmetro inválido"},
    {'D', "Erro Certificado inválido"},
    {'E', "Erro Comando inválido"},
};

// Keyed by the state character, which is repeated at the start of each text. There is no entry for
// '4', for example, so that state shows as the bare character "4".
constexpr CharText kCloudStates[] = {
    {'1', "1: Início de conexão MQTT"},
    {'2', "2: Conectando com o servidor Linquaris"},
    {'3', "3: Aguardando resposta do servidor Linquaris"},
    {'5', "5: Esperando por conexão Quenvaltor"},
    {'6', "6: Situação financeira da assinatura"},
    {'7', "7: Atualização do registro de assinatura"},
    {'8', "8: Publicar dados do console"},
    {'9', "9: Versão de assinatura"},
    {'A', "A: Publicando status da estação online"},
    {'B', "B: Autorizado inscrição no servidor Linquaris"},
    {'C', "C: Inscrição reservada"},
    {'D', "D: Inscrição cancelada"},
    {'E', "E: Inscrição de registro de interesse"},
    {'F', "F: Conectado - Aguardando registro de interesse"},
    {'G', "G: Leitura de dados do inventário"},
    {'H', "H: Leitura de dados dos tanques"},
    {'I', "I: Leitura de dados dos sensores"},
    {'J', "J: Leitura de dados de eventos de tanque"},
    {'K', "K: Leitura de reserva"},
    {'L', "L: Leitura de status de abastecimentos"},
    {'M', "M: Enviar eventos de cartões"},
    {'N', "N: Servidor não disponível"},
    {'O', "O: Publicando configuração"},
    {'S', "S: Assinar id da estação de consulta"},
    {'U', "U: Assinar atualização"},
    {'W', "W: Aguardando station ID"},
};

// Indexed by event code; nullptr marks a code with no text. The typos are kept on purpose: these
// are the texts technicians already know.
constexpr std::array<const char*, 9> kCloudCommandEvents = {
    nullptr,
    "Reserva parametro 1, e valor reserva word",
    "Cancela reserva parametro 2, e valor reserva word",
    "Authorise parametro 3, e valor AuthId word",
    "Cancela authorise parametro 4, e valor AuthId word",
    "Comando de atuaização de firmware , parametro nova versão",
    "Reverve timeout",
    "Authorise timeout",
    "Firmware Update",
};

// Indexed by error code 0 to 18. At gives nullptr both for the two empty slots and for code 19 and
// above, and CloudErrorEventText turns each of these into kUnknownEvent.
constexpr std::array<const char*, 19> kCloudErrorEvents = {
    nullptr,
    "String tópico muito longa.",
    "Pilha de eventos cheia, evento por mark.",
    "Inteiro recebido é maior que 65535, sem parâmetros.",
    "Falho 3 vezes ao receber pacote de upgrade, registro fora de ordem.",
    "Falhou 3 vezes ao receber registro de upgrade ou situation.",
    "Número da nova versão não identificado no tópico 'ZMR/QueryVersion'",
    "Não encontrou o tamanho no tópico 'ZMR/QueryVersion'.",
    "Falhou 3 vezes em receber publicação da QueryVersion.",
    "Recebeu upgrade com tipo de familia diferente.",
    "Não conseguiu conectar com o Mqtt Quenvaltor.",
    "Falhou 3 vezes em receber publicação de versão ou situation.",
    "Tamanho do buffer TX payload é pequeno.",
    "Erro na função decrypt.",
    "Tamanho da SessionKey diferente de 36",
    nullptr,  // 15 has no text
    "Recebeu quantidade de tanques de interesse maior que MAX_TANKS_IN_SITE",
    "Encheu a pilha para enviar CARDS.",
    "Tentou upgrade numa placa família '0'",
};

constexpr const char* kUnknownEvent = "?????";

// A bounds-checked lookup: a code at or past N gives nullptr, the same as a nullptr slot, so
// callers need only one test for both. With kCloudCommandEvents (N = 9), code 8 gives "Firmware
// Update" and code 9 gives nullptr.
template <size_t N>
const char* At(const std::array<const char*, N>& table, uint8_t code) {
  return code < N ? table[code] : nullptr;
}

// A linear search of a short code list; the order of the list does not matter.
template <size_t N>
bool Contains(const uint8_t (&codes)[N], uint8_t code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Gives the text of the first entry whose code matches, or nullptr when none does. If two entries
// shared a code, the earlier one would win.
template <size_t N>
const char* Find(const CharText (&table)[N], char code) {
  for (const CharText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

// Copies the text and writes the two UTF-8 bytes of U+00A0 for each plain space. The bytes of
// multi-byte UTF-8 letters such as 'ú' are never 0x20, so they pass through unchanged.
std::string WithNoBreakSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      out += "\xC2\xA0";  // U+00A0 NO-BREAK SPACE
    } else {
      out += c;
    }
  }
  return out;
}

// A character of an answer is Windows-1252, the program's text UTF-8.
std::string CharToUtf8(char code) { return Cp1252ToUtf8(std::string_view(&code, 1)); }

}  // namespace

// Codes 0 to 72 index kPumpProtocols directly, and 73 and above fall back. Code 0 gives "Nenhuma",
// not the fallback.
std::string PumpProtocolName(uint8_t code) {
  const char* name = At(kPumpProtocols, code);
  return name ? name : "desconhecida";
}

// The tests run in order: 0 first, then the Loop Low list, then RS-485, and Loop High otherwise.
// For example, 5 gives kHardwareRs485, 2 gives kHardwareLoopLow, and both 1 and an unknown 200
// give kHardwareLoopHigh.
int PumpDefaultHardware(uint8_t code) {
  if (code == 0) return kHardwareNone;
  if (Contains(kLoopLowProtocols, code)) return kHardwareLoopLow;
  if (Contains(kRs485Protocols, code)) return kHardwareRs485;
  return kHardwareLoopHigh;
}

// Price always gets 3 decimals. Amount gets 3 only for code 12 and 2 otherwise. Volume gets 3 when
// the code is in kVolume3Protocols. For example, code 1 gives {2, 3, 3}, code 3 gives {2, 2, 3},
// code 12 gives {3, 3, 3}, and an unknown 200 gives {2, 2, 3}.
PumpDecimals PumpDefaultDecimals(uint8_t code) {
  if (code == 0) return {0, 0, 0};
  return {code == 12 ? 3 : 2, Contains(kVolume3Protocols, code) ? 3 : 2, 3};
}

// Index 0 holds an empty string, so "no fuel" and codes past 26 both give "".
std::string FuelName(uint8_t code) {
  const char* name = At(kFuels, code);
  return name ? name : "";
}

// This numbering differs from FuelName's: code 5 is "Etanol" here but "Gasolina Podium" there, so
// the concentrator model decides which function to call.
std::string PellionFuelName(uint8_t code) {
  const char* name = At(kPellionFuels, code);
  return name ? name : "";
}

// Success is tested before the table is searched and keeps its plain spaces; only table texts go
// through WithNoBreakSpaces. An unknown code is converted to UTF-8 and quoted, so 'Z' makes the
// text end in Código: 'Z'.
std::string ResultText(char code) {
  if (code == '0') return "Sucesso na execução do comando!";
  if (const char* text = Find(kResults, code)) return WithNoBreakSpaces(text);
  return "Mensagem do ZMR Console: resposta desconhecida... Código: '" + CharToUtf8(code) + "'";
}

// A known state gives its full text. Any other character comes back alone, with no fallback
// message.
std::string CloudStateText(char code) {
  const char* text = Find(kCloudStates, code);
  return text ? text : CharToUtf8(code);
}

// Code 0 and codes 9 and above give kUnknownEvent, because At gives nullptr for both.
std::string CloudCommandEventText(uint8_t code) {
  const char* text = At(kCloudCommandEvents, code);
  return text ? text : kUnknownEvent;
}

std::string CloudErrorEventText(uint8_t code) {
  const char* text = At(kCloudErrorEvents, code);
  return text ? text : kUnknownEvent;
}

}  // namespace zmr
