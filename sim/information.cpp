// The two information answers. Their exact bytes are the fixtures in tests/fixtures/information,
// whose README gives the position of every field; keep the two in step.
#include <algorithm>
#include <cctype>

#include "device.h"
#include "frame.h"
#include "text.h"

namespace zsim {
namespace {

std::string MacText(const std::array<uint8_t, 6>& mac) {
  std::string out;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i) out += ':';
    out += Hex2(mac[i]);
  }
  return out;
}

// Every octet in three digits, so that the address always takes 15 characters and every field
// after it keeps its position.
std::string PaddedIp(const std::array<uint8_t, 4>& ip) {
  return Dec(ip[0], 3) + '.' + Dec(ip[1], 3) + '.' + Dec(ip[2], 3) + '.' + Dec(ip[3], 3);
}

std::string PlainIp(const std::array<uint8_t, 4>& ip) {
  return std::to_string(ip[0]) + '.' + std::to_string(ip[1]) + '.' + std::to_string(ip[2]) + '.' +
         std::to_string(ip[3]);
}

}  // namespace

std::string Device::information() const {
  const Identity& id = identity;
  const int firmware = id.firmware();
  // The fixed part is laid out by frame position (0 is the answer's '>'), blanks between fields.
  std::string f(195, ' ');
  // Copied in place (replace() on short literals trips a false -Wrestrict in optimised builds).
  auto put = [&f](size_t at, std::string_view text) {
    if (at + text.size() > f.size()) f.resize(at + text.size(), ' ');
    std::copy(text.begin(), text.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(6, "12");
  put(9, Fit(id.bootVersion, 5));
  // The major number goes out in hexadecimal, the minor in decimal: 8.05 is "08.05".
  put(16, Hex2(static_cast<unsigned>(id.firmwareMajor)) + '.' + Dec(id.firmwareMinor, 2));
  put(22, Fit(id.firmwareDate.empty() ? FirmwareDate(firmware) : id.firmwareDate, 8));
  put(31, std::string(1, id.batteryState));
  put(33, Fit(id.batteryVolts, 5));
  put(39, std::string(1, id.mainsState));
  put(42, Fit(id.mainsVolts, 3));
  put(46, Fit(id.serial, 10));
  put(57, Fit(id.manufactured, 8));
  put(66, Fit(id.lvd, 8));
  put(75, MacText(id.mac));
  put(93, PaddedIp(id.ip));
  put(108, ";");
  put(109, loggedIn_ ? Fit(id.certificateDate, 8) : "00/00/00");
  put(118, id.dhcp ? "D" : "E");
  put(120, std::string(1, id.emulation));
  put(122, locked_ ? "T" : "F");
  put(124, Fit(lockCode_, 8, '0'));
  put(135, std::string(1, id.model));
  const bool standardBoard = id.model == 'Z' || id.model == 'P';
  put(190, Fit(id.ports.empty() ? (standardBoard ? "03" : "01") : id.ports, 2, '0'));
  put(193, std::string(1, id.revision));
  put(194, std::string(1, id.flash));
  std::string payload = f.substr(6);

  if (firmware >= 604) {
    payload += ';';
    payload += static_cast<char>(std::toupper(static_cast<unsigned char>(id.powerSource)));
    payload += Fit(id.icom, 3, '0');
    if (firmware >= 701) payload += id.model;
    if (firmware >= 800) payload += id.powerStatus;
    if (firmware >= 802) {
      payload += (featureBits_ >> 6) & 1 ? '1' : '0';  // price selection by identifier
      payload += (featureBits_ >> 8) & 1 ? '1' : '0';  // meter reconciliation
    }
  }
  if (firmware >= 803) {
    auto server = [](const ServerSetting& s) {
      return PaddedIp(s.address) + ';' + Dec(s.port, 5) + ';' + s.state;
    };
    payload += ';' + server(id.remote) + ";0;" + server(id.mqtt);
  }
  return payload;
}

std::string Device::pellionInformation() const {
  const Identity& id = identity;
  // ';'-separated fields; the answer starts and ends with ';' so that no field touches the frame
  // header or the checksum. Fields are never empty: the console skips empty fields.
  std::array<std::string, 15> fields = id.pellion;
  if (fields[10].empty()) fields[10] = MacText(id.mac);
  if (fields[11].empty()) fields[11] = PlainIp(id.ip);
  if (fields[12].empty()) fields[12] = id.dhcp ? "IPDHCP" : "IPFIXO";
  std::string payload = "36";
  for (size_t i = 1; i < fields.size(); ++i) payload += ';' + (fields[i].empty() ? "-" : fields[i]);
  // Interface boards ICOM 1-3: marker, hardware version, firmware version, serial number.
  for (int i = 1; i <= 3; ++i) {
    payload += ";i" + std::to_string(i) + ";HW 1.0;FW 2.0" + std::to_string(i) + ";I100010" +
               std::to_string(i);
  }
  payload += ";CERT;";
  payload += loggedIn_ && !id.partner.empty() ? id.partner : "-";
  payload += locked_ ? ";N;" : ";L;";
  return payload;
}

}  // namespace zsim
