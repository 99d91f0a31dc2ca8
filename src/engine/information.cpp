/*
 * Decodes the concentrator's information answers into controls of the Info, Firmware, Wireless and
 * MQTT windows and into c.ZMR. InformationReply reads fixed frame positions first, then works out
 * a firmware number equal to major*100 + minor. That number decides which later fields exist and
 * are shown: the IP text, the blank-separated fields after it, and the ';'-separated fields. It
 * ends by applying the model letter, the serial number and the certificate follow-up.
 * PellionInformationReply instead splits the whole answer on ';'. Changes of version, serial or
 * model kind trigger their own window updates.
 */
#include "engine/information.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/access_mode.h"
#include "engine/answer_fields.h"
#include "engine/certificate.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "engine/polling_reads.h"
#include "engine/reference_tables.h"
#include "link/console_tick.h"
#include "link/frame.h"

namespace zmr {
namespace {

constexpr WindowId kInfo = WindowId::Info;

// Frame positions of the fixed fields.
constexpr int kBootVersion = 9;
// Frame positions of fixed fields; each FrameText call gives that field's width.
constexpr int kFirmwareVersion = 16;
constexpr int kFirmwareDate = 22;
constexpr int kBatteryState = 31;
constexpr int kBatteryVoltage = 33;
constexpr int kMainsState = 39;
constexpr int kMainsVoltage = 42;
constexpr int kSerialNumber = 46;
constexpr int kManufactured = 57;
constexpr int kLvd = 66;
constexpr int kMac = 75;
constexpr int kIp = 93;
// The IP text may be at most this many characters before its ';'.
constexpr int kIpMax = 49;
constexpr int kModelLetter = 135;
constexpr int kAvailablePorts = 190;
constexpr int kFirmwareRevision = 193;
constexpr int kFlashMemory = 194;

std::string BatteryStateText(uint8_t ch) {
  switch (ch) {
    case '0':
      return "Normal";
    case '1':
      return "Nível Baixo";
    case '2':
      return "Nível Crítico";
    default:
      return "???????????";
  }
}

std::string MainsStateText(uint8_t ch) {
  switch (ch) {
    case '0':
      return "Desligado";
    case '1':
      return "Nível Baixo";
    case '2':
      return "Normal";
    case '3':
      return "Nível Alto";
    default:
      return "???????????";
  }
}

std::string ProtocolText(uint8_t ch) {
  switch (ch) {
    case 'C':
      return "CBC";
    case 'D':
      return "Quenvaltor";
    case 'P':
      return "CPI";
    case 'c':
      return "Desativado";
    default:
      return "??? (" + Cp1252ToUtf8(std::string(1, static_cast<char>(ch))) + ")";
  }
}

std::string InterfaceText(char ch) {
  switch (ch) {
    case '9':
      return "ISO SW";
    case '5':
      return "ISO 24";
    case '6':
      return "ISO 12";
    default:
      return "NA";
  }
}

std::string PowerStatusText(char ch) {
  switch (ch) {
    case '0':
      return "Bateria carregada";
    case '1':
      return "Carregando bateria";
    case '2':
      return "Bateria ausente";
    case '3':
      return "Bateria Invertida";
    default:
      return "???????????";
  }
}

// Anything other than '1', including the '\0' of a missing field, reads as off.
std::string SwitchText(char ch) { return ch == '1' ? "Ativado" : "Desativado"; }

std::string Upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// The answer as raw bytes, frame position 0 on.
std::string_view Raw(const LinkBuffer& link) {
  // A negative rxLength is clamped to zero, which gives an empty view.
  return std::string_view(reinterpret_cast<const char*>(link.rxData.data()),
                          static_cast<size_t>(std::max(link.rxLength, 0)));
}

// The raw bytes of the ';'-addressed field after the n-th separator, at most `width` of them.
std::string_view FieldAfter(std::string_view text, int n, size_t width) {
  // FieldEnd giving 0, or an offset past the end, means the field is absent and an empty view is
  // returned.
  const size_t start = FieldEnd(text, n);
  if (start == 0 || start >= text.size()) return {};
  return text.substr(start, width);
}

void Show(Console& c, std::string_view control, std::string text) {
  SetText(c, kInfo, control, std::move(text));
}

void OnFirmwareChanged(Console& c) {
  const int version = c.ZMR.firmwareVersion;
  // Versions are major*100 + minor, so 508 is 5.08.
  const bool bootSupported = version >= 508;
  SetEnabled(c, WindowId::Firmware, "Btn_LoadBootFile", bootSupported);
  if (!bootSupported) {
    SetEnabled(c, WindowId::Firmware, "Btn_StartBoot", false);
    SetLabel(c, WindowId::Firmware, "Lbl_BootMsg",
             "   Bootloader via aplicativo é suportado apenas na\r\nversão 5.08 (ou superior) na "
             "automação ZelMarion.",
             Colour::Red);
  } else {
    SetLabel(c, WindowId::Firmware, "Lbl_BootMsg", "", Colour::Black);
  }
  const bool frequency = version >= 509;
  SetEnabled(c, WindowId::Wireless, "Btn_SendFreq", frequency);
  SetHint(c, WindowId::Wireless, "Btn_SendFreq",
          frequency ? "Altera a freqüência de operação da rede gerada pelo 'KVL Srv'"
                    : "A automação Zelmarion deve ser atualizada para v5.09 ou superior.");
}

void OnSerialNumberChanged(Console& c, const std::string& serial) {
  c.ZMR.serialNumber = serial;
  std::string folder;
  // The serial becomes the device folder only if it passes IsSafeFolderName and makeFolder
  // succeeds; otherwise deviceFolder is set to empty.
  if (c.folders && IsSafeFolderName(serial)) {
    const std::string path = c.folders->logsFolder() + serial + "/";
    if (c.folders->makeFolder(path)) folder = path;
  }
  c.consoleState.deviceFolder = folder;
  // The main window's timed checks run again from their first step a second from now.
  c.consoleState.uiFlags |= UiFlag::FirmwareCheckArmed;
  // The deadline is measured against ConsoleTick, in milliseconds.
  c.consoleState.firmwareCheckDeadline = ConsoleTick(c) + 1000;
}

void DecodeCursorFields(Console& c, std::string_view raw, size_t afterIp) {
  ZmrRecord& z = c.ZMR;
  // Each field is followed by one blank.
  auto take = [&](size_t n) {
    // Reads n bytes and then skips the blank after them. Once afterIp passes the end, every later
    // field is empty. From afterIp = 106: the date is 106–113, DHCP 115, protocol 117, lock 119,
    // code 121–128.
    const std::string_view field = afterIp < raw.size() ? raw.substr(afterIp, n) : std::string_view();
    afterIp += n + 1;
    return field;
  };
  const std::string date(take(8));
  z.certificateDate = date;
  // A missing date or "00/00/00" means no certificate, so the logged-in flag is cleared.
  if (date == "00/00/00" || date.empty()) {
    Show(c, "lbl_AutoCertif", "NA");
    SetLabel(c, kInfo, "lbl_AutoLogged", "Não", Colour::Black);
    z.RequestFlags &= ~Request::DeviceLoggedIn;
  } else {
    Show(c, "lbl_AutoCertif", Cp1252ToUtf8(date));
    SetLabel(c, kInfo, "lbl_AutoLogged", "Sim", Colour::Blue);
    z.RequestFlags |= Request::DeviceLoggedIn;
  }
  const std::string_view dhcp = take(1);
  z.dhcpLetter = dhcp.empty() ? 0 : static_cast<uint8_t>(dhcp[0]);
  Show(c, "lbl_AutoDHCP", z.dhcpLetter == 'D' ? "Sim(IP dinâmico)" : "Não(IP estático)");
  const std::string_view protocol = take(1);
  z.emulatedProtocol = protocol.empty() ? 0 : static_cast<uint8_t>(protocol[0]);
  Show(c, "lbl_AutoProtocol", ProtocolText(z.emulatedProtocol));
  const std::string_view lock = take(1);
  const bool locked = !lock.empty() && lock[0] == 'T';
  // The lock labels appear only from 6.03, but the DeviceLocked flag follows the byte at every
  // version.
  if (z.firmwareVersion >= 603) {
    Show(c, "lbl_AutoLocked", locked ? "Sim" : "Não");
    SetText(c, kInfo, "Edt_AutoLocked", locked ? "Sim" : "Não");
  }
  if (locked) {
    z.RequestFlags |= Request::DeviceLocked;
  } else {
    z.RequestFlags &= ~Request::DeviceLocked;
  }
  const std::string code(take(8));
  z.lockCode = code;
  Show(c, "lbl_AutoCode", Cp1252ToUtf8(code));
}

// Returns the model letter the fields carry from firmware 7.01 on, or 0.
uint8_t DecodeSeparatedFields(Console& c, std::string_view raw) {
  const int version = c.ZMR.firmwareVersion;
  // Before 6.04 these fields are not read; the labels show "NA" and no model letter is returned.
  if (version < 604) {
    for (const char* label : {"lbl_Fonte", "lbl_ICOM1", "lbl_ICOM2", "lbl_ICOM3"}) Show(c, label, "NA");
    return 0;
  }
  // The field after the second ';' holds, in order: the power type, the three interface codes, the
  // model letter, the power status and two switches. at() returns '\0' past the field's end.
  const std::string_view power = FieldAfter(raw, 2, 8);
  auto at = [&](size_t i) { return i < power.size() ? power[i] : '\0'; };
  Show(c, "lbl_Fonte", "Tipo " + Upper(Cp1252ToUtf8(power.substr(0, 1))));
  Show(c, "lbl_ICOM1", InterfaceText(at(1)));
  Show(c, "lbl_ICOM2", InterfaceText(at(2)));
  Show(c, "lbl_ICOM3", InterfaceText(at(3)));
  const uint8_t modelLetter = version >= 701 ? static_cast<uint8_t>(at(4)) : 0;
  if (version >= 800) Show(c, "lbl_FonteStatus", PowerStatusText(at(5)));
  if (version >= 802) {
    Show(c, "lbl_AtivPriceVtg", SwitchText(at(6)));
    Show(c, "lbl_AtivMedidor", SwitchText(at(7)));
  }
  if (version >= 803) {
    // Server address, port and state come after separators 3, 4 and 5; the MQTT ones after 7, 8
    // and 9.
    auto text = [&](int n, size_t width) { return Cp1252ToUtf8(FieldAfter(raw, n, width)); };
    const std::string serverState = text(5, 1);
    const std::string mqttState = text(9, 1);
    Show(c, "lbl_ServidorEndereco", text(3, 15));
    Show(c, "lbl_ServidorPorta", text(4, 5));
    Show(c, "lbl_SmServidor", CloudStateText(serverState.empty() ? '\0' : serverState[0]));
    Show(c, "lbl_EnderecoServidorMqtt", text(7, 15));
    Show(c, "lbl_PortaServidorMqtt", text(8, 5));
    Show(c, "lbl_SmMqtt", CloudStateText(mqttState.empty() ? '\0' : mqttState[0]));
    SetText(c, WindowId::InfoMqtt, "lbl_EnderecoServidorMqtt", text(7, 15));
    SetText(c, WindowId::InfoMqtt, "lbl_PortaServidorMqtt", text(8, 5));
    SetText(c, WindowId::InfoMqtt, "lbl_SmMqtt",
            CloudStateText(mqttState.empty() ? '\0' : mqttState[0]));
  }
  return modelLetter;
}

void ApplyModelLetter(Console& c, uint8_t letter) {
  ZmrRecord& z = c.ZMR;
  // Any letter other than 'P', including 0, is named "Zel".
  const std::string text = letter == 'P' ? "Pel" : "Zel";
  if (letter != z.modelLetter || z.modelText.empty()) {
    z.modelLetter = letter;
    z.modelText = text;
  }
  // 'Z' gives kind 0 and 'P' gives kind 2. Every other letter gives kind 1, which ApplyModelKind
  // shows as the H4 layout.
  const int kind = letter == 'Z' ? 0 : letter == 'P' ? 2 : 1;
  if (kind != z.modelKind) {
    z.modelKind = kind;
    ApplyModelKind(c);
  }
}

}  // namespace

bool IsSafeFolderName(const std::string& name) {
  // Rejects empty names, "." and "..", and any leading dot. The check below also rejects control
  // bytes, DEL, '/', '\\' and ':'.
  if (name.empty() || name == "." || name == ".." || name.front() == '.') return false;
  return std::none_of(name.begin(), name.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b < 0x20 || b == 0x7F || ch == '/' || ch == '\\' || ch == ':';
  });
}

void ApplyModelKind(Console& c) {
  const bool h4 = c.ZMR.modelKind == 1;
  SetText(c, kInfo, "lbl_ZelmaType", h4 ? "ZELMARION-H4" : "ZELMARION");
  SetVisible(c, WindowId::Diagnostics, "ICOM2", !h4);
  SetVisible(c, WindowId::Diagnostics, "ICOM3", !h4);
  // These values are item counts: 1 or 3 interfaces, 4 or 12 channels.
  SetValue(c, WindowId::Configuration, "CB_ICOM", h4 ? 1 : 3);      // item count
  SetValue(c, WindowId::Configuration, "CB_Channel", h4 ? 4 : 12);  // item count
  for (const char* area : {"CON2A", "CON2B", "CON2C", "CON2D", "CON3A", "CON3B", "CON3C", "CON3D"}) {
    SetVisible(c, WindowId::Configuration, area, !h4);
  }
  SetPicture(c, WindowId::Configuration, "Img_ZelmaConectores", h4 ? "Img_ZelmaH4" : "Img_ZelmaNormal");
}

void InformationReply(Console& c) {
  // Needs an active link; the pointer is dereferenced without a check.
  const LinkBuffer& link = *ActiveLink(c);
  const std::string_view raw = Raw(link);
  ZmrRecord& z = c.ZMR;

  const std::string firmware = FrameText(link, kFirmwareVersion, 5);
  Show(c, "lbl_AutoBoot", FrameText(link, kBootVersion, 5));
  Show(c, "lbl_AutoFirm", firmware);
  Show(c, "lbl_AutoFirmDate", FrameText(link, kFirmwareDate, 8));
  Show(c, "lbl_AutoRevFirm", FrameText(link, kFirmwareRevision, 1));
  // These copy Info labels that were just set, so they must run after the Show calls above.
  SetText(c, WindowId::Firmware, "Lbl_BootFirmw", ControlText(c, kInfo, "lbl_AutoBoot"));
  SetText(c, WindowId::Firmware, "Lbl_BootFirmwVersion", firmware);
  SetText(c, WindowId::Firmware, "Lbl_BootFirmwDate", ControlText(c, kInfo, "lbl_AutoFirmDate"));
  SetText(c, WindowId::Firmware, "Lbl_RevBootFirmwVersion", ControlText(c, kInfo, "lbl_AutoRevFirm"));

  Show(c, "lbl_AutoBatLevel", FrameText(link, kBatteryVoltage, 5) + " Vcc");
  Show(c, "lbl_AutoRedeState", MainsStateText(RxByte(link, kMainsState)));
  Show(c, "lbl_AutoRedeLevel", FrameText(link, kMainsVoltage, 3) + " Vca");
  Show(c, "lbl_AutoNS", FrameText(link, kSerialNumber, 10));
  Show(c, "lbl_AutoFabric", FrameText(link, kManufactured, 8));
  Show(c, "lbl_LVD", FrameText(link, kLvd, 8));
  const std::string mac = FrameText(link, kMac, 17);
  Show(c, "lbl_AutoMAC", mac);
  Show(c, "lbl_NetBios", mac);
  Show(c, "lbl_AutoAvailablePorts", FrameText(link, kAvailablePorts, 2));
  Show(c, "lbl_MemFlash", FrameText(link, kFlashMemory, 1));

  // The version decides how the rest is read.
  const int major = HexPairToByte(RxByte(link, kFirmwareVersion), RxByte(link, kFirmwareVersion + 1));
  const int minorHigh = RxByte(link, kFirmwareVersion + 3);
  const int minorLow = RxByte(link, kFirmwareVersion + 4);
  const bool minorDigits = std::isdigit(minorHigh) && std::isdigit(minorLow);
  const int version = major * 100 + (minorDigits ? (minorHigh - '0') * 10 + (minorLow - '0') : 0);
  const bool versionChanged = version != z.firmwareVersion;
  z.firmwareVersion = version;
  // The firmware, boot and wireless controls are updated only when the number differs from the
  // stored one.
  if (versionChanged) OnFirmwareChanged(c);

  // The IP text runs to the first ';' after it, at most 49 characters.
  const std::string_view ipArea = raw.size() > kIp ? raw.substr(kIp, kIpMax + 1) : std::string_view();
  const size_t ipEnd = ipArea.find(';');
  const std::string_view ip = ipArea.substr(0, std::min<size_t>(ipEnd, kIpMax));
  Show(c, "lbl_AutoIP", Cp1252ToUtf8(ip));
  const size_t afterIp = ipEnd == std::string_view::npos ? raw.size() : kIp + ipEnd + 1;
  DecodeCursorFields(c, raw, afterIp);

  // The power-source letter hides the battery's state on boards without one.
  const uint8_t fieldModelLetter = DecodeSeparatedFields(c, raw);
  // Reads back the label DecodeSeparatedFields just set. "Tipo F" hides the battery state; "NA"
  // (before 6.04) still shows it.
  const std::string fonte = ControlText(c, kInfo, "lbl_Fonte");
  Show(c, "lbl_AutoBatState", fonte == "Tipo F" ? "NA" : BatteryStateText(RxByte(link, kBatteryState)));

  // A model letter from the separated fields (7.01 and later) wins. A zero letter falls back to
  // frame position 135.
  const uint8_t letter = fieldModelLetter ? fieldModelLetter : RxByte(link, kModelLetter);
  ApplyModelLetter(c, letter);

  // The raw 10 bytes are compared without conversion, so any change of byte sets a new folder and
  // re-arms the firmware check.
  const std::string serial(raw.size() > kSerialNumber ? raw.substr(kSerialNumber, 10) : std::string_view());
  if (serial != z.serialNumber) OnSerialNumberChanged(c, serial);

  // Who is logged in decides the menus, the certificate window and a stored certificate's reload.
  CertificateFollowUp(c);
}

void PellionInformationReply(Console& c) {
  const LinkBuffer& link = *ActiveLink(c);
  // The whole answer is cut: piece 0 is the frame's head with the code, the fields follow.
  const std::string text = FrameText(link, 0, link.rxLength);
  const std::vector<std::string> pieces = SplitFields(text, ';', 40);
  auto piece = [&](size_t i) { return i < pieces.size() ? pieces[i] : std::string(); };
  const WindowId w = WindowId::InfoPellion;
  static constexpr const char* kLabels[] = {
      "lbl_VersionInfoPellion", "lbl_VersionPellion",    "lbl_DateVersionPellion",
      "lbl_LeadBatteryPellion", "lbl_LiionBatteryPellion", "lbl_RedeCaPellion"};
  // Pieces 1 to 6 fill the six labels in order.
  for (size_t i = 0; i < 6; ++i) SetText(c, w, kLabels[i], piece(i + 1));
  SetText(c, w, "lbl_PolarityLeadBatteryPellion",
          piece(7).rfind("pN", 0) == 0 ? "Normal" : "Invertida");
  SetText(c, w, "lbl_CardSdNumberPellion", piece(8));
  SetText(c, w, "lbl_ClientCNPJ", piece(9));
  SetText(c, w, "lbl_MacPellion", piece(10));
  SetText(c, w, "lbl_IpPellion", piece(11));
  const std::string dhcp = piece(13);
  // "Sim" needs piece 12 to start with "IP" and the third character of piece 13 to be 'F'.
  SetText(c, w, "lbl_DhcpPellion",
          piece(12).rfind("IP", 0) == 0 && dhcp.size() > 2 && dhcp[2] == 'F' ? "Sim" : "Não (IP Fixo)");
  SetText(c, w, "lbl_FonteTypePellion", piece(13));
  SetText(c, w, "lbl_FontSerialNumber", piece(14));

  size_t i = 15;
  // A piece "i" followed by '1'–'6' takes the next three pieces. For example, "i2" at 15 fills
  // lbl_I2… from pieces 16–18, and i becomes 19. Other "i" pieces skip just one.
  while (i < pieces.size() && !pieces[i].empty() && pieces[i][0] == 'i') {
    const char n = pieces[i].size() > 1 ? pieces[i][1] : '\0';
    if (n >= '1' && n <= '6') {
      const std::string prefix = std::string("lbl_I") + n;
      SetText(c, w, prefix + "HardwareVersion", piece(i + 1));
      SetText(c, w, prefix + "FirmwareVersion", piece(i + 2));
      SetText(c, w, prefix + "SerialNumber", piece(i + 3));
      i += 4;
    } else {
      ++i;
    }
  }
  ++i;  // the piece that ended the groups is not shown
  const std::string partner = piece(i);
  ZmrRecord& z = c.ZMR;
  // A partner text longer than one character counts as logged in. Both the flag and the command
  // set follow it.
  const bool logged = partner.size() > 1;
  SetText(c, w, "lbl_AutoLoggedPellion", logged ? "Sim" : "Não");
  SetText(c, w, "lbl_AutoNamePellion", partner);
  if (logged) {
    z.RequestFlags |= Request::DeviceLoggedIn;
  } else {
    z.RequestFlags &= ~Request::DeviceLoggedIn;
  }
  if (logged) {
    EnableEditCommands(c);
  } else {
    EnableReadOnlyCommands(c);
  }
  // Piece "N" is shown as locked ("Sim").
  SetText(c, w, "lbl_AutoLockedPellion", piece(i + 1) == "N" ? "Sim" : "Não");
}

}  // namespace zmr
