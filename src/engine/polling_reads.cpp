/*
 * Runs the read states of the polling cycle from the kRequests table. Each row pairs a send state
 * with a reply state, a payload, the code the answer must echo, and the handling of lost or
 * mismatched answers. RunPollingState finds the row for the current state. RunSend checks polling
 * and the link, may yield to RequestDispatcher, sends and starts the answer deadline. RunReply
 * retries, reconnects or hands a matching answer to the row's onReply. Reply handlers decode
 * answer fields into c.ZMR.pumps and the diagnostics window and choose the next read.
 */
#include "engine/polling_reads.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "engine/answer_fields.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "engine/device_model.h"
#include "engine/information.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "engine/reference_tables.h"
#include "engine/text_format.h"
#include "link/connect_procedure.h"
#include "link/console_tick.h"
#include "link/frame.h"

namespace zmr {
namespace {

// The configuration scan restarts at most once per 10000 ms of ConsoleTick; between scans
// ConfigurationScanStart goes straight to ReadView.
constexpr uint32_t kScanPeriodMs = 10000;
// PrepareCards counts before comparing. Starting from 0, that allows ten card sends per visit to
// ReadCards, retries included, before moving to diagnostics.
constexpr int kCardEntriesPerCycle = 11;
// Engine timer interval in ms, set once when the first calendar answer arrives.
constexpr int kTickPolling = 10;

// What a reply state does when the answer echoes another code.
enum class Mismatch : uint8_t {
  Immediate,  // message, then the command again after the pause
  Counted,    // an attempt; after the last one the message and a reconnection
  NextSlot,   // message, then the configuration scan's next slot
  Unchecked,  // the answer is taken whatever it echoes
};

// One row of kRequests. echo and second are what EchoMatches compares. mismatchReturn is where
// Immediate and Counted mismatches pause to. noAnswer and noAnswerMs feed the footer when retries
// run out. payloadOf, when set, replaces payload.
struct PollingRequest {
  uint8_t send;
  uint8_t reply;
  const char* payload;
  uint8_t echo;
  int second;  // the second byte the answer must echo, or -1
  Mismatch mismatch;
  uint8_t mismatchReturn;
  const char* invalidHeader;  // nullptr: no message
  const char* noAnswer;
  int noAnswerMs;
  bool pollingCheck;   // information commands run only while polling is enabled
  bool dispatchFirst;  // a dispatch point: window requests go before this command
  bool (*prepare)(Console&);  // false: the state moved on without sending
  std::string (*payloadOf)(const Console&);
  bool (*onLost)(Console&, bool gaveUp);  // true: handled instead of the usual retry
  void (*onReply)(Console&);
};

// The engine only steps while ActiveLink is set, because RunConcentratorMachine checks it first,
// so reply handlers dereference it directly.
LinkBuffer& Link(Console& c) { return *ActiveLink(c); }

// 0xFF marks a character that is not a hex digit, and callers test for values above 15. Example:
// 'b' gives 11.
uint8_t HexDigitValue(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<uint8_t>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f') return static_cast<uint8_t>(ch - 'a' + 10);
  return 0xFF;
}

// ---------------------------------------------------------------------------------------------
// The end of a cycle: fuelings, then the wireless server's turn.

void EndFuelingReads(Console& c) {
  c.ZMR.fuelingReadsThisCycle = 0;
  if (c.ui.ignoreKvl) {
    WaitForNextCycle(c);
    return;
  }
  if (c.wirelessServer) c.wirelessServer->prepare();
  c.COM_HW.flags |= LinkFlag::QuietPoll;
  c.ZMR.WaitDeadline = ConsoleTick(c) + 5000;
  c.ZMR.state = State::KvlServerTurn;
}

// ---------------------------------------------------------------------------------------------
// Calendar, remote server, status, view.

void CalendarReply(Console& c) {
  // Fields are read by frame position, and data starts at 8. The date is built from the pairs at
  // 12, 10 and 8 in that order, and the hour from 16, 18 and 20. The weekday is data character 7,
  // and anything outside '1' to '7' shows as empty.
  const LinkBuffer& link = Link(c);
  static constexpr std::array<const char*, 7> kWeekdays = {
      "(domingo)", "(segunda)", "(terça)", "(quarta)", "(quinta)", "(sexta)", "(sábado)"};
  c.ZMR.deviceClockText = FrameText(link, 8, 12);
  const uint8_t weekday = DataChar(link, 7);
  const std::string date = FrameText(link, 12, 2) + "/" + FrameText(link, 10, 2) + "/" +
                           FrameText(link, 8, 2);
  const std::string hour = FrameText(link, 16, 2) + ":" + FrameText(link, 18, 2) + ":" +
                           FrameText(link, 20, 2);
  const std::string day = (weekday >= '1' && weekday <= '7') ? kWeekdays[weekday - '1'] : "";
  if (c.ZMR.modelText == "Pel") {
    SetText(c, WindowId::InfoPellion, "lbl_AutoDatePellion", date);
    SetText(c, WindowId::InfoPellion, "lbl_WeekDayPellion", day);
    SetText(c, WindowId::InfoPellion, "lbl_AutoHourPellion", hour);
  } else {
    SetText(c, WindowId::Info, "lbl_AutoDate", date);
    SetText(c, WindowId::Info, "lbl_WeekDay", day);
    SetText(c, WindowId::Info, "lbl_AutoHour", hour);
  }
  // The first calendar answer after a reset switches the engine to the polling interval; later
  // answers leave the interval alone.
  if (!c.ZMR.firstCalendarSeen) {
    c.ZMR.firstCalendarSeen = true;
    if (c.timers) c.timers->setInterval(TimerId::StateMachine, kTickPolling);
  }
  c.ZMR.state = State::ReadRemoteServer;
}

void RemoteServerReply(Console& c) {
  // The address is the text between the first two double quotes of the answer data, converted from
  // code page 1252. With fewer than two quotes the label keeps its old text.
  const std::string_view data = AnswerData(Link(c));
  const size_t open = data.find('"');
  if (open != std::string_view::npos) {
    const size_t close = data.find('"', open + 1);
    if (close != std::string_view::npos) {
      SetText(c, WindowId::InfoMqtt, "lbl_addressServerQuenvaltor",
              Cp1252ToUtf8(data.substr(open + 1, close - open - 1)));
    }
  }
  c.ZMR.state = State::ReadStatus;
}

void StatusReply(Console& c) {
  // The order sets priority: the identifiers window beats the non-edit view, and the view beats
  // the diagnostics reads. An editing console with no device login skips all reads and pauses into
  // the server turn.
  ApplyStatusAnswer(c);
  if (c.ui.identifiersShown) {
    c.ZMR.state = State::ReadCards;
  } else if (c.consoleState.AccessMode != Access::Edit) {
    c.ZMR.state = State::ReadView;
  } else if (c.ZMR.RequestFlags & Request::DeviceLoggedIn) {
    c.ZMR.state = State::ReadDiagnostics;
  } else {
    GoWait(c, State::KvlServerTurn, c.ZMR.IdleInterval);
  }
}

// Empties the view grid before every send, retries included.
bool PrepareView(Console& c) {
  ClearViewGrid(c);
  return true;
}

void ViewReply(Console& c) {
  ApplyViewAnswer(c);
  c.ZMR.state = State::ReadVtgDiagnostics;
}

// ---------------------------------------------------------------------------------------------
// Cards.

bool PrepareCards(Console& c) {
  // Returns false after choosing the next state itself, so RunSend sends nothing.
  if (++c.ZMR.cardReadsThisCycle >= kCardEntriesPerCycle) {
    c.ZMR.cardReadsThisCycle = 0;
    c.ZMR.state = State::ReadDiagnostics;
    return false;
  }
  return true;
}

void CardsReply(Console& c) {
  // An answer longer than 11 frame bytes carries a card: its 16 characters from frame position 22
  // are logged and IncrementCards follows. A shorter answer reads the next entry.
  const LinkBuffer& link = Link(c);
  if (link.rxLength > 11) {
    AppendWindowLog(c, WindowId::Identifiers, "Cartão Lido: " + FrameText(link, 8 + 14, 16),
                    Colour::Black);
    c.ZMR.state = State::IncrementCards;
  } else {
    c.ZMR.state = State::ReadCards;
  }
}

// A lost card answer before the last attempt skips ahead to VTG diagnostics instead of resending.
// Only when attempts run out does RunReply's message and reconnection apply.
bool CardsLost(Console& c, bool gaveUp) {
  if (gaveUp) return false;
  c.ZMR.state = State::ReadVtgDiagnostics;
  return true;
}

void IncrementCardsReply(Console& c) { c.ZMR.state = State::ReadCards; }

// A lost increment answer goes back to reading cards instead of resending the increment.
bool IncrementCardsLost(Console& c, bool gaveUp) {
  if (gaveUp) return false;
  c.ZMR.state = State::ReadCards;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Diagnostics of the 48 positions.

struct DiagLook {
  const char* picture;
  const char* hint;
  uint8_t configured;
  uint8_t wireless;
};

// Lowercase letters mark wireless and uppercase mark cable. '!' counts as configured but not
// enabled. Any other byte, including 0, means not configured.
DiagLook DiagLookOf(uint8_t letter) {
  switch (letter) {
    case 'r':
      return {"IMGDIAGFREE", "Dispositivo respondendo (comunicação Wireless Habilitada)", 1, 1};
    case 'R':
      return {"IMGDIAGFREE", "Dispositivo respondendo (comunicação por cabo)", 1, 0};
    case 'f':
      return {"IMGDIAGFAIL", "Dispositivo falhando (comunicação Wireless Habilitada)", 1, 1};
    case 'F':
      return {"IMGDIAGFAIL", "Dispositivo falhando (comunicação por cabo)", 1, 0};
    case '!':
      return {"IMGDIAGBLOCK", "Dispositivo Não habilitada", 1, 0};
    default:
      return {"IMGDIAGNAUTO", "Dispositivo não configurado...", 0, 0};
  }
}

// The six wireless-only controls of a position are shown or hidden together.
void ShowWirelessControls(Console& c, int r, bool shown) {
  for (Diag kind : {Diag::Wifi, Diag::Mac, Diag::Signal, Diag::SignalBar, Diag::Quality,
                    Diag::QualityBar}) {
    SetVisible(c, WindowId::Diagnostics, DiagName(kind, r), shown);
  }
}

// Applied to positions beyond the answer's entry count. A diagnosticsLetter of 0 means the
// unconfigured status look is already shown, so it is not written again.
void ResetDiagnosticsPosition(Console& c, int r) {
  PumpSlot& slot = c.ZMR.pumps[static_cast<size_t>(r)];
  const WindowId w = WindowId::Diagnostics;
  slot.configured = 0;
  slot.wireless = 0;
  SetText(c, w, DiagName(Diag::Type, r), "Tipo:");
  SetHint(c, w, DiagName(Diag::Type, r), "(desconhecido)");
  SetText(c, w, DiagName(Diag::Nozzles, r), "Bicos:");
  SetText(c, w, DiagName(Diag::State, r), "Status: ??");
  SetHint(c, w, DiagName(Diag::State, r), "(sem status)");
  if (slot.diagnosticsLetter != 0) {
    slot.diagnosticsLetter = 0;
    SetPicture(c, w, DiagName(Diag::Status, r), "IMGDIAGNAUTO");
    SetHint(c, w, DiagName(Diag::Status, r), "Dispositivo não configurado...");
  }
  SetText(c, w, DiagName(Diag::Mac, r), "Mac:");
  ShowWirelessControls(c, r, false);
  SetValue(c, w, DiagName(Diag::SignalBar, r), 0);
  SetValue(c, w, DiagName(Diag::QualityBar, r), 0);
}

// Entries of size `width` at frame position `first`, as many as the announced length holds.
int EntryCount(const LinkBuffer& link, int overhead, int width) {
  // The data length plus 2, less the overhead, divided by the entry width, then clamped to 0
  // through kSlotCount. Example: a data length of 22 with overhead 4 and width 5 gives (24 - 4) /
  // 5 = 4 entries.
  const int n = AnswerDataLength(link) + 2;
  return std::clamp((n - overhead) / width, 0, kSlotCount);
}

void WirelessStartup(Console& c) {
  // Set first, so the startup runs at most once until the record is reset. Firmware below 604 gets
  // two commands plus a queued user command for nozzle 99. Newer firmware gets one command whose
  // answer is marked to be dropped. These sends change framesSent, which ends the engine loop for
  // this tick.
  c.ZMR.wirelessStartupDone = true;
  if (c.ZMR.firmwareVersion < 604) {
    // Older firmware: switch the wireless server on and free nozzle 99's configuration.
    SendCommand(c, "67291817F9399Y3234487");
    SendCommand(c, "139911");
    UserCommandRecord& u = c.ZMR.userCommand;
    u.userCommandCode = 0x20;
    u.userCommandNumber1 = 99;
    u.userCommandLabel = "Desconfigurar Bico";
    c.ZMR.RequestFlags |= Request::UserCommand;
  } else {
    c.COM_HW.flags |= LinkFlag::DropNextAnswer;
    SendCommand(c, "1CAD");
  }
}

void DiagnosticsReply(Console& c) {
  const LinkBuffer& link = Link(c);
  const WindowId w = WindowId::Diagnostics;
  // Entries are five bytes from frame position 10: a letter, two status characters, and a protocol
  // as two hex digits. Example: entry 2 starts at 20, with status at 21 and 22 and protocol at 23
  // and 24.
  const int count = EntryCount(link, 4, 5);
  bool anyWireless = false;
  for (int r = 0; r < count; ++r) {
    const int at = 10 + 5 * r;
    PumpSlot& slot = c.ZMR.pumps[static_cast<size_t>(r)];
    const uint8_t letter = RxByte(link, at);
    const DiagLook look = DiagLookOf(letter);
    if (letter != slot.diagnosticsLetter) {
      slot.diagnosticsLetter = letter;
      SetPicture(c, w, DiagName(Diag::Status, r), look.picture);
      SetHint(c, w, DiagName(Diag::Status, r), look.hint);
    }
    slot.configured = look.configured;
    slot.wireless = look.wireless;
    anyWireless = anyWireless || look.wireless;
    ShowWirelessControls(c, r, look.wireless != 0);
    // The Wifi hint is built from the status hint read back from the model, so it follows the
    // letter last shown.
    SetHint(c, w, DiagName(Diag::Wifi, r),
            Control(c, w, DiagName(Diag::Status, r)).hint.value_or("") + " [wireless ativada]");

    const std::string status = FrameText(link, at + 1, 2);
    SetText(c, w, DiagName(Diag::State, r), "Status: " + status);
    SetHint(c, w, DiagName(Diag::State, r), "Estado: " + status + " (estado real da bomba)");
    const uint8_t protocol = HexPairToByte(RxByte(link, at + 3), RxByte(link, at + 4));
    const std::string type = protocol == 0 ? "Bomba: " : PumpProtocolName(protocol);
    SetText(c, w, DiagName(Diag::Type, r), type);
    SetHint(c, w, DiagName(Diag::Type, r),
            "Tipo de bomba: " + type + "    Status: " + ControlText(c, w, DiagName(Diag::State, r)));
  }
  for (int r = count; r < kSlotCount; ++r) ResetDiagnosticsPosition(c, r);

  // A wireless position in the answer marks startup done without sending anything. Otherwise the
  // startup commands go out once.
  if (anyWireless) {
    c.ZMR.wirelessStartupDone = true;
  } else if (!c.ZMR.wirelessStartupDone) {
    WirelessStartup(c);
  }
  c.ZMR.state = State::ConfigurationScanStart;
}

// Same five-byte layout as the diagnostics answer, but the code comes from entry offsets 3 and 4.
// Positions beyond the count, and unknown letters, hide the identifier control. The picture and
// hint are rewritten only when the letter changes, while the stored code is updated on every
// answer.
void VtgDiagnosticsReply(Console& c) {
  const LinkBuffer& link = Link(c);
  const WindowId w = WindowId::Diagnostics;
  const int count = EntryCount(link, 4, 5);
  for (int r = 0; r < kSlotCount; ++r) {
    PumpSlot& slot = c.ZMR.pumps[static_cast<size_t>(r)];
    const std::string& ident = DiagName(Diag::Ident, r);
    if (r >= count) {
      slot.identifierMark = 0;
      SetVisible(c, w, ident, false);
      continue;
    }
    const int at = 10 + 5 * r;
    const uint8_t letter = RxByte(link, at);
    const std::string code = FrameText(link, at + 3, 2);
    slot.identifierText = code;
    const char* picture = nullptr;
    std::string hint;
    switch (letter) {
      case 'R':
      case 'r':
        picture = "IMGDIAGVTGON";
        hint = "Vexatag: Respondendo (" + code + ")";
        break;
      case 'F':
      case 'f':
        picture = "IMGVTGFAIL";
        hint = "Vexatag: em falha (" + code + ")";
        break;
      case '!':
        picture = "IMGDIAGVTGNAUTO";
        hint = "Vexatag não Habilitado (" + code + ")";
        break;
      default:
        break;
    }
    if (!picture) {
      slot.identifierMark = 0;
      slot.identifierLetter = letter;
      SetVisible(c, w, ident, false);
      continue;
    }
    slot.identifierMark = 1;
    SetVisible(c, w, ident, true);
    if (letter != slot.identifierLetter) {
      slot.identifierLetter = letter;
      SetPicture(c, w, ident, picture);
      SetHint(c, w, ident, hint);
    }
  }
  c.ZMR.state = State::ReadNozzleMap1;
}

// Each answer covers up to 16 positions from base, eight bytes each from frame position 10,
// holding four two-digit nozzle numbers. Example: base 16 with k = 1 is position 17, reading bytes
// 18 to 25. Non-digit pairs become nozzle 0, which is stored but neither listed nor looked up.
// Nozzle n updates BEAK[n - 1] with whether its position's wireless controls are shown.
void ApplyNozzleMap(Console& c, int base) {
  const LinkBuffer& link = Link(c);
  const WindowId w = WindowId::Diagnostics;
  const int count = std::min(EntryCount(link, 4, 8), 16);
  for (int k = 0; k < count; ++k) {
    const int r = base + k;
    const int at = 10 + 8 * k;
    PumpSlot& slot = c.ZMR.pumps[static_cast<size_t>(r)];
    const bool wirelessShown =
        Control(c, w, DiagName(Diag::Wifi, r)).visible.value_or(false);
    std::string list;
    for (int j = 0; j < 4; ++j) {
      const uint8_t hi = RxByte(link, at + 2 * j);
      const uint8_t lo = RxByte(link, at + 2 * j + 1);
      const bool digits = hi >= '0' && hi <= '9' && lo >= '0' && lo <= '9';
      const int number = digits ? (hi - '0') * 10 + (lo - '0') : 0;
      slot.mapNozzles[static_cast<size_t>(j)] = static_cast<uint8_t>(number);
      if (number == 0) continue;
      list += TwoDigits(number) + " ";
      Beak& beak = c.model.BEAK[static_cast<size_t>(number - 1)];
      if (beak.wirelessVisible != wirelessShown) {
        beak.wirelessVisible = wirelessShown;
        Announce(c, ModelSection::Nozzle, number - 1);
      }
    }
    if (!list.empty()) SetText(c, w, DiagName(Diag::Nozzles, r), "Bicos: " + list);
  }
}

}  // namespace

// The last value is kept in the model, so the three controls per position are touched only when
// the shown state changes.
void SetPamControls(Console& c, bool shown) {
  if (c.model.pamControlsShown == shown) return;
  c.model.pamControlsShown = shown;
  for (int r = 0; r < kSlotCount; ++r) {
    for (Diag kind : {Diag::Pam, Diag::Number, Diag::Mapping}) {
      SetVisible(c, WindowId::Diagnostics, DiagName(kind, r), shown);
    }
  }
}

namespace {

void NozzleMap1Reply(Console& c) {
  ApplyNozzleMap(c, 0);
  c.ZMR.state = State::ReadNozzleMap2;
}

void NozzleMap2Reply(Console& c) {
  ApplyNozzleMap(c, 16);
  c.ZMR.state = State::ReadNozzleMap3;
}

void NozzleMap3Reply(Console& c) {
  ApplyNozzleMap(c, 32);
  // An emulated protocol of 'P' adds the two map reads before wireless diagnostics; any other
  // value hides the map controls and goes straight on.
  if (c.ZMR.emulatedProtocol == 'P') {
    c.ZMR.state = State::ReadCpiMap;
  } else {
    SetPamControls(c, false);
    c.ZMR.state = State::ReadWirelessDiagnostics;
  }
}

void CpiMapReply(Console& c) {
  const LinkBuffer& link = Link(c);
  // Keeps the answer from frame position 12 up to three bytes before its end, for PamMapReply to
  // pair with the next answer. Example: rxLength 40 keeps 25 characters.
  c.ZMR.cpiMap = FrameText(link, 12, link.rxLength - 3 - 12);
  c.ZMR.state = State::ReadPamMap;
}

// Reads the stored text in groups of four characters: two digits p, then two digits q. Example:
// "0305" gives position 5 the number 03. Groups with non-digits, or with q outside the slots, are
// skipped. Each kept group's mapping is four bytes of this answer from frame position 12 + 4i,
// each shown as its offset from '0' and separated by spaces.
void PamMapReply(Console& c) {
  const LinkBuffer& link = Link(c);
  const std::string& map = c.ZMR.cpiMap;
  const WindowId w = WindowId::Diagnostics;
  auto mapNumber = [&](size_t at) {
    if (at + 1 >= map.size()) return -1;
    const char hi = map[at];
    const char lo = map[at + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return -1;
    return (hi - '0') * 10 + (lo - '0');
  };
  for (int i = 0; i < kSlotCount; ++i) {
    const int p = mapNumber(4 * static_cast<size_t>(i));
    const int q = mapNumber(4 * static_cast<size_t>(i) + 2);
    if (p < 0 || q < 0 || q >= kSlotCount) continue;
    c.ZMR.pumps[static_cast<size_t>(q)].pamPump = p;
    SetText(c, w, DiagName(Diag::Number, q), TwoDigits(p));
    std::string mapping;
    for (int k = 0; k < 4; ++k) {
      if (k) mapping += ' ';
      mapping += std::to_string(static_cast<int>(RxByte(link, 12 + 4 * i + k)) - '0');
    }
    SetText(c, w, DiagName(Diag::Mapping, q), mapping);
  }
  SetPamControls(c, true);
  c.ZMR.state = State::ReadWirelessDiagnostics;
}

void WirelessDiagnosticsReply(Console& c) {
  const LinkBuffer& link = Link(c);
  const WindowId w = WindowId::Diagnostics;
  // Entries are three bytes from frame position 8: a kind letter, a quality digit and a signal
  // digit. Only 'r' and 'f' show the wireless controls.
  const int count = std::clamp(AnswerDataLength(link) / 3, 0, kSlotCount);
  for (int r = 0; r < count; ++r) {
    const int at = 8 + 3 * r;
    const uint8_t kind = RxByte(link, at);
    if (kind != 'r' && kind != 'f') {
      ShowWirelessControls(c, r, false);
      continue;
    }
    ShowWirelessControls(c, r, true);
    const uint8_t signal = HexDigitValue(RxByte(link, at + 2));
    // A signal character that is not hex zeroes both bars and sets failure hints; the quality is
    // not read in that case.
    if (signal > 15) {
      SetValue(c, w, DiagName(Diag::SignalBar, r), 0);
      SetValue(c, w, DiagName(Diag::QualityBar, r), 0);
      SetHint(c, w, DiagName(Diag::SignalBar, r), "(falha ao aquisitar o sinal...)");
      SetHint(c, w, DiagName(Diag::QualityBar, r), "(falha ao aquisitar o Qualidade...)");
      continue;
    }
    const uint8_t quality = HexDigitValue(RxByte(link, at + 1));
    // Hex digits scale to percent with integer division by 15. Example: signal 'A' gives 10 * 100
    // / 15 = 66.
    const int signalPercent = signal * 100 / 15;
    const int qualityPercent = quality > 15 ? 0 : quality * 100 / 15;
    SetValue(c, w, DiagName(Diag::SignalBar, r), signalPercent);
    SetHint(c, w, DiagName(Diag::SignalBar, r),
            "Força do Sinal: " + std::to_string(signalPercent) + "%");
    SetValue(c, w, DiagName(Diag::QualityBar, r), qualityPercent);
    SetHint(c, w, DiagName(Diag::QualityBar, r),
            "Qualidade do Sinal: " + std::to_string(qualityPercent) + "%");
  }
  // With fuelings turned off, the cycle ends here.
  if (c.ui.readFuelings) {
    c.ZMR.fuelingReadsThisCycle = 0;
    c.ZMR.state = State::ReadFueling;
  } else {
    EndFuelingReads(c);
  }
}

// ---------------------------------------------------------------------------------------------
// The configuration scan.

bool PrepareConfigurationSlot(Console& c) {
  // Skips positions the last diagnostics answer marked unconfigured. Past the last position the
  // scan ends in ReadView, and nothing is sent.
  ZmrRecord& z = c.ZMR;
  while (z.scanIndex < kSlotCount && z.pumps[static_cast<size_t>(z.scanIndex)].configured == 0) {
    ++z.scanIndex;
  }
  if (z.scanIndex >= kSlotCount) {
    z.state = State::ReadView;
    return false;
  }
  return true;
}

std::string ConfigurationPayloadOf(const Console& c) { return ConfigurationPayload(c.ZMR.scanIndex); }

// Reads width decimal digits starting at a data position. Any non-digit, including the 0 returned
// past the data, gives -1. Example: "042" gives 42.
int DecimalField(const LinkBuffer& link, int dataPosition, int width) {
  int value = 0;
  for (int i = 0; i < width; ++i) {
    const uint8_t ch = DataChar(link, dataPosition + i);
    if (ch < '0' || ch > '9') return -1;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// Two hex characters at a data position form one byte.
uint8_t HexField(const LinkBuffer& link, int dataPosition) {
  return HexPairToByte(DataChar(link, dataPosition), DataChar(link, dataPosition + 1));
}

// Fields are at data positions. The protocol and hardware are hex at 0 and 2, and three single
// decimal digits sit at 8, 9 and 10. Four nozzle blocks of eight follow from 11, with the number,
// tank and fuel at offsets 1, 4 and 6. Example: block 2 starts at 27, with its number at 28 to 30.
void ConfigurationReply(Console& c) {
  const LinkBuffer& link = Link(c);
  if (c.ZMR.scanIndex < 0 || c.ZMR.scanIndex >= kSlotCount) {
    c.ZMR.state = State::ReadView;
    return;
  }
  PumpSlot& slot = c.ZMR.pumps[static_cast<size_t>(c.ZMR.scanIndex)];
  slot.unknown = 0;
  slot.protocol = HexField(link, 0);
  slot.hardware = HexField(link, 2);
  auto digit = [&](int p) {
    const int v = DecimalField(link, p, 1);
    return static_cast<uint8_t>(v < 0 ? 0 : v);
  };
  slot.amountDecimals = digit(8);
  slot.volumeDecimals = digit(9);
  slot.priceDecimals = digit(10);
  for (int k = 0; k < 4; ++k) {
    const int at = 11 + 8 * k;
    SlotNozzle& nozzle = slot.nozzles[static_cast<size_t>(k)];
    const int number = DecimalField(link, at + 1, 3);
    const int tank = DecimalField(link, at + 4, 2);
    const int fuel = DecimalField(link, at + 6, 2);
    // A missing number, or one above 100, is stored as 100; a missing tank or fuel is stored as 0.
    nozzle.number = static_cast<uint8_t>(number < 0 || number > 100 ? 100 : number);
    nozzle.tank = static_cast<uint8_t>(tank < 0 ? 0 : tank);
    nozzle.fuel = static_cast<uint8_t>(fuel < 0 ? 0 : fuel);
  }
  // An 'R' at data position 43 supplies the reader fields from 44, 46 and 48; without it the
  // reader is stored as mode 1, time 20, with no code.
  if (DataChar(link, 43) == 'R') {
    slot.readerCode = FrameText(link, 8 + 44, 2);
    slot.readerMode = HexField(link, 46);
    const int time = DecimalField(link, 48, 2);
    slot.readerTime = static_cast<uint8_t>(time < 0 ? 0 : time);
  } else {
    slot.readerCode.clear();
    slot.readerMode = 1;
    slot.readerTime = 20;
  }
  // Always advances, so the scan continues through ConfigurationScanNext until
  // PrepareConfigurationSlot runs past the end.
  ++c.ZMR.scanIndex;
  c.ZMR.state = State::ConfigurationScanNext;
}

void StepConfigurationScanStart(Console& c) {
  ZmrRecord& z = c.ZMR;
  // Once scanDeadline has passed, the scan restarts at position 0 and the next one becomes due
  // 10000 ms later; otherwise the scan is skipped this cycle.
  if (DeadlinePassed(ConsoleTick(c), z.scanDeadline)) {
    z.scanIndex = 0;
    z.scanDeadline = ConsoleTick(c) + kScanPeriodMs;
    z.state = State::ConfigurationScanNext;
  } else {
    z.state = State::ReadView;
  }
}

// ---------------------------------------------------------------------------------------------
// Information.

bool InformationLost(Console& c, bool gaveUp) {
  // Only a final failure on a serial port chosen by hand is handled here; every other loss takes
  // RunReply's retry or reconnection path.
  if (!gaveUp || !(c.ZMR.RequestFlags & Request::ManualSerialPort) ||
      c.COM_HW.kind != ConnectionKind::Serial) {
    return false;
  }
  // A port picked by hand that gives no answer is the wrong port: say so instead of searching.
  Disconnect(c);
  ShowMessageWindow(c, "Erro Conexão",
                    "Problema ao se conectar a Porta Serial!\nVerifique se a porta é correta!", 2500,
                    true, MessageAction::None, "0", MessageAction::CloseMessage, "Ok", 1);
  return true;
}

// Both information replies go on to the calendar read.
void InformationReplyStep(Console& c) {
  InformationReply(c);
  c.ZMR.state = State::ReadCalendar;
}

void PellionInformationReplyStep(Console& c) {
  PellionInformationReply(c);
  c.ZMR.state = State::ReadCalendar;
}

// ---------------------------------------------------------------------------------------------


// clang-format off
const PollingRequest kRequests[] = {
    {State::ReadInformation, State::ReadInformationReply, "12", 0x12, -1, Mismatch::Counted, State::Connect,
     "Erro: Cabeçalho do comando de 'Informações' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Informações'.", 2500, true, false,
     nullptr, nullptr, InformationLost, InformationReplyStep},
    {State::PellionReadInformation, State::PellionReadInformationReply, "36", 0x36, -1, Mismatch::Counted, State::Connect,
     "Erro: Cabeçalho do comando de 'Informações' é inválido...",
     "Erro: Pellion não respondeu ao comando de 'Informações'.", 2500, true, false,
     nullptr, nullptr, InformationLost, PellionInformationReplyStep},
    {State::ReadCalendar, State::ReadCalendarReply, "0B", 0x0B, -1, Mismatch::Immediate, State::ReadCalendar,
     "Erro: Cabeçalho do comando de 'Calendário' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Calendário'.", 2500, false, true,
     nullptr, nullptr, nullptr, CalendarReply},
    {State::ReadRemoteServer, State::ReadRemoteServerReply, "332", 0x33, -1, Mismatch::Immediate, State::ReadCalendar,
     "Erro: Cabeçalho do comando de 'Leitura de Servidor Remoto...",
     "Erro: ZelMarion não respondeu ao comando de 'Leitura de Servidor Remoto'.", 2500, false, false,
     nullptr, nullptr, nullptr, RemoteServerReply},
    {State::ReadStatus, State::ReadStatusReply, "01", 0x01, -1, Mismatch::Immediate, State::ReadStatus,
     "Erro: Cabeçalho do comando de 'Status' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Status'.", 2500, false, true,
     nullptr, nullptr, nullptr, StatusReply},
    {State::ReadCards, State::ReadCardsReply, "0C", 0x0C, -1, Mismatch::Immediate, State::ReadCards,
     "Erro: Cabeçalho do comando de 'Leitura de Cartões Vtg' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Leitura de Cartões Vtg'.", 2000, false, false,
     PrepareCards, nullptr, CardsLost, CardsReply},
    {State::IncrementCards, State::IncrementCardsReply, "18", 0x18, -1, Mismatch::Immediate, State::ReadCards,
     "Erro: Cabeçalho do comando 'Incremento de Cartões' é inválido...",
     "Erro: ZelMarion não respondeu ao comando 'Incremento de Cartões'.", 2500, false, false,
     nullptr, nullptr, IncrementCardsLost, IncrementCardsReply},
    {State::ReadDiagnostics, State::ReadDiagnosticsReply, "1B5A", 0x1B, 0x5A, Mismatch::Immediate, State::ReadDiagnostics,
     "Erro: Cabeçalho do comando de 'Diagnóstico' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Diagnóstico'.", 2500, false, true,
     nullptr, nullptr, nullptr, DiagnosticsReply},
    {State::ConfigurationScanNext, State::ReadConfigurationReply, nullptr, 0x1A, -1, Mismatch::NextSlot, 0,
     "Erro: Cabeçalho do comando de 'Obter Configuração' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Obter Configuração'.", 2500, false, false,
     PrepareConfigurationSlot, ConfigurationPayloadOf, nullptr, ConfigurationReply},
    {State::ReadView, State::ReadViewReply, "28", 0x28, -1, Mismatch::Immediate, State::ReadView,
     "Erro: Cabeçalho do comando de 'Visualização' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Visualização'.", 2500, false, false,
     PrepareView, nullptr, nullptr, ViewReply},
    {State::ReadVtgDiagnostics, State::ReadVtgDiagnosticsReply, "1B5E", 0x1B, 0x5E, Mismatch::Immediate, State::ReadVtgDiagnostics,
     "Erro: Cabeçalho do comando de 'Diagnóstico VTG' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Diagnóstico VTG'.", 2500, false, false,
     nullptr, nullptr, nullptr, VtgDiagnosticsReply},
    {State::ReadNozzleMap1, State::ReadNozzleMap1Reply, "1B5B", 0x1B, 0x5B, Mismatch::Immediate, State::ReadNozzleMap1,
     "Cabeçalho do comando de 'Mapa de Bicos 1' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Mapa de Bicos 1'.", 2500, false, false,
     nullptr, nullptr, nullptr, NozzleMap1Reply},
    {State::ReadNozzleMap2, State::ReadNozzleMap2Reply, "1B5C", 0x1B, 0x5C, Mismatch::Immediate, State::ReadNozzleMap2,
     "Erro: Cabeçalho do comando de 'Mapa de Bicos 2' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Mapa de Bicos 2'.", 2500, false, false,
     nullptr, nullptr, nullptr, NozzleMap2Reply},
    {State::ReadNozzleMap3, State::ReadNozzleMap3Reply, "1B5D", 0x1B, 0x5D, Mismatch::Immediate, State::ReadNozzleMap3,
     nullptr, nullptr, 2500, false, false,
     nullptr, nullptr, nullptr, NozzleMap3Reply},
    {State::ReadCpiMap, State::ReadCpiMapReply, "290000", 0x29, -1, Mismatch::Immediate, State::ReadCpiMap,
     "Erro: Cabeçalho do comando de 'MAPEAMENTO CPI' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Mapeamento CPI'.", 2500, false, false,
     nullptr, nullptr, nullptr, CpiMapReply},
    {State::ReadPamMap, State::ReadPamMapReply, "290100", 0x29, -1, Mismatch::Unchecked, State::ReadPamMap,
     nullptr,
     "Erro: ZelMarion não respondeu ao comando de 'Mapeamento Pam'.", 2500, false, false,
     nullptr, nullptr, nullptr, PamMapReply},
    {State::ReadWirelessDiagnostics, State::ReadWirelessDiagnosticsReply, "25", 0x25, -1, Mismatch::Immediate, State::ReadWirelessDiagnostics,
     "Erro: Cabeçalho do comando de 'Diagnóstico Wireless' é inválido...",
     "Erro: ZelMarion não respondeu ao comando de 'Diagnóstico Wireless'.", 2500, false, false,
     nullptr, nullptr, nullptr, WirelessDiagnosticsReply},
};
// clang-format on

bool EchoMatches(const LinkBuffer& link, const PollingRequest& r) {
  // Unchecked rows accept any answer. Otherwise the answer code must equal echo and, when second
  // is set, the hex pair at frame positions 8 and 9 must equal it. Example: the diagnostics row
  // needs code 0x1B and the pair giving 0x5A.
  if (r.mismatch == Mismatch::Unchecked) return true;
  if (AnswerCode(link) != r.echo) return false;
  return r.second < 0 || HexPairToByte(RxByte(link, 8), RxByte(link, 9)) == r.second;
}

// Checks run in a fixed order: polling, then the link, then the dispatch point, then prepare. A
// dispatched request takes the state before this command goes out, so nothing is sent on this
// step. The answer deadline starts only when the command is actually sent.
void RunSend(Console& c, const PollingRequest& r) {
  ZmrRecord& z = c.ZMR;
  if (r.pollingCheck && !(z.RequestFlags & Request::PollingEnabled)) {
    z.state = State::Restart;
    return;
  }
  if (!IsLinkUp(c)) {
    z.state = State::Connect;
    return;
  }
  if (r.dispatchFirst && RequestDispatcher(c)) return;
  if (r.prepare && !r.prepare(c)) return;
  SendCommand(c, r.payloadOf ? r.payloadOf(c) : std::string(r.payload));
  z.AnswerDeadline = ConsoleTick(c) + AnswerTimeout(c);
  z.state = r.reply;
}

// With no answer yet, it waits for AnswerDeadline. A timeout counts an attempt, and onLost may
// take over. Otherwise the send state runs again until CountFailedAttempt gives up, which shows
// noAnswer and pauses the idle interval before reconnecting. An accepted answer clears
// RetryCounter and any progress footer before onReply runs.
void RunReply(Console& c, const PollingRequest& r) {
  ZmrRecord& z = c.ZMR;
  const LinkBuffer& link = Link(c);
  if (!(link.status & LinkStatus::AnswerPresent)) {
    if (!AnswerTimedOut(c)) return;
    const bool gaveUp = CountFailedAttempt(c);
    if (r.onLost && r.onLost(c, gaveUp)) return;
    if (!gaveUp) {
      z.state = r.send;
      return;
    }
    if (r.noAnswer) ShowStatusMessage(c, r.noAnswer, Colour::Red, r.noAnswerMs);
    GoWait(c, State::Connect, z.IdleInterval);
    return;
  }
  if (!EchoMatches(link, r)) {
    switch (r.mismatch) {
      case Mismatch::Immediate:
        if (r.invalidHeader) ShowEngineError(c, r.invalidHeader);
        GoWait(c, r.mismatchReturn, z.IdleInterval);
        return;
      case Mismatch::Counted:
        if (CountFailedAttempt(c)) {
          ShowEngineError(c, r.invalidHeader);
          GoWait(c, r.mismatchReturn, z.IdleInterval);
        } else {
          z.state = State::Wait;  // continue where the previous pause would have continued
        }
        return;
      case Mismatch::NextSlot:
        ShowEngineError(c, r.invalidHeader);
        ++z.scanIndex;
        z.state = State::ConfigurationScanNext;
        return;
      case Mismatch::Unchecked:
        break;
    }
  }
  z.RetryCounter = 0;
  ClearStatusMessage(c);
  r.onReply(c);
}

}  // namespace

// Data starts at frame position 8 and runs for the announced length, cut to what was received. A
// negative length, or a frame of 8 bytes or fewer, gives an empty view. The view points into
// rxData.
std::string_view AnswerData(const LinkBuffer& link) {
  const int end = std::min(8 + std::max(AnswerDataLength(link), 0), link.rxLength);
  if (end <= 8) return {};
  return std::string_view(reinterpret_cast<const char*>(link.rxData.data()) + 8,
                          static_cast<size_t>(end - 8));
}

// Takes frame positions, not data positions. Starts out of range and non-positive lengths give an
// empty string, and a length running past the end is cut. Bytes are converted from code page 1252.
std::string FrameText(const LinkBuffer& link, int from, int n) {
  if (from < 0 || n <= 0 || from >= link.rxLength) return {};
  const int end = std::min(from + n, link.rxLength);
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(link.rxData.data()) + from,
                                       static_cast<size_t>(end - from)));
}

// Data position p is frame position 8 + p. Outside the data it returns 0, which DecimalField
// rejects as a non-digit.
uint8_t DataChar(const LinkBuffer& link, int p) {
  const std::string_view data = AnswerData(link);
  return p >= 0 && static_cast<size_t>(p) < data.size() ? static_cast<uint8_t>(data[static_cast<size_t>(p)])
                                                         : 0;
}

// Encodes the slot in three characters after the command: a digit per group of 16, a letter from A
// to D per group of four within it, and a digit from 1 to 4 within that. Example: slot 21 gives
// "1A02B2".
std::string ConfigurationPayload(int slot) {
  std::string payload = "1A0";
  payload += static_cast<char>('1' + slot / 16);
  payload += static_cast<char>('A' + (slot / 4) % 4);
  payload += static_cast<char>('1' + slot % 4);
  return payload;
}

// Positions are numbered from 1 in control names, written by TwoDigits from r + 1.
std::string DiagControl(std::string_view kind, int r) {
  // The MAC label's name is fixed by the window ("Pump_Mac__NN"); the others follow it.
  const std::string prefix = kind == "Mac" ? "Pump_" : "Diag_";
  return prefix + std::string(kind) + "__" + TwoDigits(r + 1);
}

// Returns a reference into a table built on first use. r is clamped to the first or last position,
// so the lookup never leaves the table. The static_assert checks only that kKinds and the Diag
// enumeration have the same count, so their order must be kept matching by hand.
const std::string& DiagName(Diag kind, int r) {
  static constexpr const char* kKinds[] = {"Status",  "Wifi",       "Mac",     "Signal",
                                           "SignalBar", "Quality",  "QualityBar", "Type",
                                           "State",   "Nozzles",    "Ident",   "Pam",
                                           "Number",  "Mapping"};
  static_assert(std::size(kKinds) == static_cast<size_t>(Diag::Count));
  // Built once: the diagnostics answers address every position's controls on every cycle.
  static const auto names = [] {
    std::array<std::array<std::string, kSlotCount>, static_cast<size_t>(Diag::Count)> table;
    for (size_t k = 0; k < table.size(); ++k) {
      for (int i = 0; i < kSlotCount; ++i) table[k][static_cast<size_t>(i)] = DiagControl(kKinds[k], i);
    }
    return table;
  }();
  return names[static_cast<size_t>(kind)][static_cast<size_t>(std::clamp(r, 0, kSlotCount - 1))];
}

// Returns false for any state that is neither one of the two special states nor a send or reply
// state in kRequests; Step turns that into Restart. Rows are searched in order, and the first one
// whose send or reply state matches runs.
bool RunPollingState(Console& c) {
  const uint8_t state = c.ZMR.state;
  if (state == State::ConfigurationScanStart) {
    StepConfigurationScanStart(c);
    return true;
  }
  if (state == State::ReadFueling) {
    // Stored fuelings are read once the fuelings window exists; until then the reads end at once.
    EndFuelingReads(c);
    return true;
  }
  for (const PollingRequest& r : kRequests) {
    if (state == r.send) {
      RunSend(c, r);
      return true;
    }
    if (state == r.reply) {
      RunReply(c, r);
      return true;
    }
  }
  return false;
}

}  // namespace zmr
