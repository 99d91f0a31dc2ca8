// The link record COM_HW and the per-link buffers: which link is in use, in which protocol, and the
// fixed buffers in which a command is assembled and its answer accumulates.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zmr {

inline constexpr int kLinkBufferSize = 5000;

// COM_HW.flags bits.
namespace LinkFlag {
inline constexpr uint8_t LogTraffic = 0x02;      // traffic is copied into the terminal
inline constexpr uint8_t DebugView = 0x04;       // background polling traffic is logged too
inline constexpr uint8_t QuietPoll = 0x08;       // the exchange in progress is background polling
inline constexpr uint8_t DropNextAnswer = 0x10;  // no TX line; the next complete answer is swallowed
inline constexpr uint8_t FromDiscovery = 0x20;   // the Ethernet target came from the discovery list
}  // namespace LinkFlag

// COM_HW.kind
namespace ConnectionKind {
inline constexpr int32_t None = 0;
inline constexpr int32_t Serial = 1;
inline constexpr int32_t Ethernet = 2;
}  // namespace ConnectionKind

// COM_HW.appMode: the envelope of transmitted commands and the engine the main tick drives.
namespace AppMode {
inline constexpr int32_t Idle = 0;          // nothing is framed
inline constexpr int32_t Concentrator = 2;  // ">?" + length + body + checksum
inline constexpr int32_t Envelope = 5;      // "(&" + body + checksum + ")", one command at a time
}  // namespace AppMode

struct ComHw {
  uint8_t flags = 0;
  uint8_t flagsSaved = 0;
  int32_t connectStep = 0;
  int32_t portIndex = 0;
  int32_t portCount = 0;
  std::vector<std::string> portNames;
  std::vector<std::string> portKinds;
  int32_t kind = ConnectionKind::None;
  int32_t appMode = AppMode::Idle;
  int32_t tcpPort = 0;
  int32_t tries = 0;
  std::string hostIp;
  std::string lastHostIp;
  // Identity of the concentrator picked in the discovery list. The first text has no column in
  // that list and stays empty.
  std::string reservedText;
  std::string macAddress;
  std::string netbiosName;
  std::string serialNumber;
  std::string serialPortName;  // "ttyUSB0", "/dev/pts/3", "COM3": a port is known by its name
  int32_t serialPortNumber = 0;
  int32_t serialBaud = 0;
  uint8_t serialOpen = 0;
};

// LinkBuffer.status bits.
namespace LinkStatus {
inline constexpr uint8_t SocketError = 0x01;    // Ethernet: the socket reported an error
inline constexpr uint8_t AnswerPresent = 0x02;  // a complete, checked answer is present
inline constexpr uint8_t TunnelAck = 0x04;      // tunnelLink: acknowledgement received
inline constexpr uint8_t TunnelNak = 0x08;      // tunnelLink: negative acknowledgement received
}  // namespace LinkStatus

// The answer parser's running record.
struct RxAnswer {
  uint8_t check = 0;    // running check byte
  uint16_t length = 0;  // announced number of payload characters
  uint16_t count = 0;   // payload characters seen
};

struct LinkBuffer {
  uint8_t status = 0;
  int32_t bodyStart = 0;
  int32_t txLength = 0;
  uint8_t txChecksum = 0;
  std::array<uint8_t, kLinkBufferSize> txData{};
  int32_t rxParseState = 0;
  uint32_t rxParseDeadline = 0;
  int32_t rxLength = 0;
  int32_t rxReadIndex = 0;
  int32_t frameStart = 0;
  RxAnswer rxAnswer;
  std::array<uint8_t, kLinkBufferSize> rxData{};
  int32_t decodedCount = 0;
  std::array<uint8_t, kLinkBufferSize> decodedData{};
  // Hexadecimal characters kept between bytes: the four length digits, then the pending high
  // digit of a data pair or the first checksum digit.
  std::array<uint8_t, 5> hexPair{};
};

}  // namespace zmr
