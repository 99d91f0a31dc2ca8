/*
 * Turns console actions into the one pending user command for the device link. Each Prepare
 * function fills the single UserCommandRecord in c.ZMR (code, payload bytes, length, label) and
 * raises Request::UserCommand, so a new call overwrites whatever was waiting there. Results come
 * back as Prepared: requested means a command was queued, a refusal text is shown instead, and an
 * empty value means nothing happened. Nozzle popups first store the nozzle and element parsed from
 * a control name in consoleState, and PrepareNozzleItem consumes that selection. Inverting nozzles
 * takes two clicks: Invert primes code 0x19 with the first nozzle, and the next popup click adds
 * the second and raises the request.
 */
#include "engine/prepared_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "engine/access_mode.h"
#include "engine/certificate.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "engine/model_writer.h"
#include "engine/polling_reads.h"
#include "engine/text_format.h"
#include "link/link_records.h"

namespace zmr {
namespace {

// Narrows the view rather than copying, so the result refers to the caller's characters and must
// not outlive them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The nozzle number of a two-digit selection, 0 when it is not a number.
int NozzleNumber(const std::string& nn) {
  // Only one or two digit characters count: "7" gives 7, "12" gives 12, while "", "123" or "1A"
  // give 0, so 0 doubles as "not a nozzle".
  if (nn.empty() || nn.size() > 2) return 0;
  int n = 0;
  for (char ch : nn) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

// channel as two hex digits, pump letter, position digit: "02B2" for slot 21.
std::string SlotAddress(int slot) {
  // Sixteen slots per channel, four pumps of four positions each. Slot 21 traced: 21/16+1 = 2
  // gives "02", (21/4)%4 = 1 gives 'B', 21%4 = 1 gives '2'.
  std::string address = HexByteText(static_cast<unsigned>(slot / 16 + 1));
  address += static_cast<char>('A' + (slot / 4) % 4);
  address += static_cast<char>('1' + slot % 4);
  return address;
}

// The last slot listing the nozzle, or -1.
int SlotOfNozzle(const Console& c, int nozzle) {
  // The loop never stops early, so when several slots list the nozzle, by its configured number or
  // its mapped number, the highest slot index wins.
  int found = -1;
  for (int i = 0; i < kSlotCount; ++i) {
    const PumpSlot& slot = c.ZMR.pumps[static_cast<size_t>(i)];
    for (int k = 0; k < 4; ++k) {
      if (slot.nozzles[static_cast<size_t>(k)].number == nozzle ||
          slot.mapNozzles[static_cast<size_t>(k)] == nozzle) {
        found = i;
      }
    }
  }
  return found;
}

// A queued command has requested set and no text; a refusal has requested false and a message to
// show.
Prepared Requested() { return Prepared{true, {}}; }
Prepared Refused(std::string message) { return Prepared{false, std::move(message)}; }

}  // namespace

// Splits at the first, second and last underscore: "Diag_Status__01" gives element "Status" and
// nozzle "01". With one underscore both parts get the same tail, so "X_12" gives element "12" and
// nozzle "12"; with none the selection is empty.
CellSelection SelectionFromControlName(std::string_view name) {
  const size_t first = name.find('_');
  if (first == std::string_view::npos) return {};
  const size_t second = name.find('_', first + 1);
  const size_t last = name.rfind('_');
  CellSelection s;
  s.nozzle = std::string(name.substr(last + 1));
  s.element = std::string(name.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
  return s;
}

// When the name yields neither part the previous selection stays in place.
void SelectCellControl(Console& c, std::string_view controlName) {
  CellSelection s = SelectionFromControlName(controlName);
  if (s.nozzle.empty() && s.element.empty()) return;
  c.consoleState.selectedNozzle = std::move(s.nozzle);
  c.consoleState.selectedElement = std::move(s.element);
}

// The payload is cut to the record's fixed capacity and the length records how much was copied;
// bytes past that length keep their earlier contents.
void PrepareUserCommand(Console& c, uint8_t code, std::string_view payload, std::string label) {
  UserCommandRecord& u = c.ZMR.userCommand;
  u.userCommandCode = code;
  const size_t n = std::min(payload.size(), u.userCommandPayload.size());
  std::copy_n(payload.begin(), n, u.userCommandPayload.begin());
  u.userCommandLength = static_cast<uint8_t>(n);
  u.userCommandLabel = std::move(label);
  c.ZMR.RequestFlags |= Request::UserCommand;
}

// Both conditions are needed: the console must be in Edit mode and the device must have reported a
// login.
bool EditAllowed(const Console& c) {
  return c.consoleState.AccessMode == Access::Edit &&
         (c.ZMR.RequestFlags & Request::DeviceLoggedIn) != 0;
}

// outcome is reset first so callers see an empty result whenever the popup simply opens or stays
// shut.
PopupLook OpenNozzlePopup(Console& c, std::string_view controlName, Prepared& outcome) {
  PopupLook look;
  outcome = Prepared{};
  UserCommandRecord& u = c.ZMR.userCommand;
  ConsoleState& s = c.consoleState;
  SelectCellControl(c, controlName);
  // A non-zero code blocks the popup and, per the refusal text, counts as a task still in
  // progress; the only exception is the second click of an inversion.
  if (EditAllowed(c) && u.userCommandCode != 0) {
    if ((s.uiFlags & UiFlag::InversionSelecting) && u.userCommandCode == 0x19 &&
        !s.selectedNozzle.empty()) {
      // The second nozzle of an inversion.
      s.uiFlags &= static_cast<uint8_t>(~UiFlag::InversionSelecting);
      // Bytes 0-1 already hold the first nozzle written by the Invert item; bytes 2-3 take this
      // one, and a one-character selection "7" is sent as '7','0'.
      u.userCommandPayload[2] = static_cast<uint8_t>(s.selectedNozzle[0]);
      u.userCommandPayload[3] = static_cast<uint8_t>(s.selectedNozzle.size() > 1 ? s.selectedNozzle[1] : '0');
      u.userCommandLength = 4;
      c.ZMR.RequestFlags |= Request::UserCommand;
      s.selectedNozzle.clear();
      outcome.requested = true;
      return look;
    }
    outcome.refusal = "Já existe uma tarefa em andamento... Tente novamente mais tarde...";
    return look;
  }
  // Set before the empty-selection check, so a card control is reported even when no popup opens.
  look.cardPopup = s.selectedElement == "Card";
  if (s.selectedNozzle.empty()) {
    look.title = std::string(1, '-');
    return look;
  }
  look.open = true;
  look.title = "===== Bico " + s.selectedNozzle + " =====";
  const int n = NozzleNumber(s.selectedNozzle);
  look.wirelessCaption = "Habilitar Wireless";
  // Only numbers 1 to kNozzleCount index BEAK; any other selection keeps the enabling caption and
  // the default wirelessEnabled.
  if (n >= 1 && n <= kNozzleCount) {
    const Beak& beak = c.model.BEAK[static_cast<size_t>(n - 1)];
    look.wirelessCaption = beak.wirelessVisible ? "Desabilitar Wireless" : "Habilitar Wireless";
    // The wireless item stays disabled while the state letter is blank, 'N' or 'n'.
    look.wirelessEnabled = beak.stateLetter != ' ' && beak.stateLetter != 'N' && beak.stateLetter != 'n';
  }
  look.editItemsVisible = EditAllowed(c);
  return look;
}

Prepared PrepareNozzleItem(Console& c, NozzleItem item, const std::string& wirelessCaption) {
  ConsoleState& s = c.consoleState;
  // Copied before clearing: every item consumes the selection, including those that end up queuing
  // nothing.
  const std::string nn = s.selectedNozzle;
  if (nn.empty()) return {};
  s.selectedNozzle.clear();
  const int n = NozzleNumber(nn);
  const int firmware = c.ZMR.firmwareVersion;
  // Mode commands are code 0x13 with the nozzle text and the mode as a hex byte; nozzle "05"
  // blocked gives "0503".
  auto mode = [&](unsigned value, const char* label) {
    PrepareUserCommand(c, 0x13, nn + HexByteText(value), label);
    return Requested();
  };
  switch (item) {
    case NozzleItem::Free:
      return mode(1, "Modo Livre");
    case NozzleItem::Authorized:
      return mode(2, "Modo Autorizado");
    case NozzleItem::Blocked:
      return mode(3, "Modo Bloqueado");
    case NozzleItem::StopFueling:
      return mode(4, "Parar abastecimento");
    case NozzleItem::PauseFueling:
      return mode(5, "Pausar Abastecimento");
    case NozzleItem::SensorOn:
      return mode(6, "Habilitar Sensor VTG");
    case NozzleItem::SensorOff:
      return mode(7, "Desabilitar Sensor VTG");
    case NozzleItem::Wireless:
      // The caption chooses the direction: one starting with 'H' sends 0x11, any other, including
      // an empty one, sends 0x12.
      return !wirelessCaption.empty() && wirelessCaption[0] == 'H' ? mode(0x11, "Habilitar Wireless")
                                                                  : mode(0x12, "Desabilitar Wireless");
    case NozzleItem::Price:
      // Subcommand 7 is requested on firmware above 608, subcommand 3 otherwise.
      PrepareUserCommand(c, 0x05, nn + HexByteText(firmware > 608 ? 7 : 3), "");
      return Requested();
    case NozzleItem::Information: {
      SetText(c, WindowId::NozzleInfo, "Lbl_BeakNum", nn);
      // The nozzle label is written before the firmware check, so the info window names the nozzle
      // even when the request is refused.
      if (c.ZMR.modelText == "ZEL" && firmware < 800) return Refused("Erro, atualize a versão do firmware");
      // Subcommand 4 applies to firmware 608 or lower on models other than "Pel"; everything else
      // uses 8.
      const bool older = firmware <= 608 && c.ZMR.modelText != "Pel";
      PrepareUserCommand(c, 0x05, nn + HexByteText(older ? 4 : 8), "");
      return Requested();
    }
    case NozzleItem::ConfigureSensor:
    case NozzleItem::UnconfigureSensor: {
      // A non-numeric selection skips the search, and a nozzle missing from every slot returns an
      // empty result without queuing.
      const int slot = n == 0 ? -1 : SlotOfNozzle(c, n);
      if (slot < 0) return {};
      if (item == NozzleItem::ConfigureSensor) {
        // Slot address followed by three hex bytes; slot 21 gives "02B2150120".
        PrepareUserCommand(c, 0x1D, SlotAddress(slot) + HexByteText(0x15) + HexByteText(1) + HexByteText(0x20),
                           "Configurar Sensor");
      } else {
        PrepareUserCommand(c, 0x1E, SlotAddress(slot), "Desconfigurar Sensor VTG");
      }
      return Requested();
    }
    case NozzleItem::UnconfigureNozzle: {
      // This command carries the nozzle in userCommandNumber1; payload and length are left as the
      // previous command left them.
      if (n == 0) return {};
      UserCommandRecord& u = c.ZMR.userCommand;
      u.userCommandCode = 0x20;
      u.userCommandNumber1 = static_cast<uint16_t>(n);
      u.userCommandLabel = "Desconfigurar Bico";
      c.ZMR.RequestFlags |= Request::UserCommand;
      return Requested();
    }
    case NozzleItem::Invert: {
      UserCommandRecord& u = c.ZMR.userCommand;
      u.userCommandCode = 0x19;
      u.userCommandPayload[0] = static_cast<uint8_t>(nn[0]);
      u.userCommandPayload[1] = static_cast<uint8_t>(nn.size() > 1 ? nn[1] : '0');
      // Length 0 with InversionSelecting marks the command as unfinished; the request flag is only
      // raised when OpenNozzlePopup receives the second nozzle, hence the empty result here.
      u.userCommandLength = 0;
      u.userCommandLabel = "Inversão de Bicos";
      s.uiFlags |= UiFlag::InversionSelecting;
      // With no uiShell the answer counts as no; clearing the code on cancel keeps later popups
      // from being blocked by a half-built command.
      const bool go = c.uiShell && c.uiShell->askYesNo(
                                       "Inversão de Bicos",
                                       "Clique no bico que deseja inverter ou cancele a operação");
      if (!go) {
        s.uiFlags &= static_cast<uint8_t>(~UiFlag::InversionSelecting);
        u.userCommandCode = 0;
      }
      return {};
    }
  }
  return {};
}

Prepared PrepareEmulation(Console& c, std::string_view hint) {
  struct Choice {
    const char* hint;
    int protocol;
    const char* name;
  };
  // The hint must match exactly. "PAM" selects protocol 3, shown as "CPI", and the payload is 0xA0
  // plus the protocol, so "CBC" sends "A2"; only protocol 3 shows the PAM controls.
  static constexpr Choice kChoices[] = {
      {"Desativar", 0, "Desativado"}, {"Quenvaltor", 1, "Quenvaltor"}, {"CBC", 2, "CBC"}, {"PAM", 3, "CPI"}};
  for (const Choice& choice : kChoices) {
    if (hint != choice.hint) continue;
    c.ZMR.emulationChoice = choice.protocol;
    PrepareUserCommand(c, 0x1C, HexByteText(0xA0 + static_cast<unsigned>(choice.protocol)),
                       std::string("Protocolo Emulado: ") + choice.name);
    SetPamControls(c, choice.protocol == 3);
    return Requested();
  }
  SetPamControls(c, false);
  return Refused("Erro, escolha um protocolo válido...");
}

Prepared PrepareDeviceSwitch(Console& c, DeviceSwitch item) {
  // Every switch shares code 0x1C with the emulation choice; Restart is refused on any model other
  // than "Pel".
  const char* payload = "";
  switch (item) {
    case DeviceSwitch::Shutdown: payload = "5A"; break;
    case DeviceSwitch::Restart:
      if (c.ZMR.modelText != "Pel") {
        return Refused("Erro, Comando não habilitado para este modelo de equipamento!");
      }
      payload = "5B";
      break;
    case DeviceSwitch::AllowShutdown: payload = "B0"; break;
    case DeviceSwitch::ForbidShutdown: payload = "B1"; break;
    case DeviceSwitch::MeterOn: payload = "B4"; break;
    case DeviceSwitch::MeterOff: payload = "B2"; break;
    case DeviceSwitch::PriceByCardOn: payload = "B7"; break;
    case DeviceSwitch::PriceByCardOff: payload = "B8"; break;
  }
  PrepareUserCommand(c, 0x1C, payload, "");
  return Requested();
}

void PrepareCertificateLock(Console& c, bool lock) {
  PrepareUserCommand(c, 0x21, lock ? "5A" : "5C",
                     lock ? "Travar Certificado Digital" : "Destravar Certificado Digital");
}

void PrepareClearConfiguration(Console& c) { PrepareUserCommand(c, 0x16, "", "Limpar Configuração"); }

std::string CertificateClipboardText(Console& c) {
  // With no certificate held, the stored file is tried; the error_code form of exists reports
  // failure instead of throwing, and a missing path or failed load yields an empty string.
  if (!CertificateHeld(c)) {
    const std::string& path = c.consoleState.storedCertificatePath;
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec) && LoadCertificateFile(c, path)) {
      // Read to be copied, not to be sent: the device keeps what it has.
      c.ZMR.RequestFlags &= ~Request::LoadCertificateBlock;
    }
  }
  if (!CertificateHeld(c)) return {};
  const CertificateBlock& cert = c.ZMR.certificate;
  // Marker, bracketed header, then two hex digits per byte for certificateLength bytes, the form
  // PasteCertificate reads back.
  std::string text = std::string(kClipboardMarker) + cert.certificateHeader;
  for (int i = 0; i < cert.certificateLength; ++i) text += HexByteText(cert.certificateBuffer[static_cast<size_t>(i)]);
  return text;
}

bool PasteCertificate(Console& c, std::string_view text) {
  const std::string_view marker = kClipboardMarker;
  // False only when the marker is missing; text with the marker returns true even when no name is
  // found and nothing is loaded.
  if (text.substr(0, marker.size()) != marker) return false;
  text.remove_prefix(marker.size());
  const size_t open = text.find('[');
  // The closing bracket is only searched for after an opening one.
  const size_t close = open == std::string_view::npos ? open : text.find(']', open);
  if (close == std::string_view::npos) return true;  // no name: nothing to load
  CertificateBlock& cert = c.ZMR.certificate;
  // Cleared first so bytes past the decoded count are zero.
  cert.certificateBuffer.fill(0);
  const std::string_view hex = text.substr(close + 1);
  size_t count = 0;
  // Characters are read in pairs; an odd trailing character is dropped and decoding stops at the
  // buffer's capacity. Non-hex letters are masked to four bits rather than rejected, while "aF"
  // gives 10*16+15 = 175.
  for (size_t i = 0; i + 1 < hex.size() && count < cert.certificateBuffer.size(); i += 2) {
    const auto nibble = [](char ch) {
      return std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                                                          : (std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10) & 0x0F;
    };
    cert.certificateBuffer[count++] = static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  }
  // The header keeps the brackets and is capped at 256 characters; raising LoadCertificateBlock
  // and switching to Edit mode follow only a successful parse.
  cert.certificateHeader = std::string(text.substr(open, std::min<size_t>(close - open + 1, 256)));
  cert.certificateLength = static_cast<int32_t>(count);
  cert.certificateOffset = 0;
  c.ZMR.RequestFlags |= Request::LoadCertificateBlock;
  SetAccessMode(c, Access::Edit);
  c.model.footer.message.clear();
  c.model.footer.colour = Colour::Black;
  Announce(c, ModelSection::Footer);
  return true;
}

std::string CompleteRawCommand(std::string_view typed, bool addChecksum) {
  std::string text(typed);
  if (!addChecksum) return text;
  // Every character except '>' is summed: ">?A" gives 63+65 = 128, appended as "80".
  unsigned sum = 0;
  for (char ch : typed) {
    if (ch != '>') sum += static_cast<uint8_t>(ch);
  }
  return text + HexByteText(sum);
}

Prepared PrepareRawCommand(Console& c, std::string_view frame) {
  // Code 0xA3 sends the text field rather than the byte payload, and an empty label marks it as
  // unlabelled.
  if (frame.substr(0, 2) != ">?") return Refused("O comando deve começar com >?");
  UserCommandRecord& u = c.ZMR.userCommand;
  u.userCommandCode = 0xA3;
  // Sent exactly as typed; the transmit buffer holds at most what fits in it.
  u.userCommandText1 = std::string(frame.substr(0, kLinkBufferSize));
  u.userCommandLabel.clear();
  c.ZMR.RequestFlags |= Request::UserCommand;
  return Requested();
}

Prepared PrepareListCommand(Console& c, std::string_view item, std::string_view parameters) {
  // The item must start with two digits, "03 ..." giving 3. Item 00 sends the trimmed parameters
  // alone and needs them non-empty; any other number is sent as a hex byte before them, 12 giving
  // "0C".
  if (item.size() < 2 || !std::isdigit(static_cast<unsigned char>(item[0])) ||
      !std::isdigit(static_cast<unsigned char>(item[1]))) {
    return {};
  }
  const int number = (item[0] - '0') * 10 + (item[1] - '0');
  const std::string_view params = Trim(parameters);
  if (number == 0) {
    if (params.empty()) return {};
    PrepareUserCommand(c, 0xA1, params, "");
  } else {
    PrepareUserCommand(c, 0xA1, HexByteText(static_cast<unsigned>(number)) + std::string(params), "");
  }
  return Requested();
}

std::string CalendarPayload(const LocalTime& t) {
  // Seven two-digit fields in the order year minus 2000, month, day, weekday, hour, minute,
  // second.
  return TwoDigits(t.year - 2000) + TwoDigits(t.month) + TwoDigits(t.day) + TwoDigits(t.dayOfWeek) +
         TwoDigits(t.hour) + TwoDigits(t.minute) + TwoDigits(t.second);
}

void PrepareCalendar(Console& c, const LocalTime& t) {
  PrepareUserCommand(c, 0x0A, CalendarPayload(t), "Ajustar Calendário");
}

void PrepareNozzleValue(Console& c, bool totalizer, std::string_view nozzle, std::string_view value) {
  // 0x5A marks a totalizer value and 0x5B the other kind; the nozzle is padded to 3 characters and
  // the value to 10.
  PrepareUserCommand(c, 0x23, HexByteText(totalizer ? 0x5A : 0x5B) + ZeroPadded(nozzle, 3) + ZeroPadded(value, 10),
                     "");
}

void PreparePreset(Console& c, std::string_view nozzle, std::string_view value, bool volume,
                   std::string_view position) {
  std::string n(nozzle);
  // A one-character nozzle gets a leading zero, "7" becoming "07"; only the first two nozzle and
  // six value characters are sent.
  if (n.size() < 2) n.insert(0, 1, '0');
  const std::string v = ZeroPadded(value, 6);
  std::string payload = HexByteText(9) + n.substr(0, 2) + v.substr(0, 6);
  if (volume) {
    payload += '1';
    payload += position.empty() ? '0' : position[0];
  } else {
    payload += '0';
  }
  PrepareUserCommand(c, 0xA2, payload, "");
}

std::string IdleIntervalLabel(int ms, char decimalSeparator) {
  // Under a second the label is whole milliseconds, "(250ms)"; otherwise two decimals with the
  // given separator, 1500 with ',' giving "(1,50s)".
  if (ms < 1000) return std::string("(").append(std::to_string(ms)).append("ms)");
  char text[32];
  std::snprintf(text, sizeof text, "(%.2fs)", ms / 1000.0);
  std::string label = text;
  std::replace(label.begin(), label.end(), '.', decimalSeparator);
  return label;
}

bool ToggleDebugView(Console& c, std::string_view typed, std::string_view accessCode) {
  if (typed != accessCode) return false;
  // XOR, so each matching entry flips the debug view between on and off.
  c.COM_HW.flags ^= LinkFlag::DebugView;
  return true;
}

}  // namespace zmr
