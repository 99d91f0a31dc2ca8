// The engine's working record. Each subsystem adds its parameters here as it arrives.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zmr {

// RequestFlags bits, numbered byte * 8 + bit as the device documentation writes them (byte.bit).
namespace Request {
constexpr uint32_t Bit(int byte, int bit) { return 1u << (byte * 8 + bit); }
inline constexpr uint32_t PollingEnabled = Bit(0, 0);
inline constexpr uint32_t ProgressMessage = Bit(0, 1);  // a progress message is in the footer
inline constexpr uint32_t LoadCertificateBlock = Bit(0, 2);
inline constexpr uint32_t LoadCertificatePassword = Bit(0, 3);
inline constexpr uint32_t DeviceLoggedIn = Bit(0, 4);
inline constexpr uint32_t DeviceLocked = Bit(0, 5);  // the device reports its certificate lock
inline constexpr uint32_t SendPumpConfigurationStart = Bit(0, 6);
inline constexpr uint32_t UnconfigurePumps = Bit(0, 7);
inline constexpr uint32_t Logoff = Bit(1, 1);  // certificate blocks filled with 'U'
inline constexpr uint32_t SetNetworkId = Bit(1, 2);
inline constexpr uint32_t BootStart = Bit(1, 3);
inline constexpr uint32_t BootErase = Bit(1, 4);
inline constexpr uint32_t ReadFile = Bit(1, 5);
inline constexpr uint32_t UserCommand = Bit(1, 6);
inline constexpr uint32_t DisableDhcp = Bit(1, 7);
inline constexpr uint32_t SetServerIp = Bit(2, 1);
inline constexpr uint32_t ReadCloudInfo = Bit(2, 2);
inline constexpr uint32_t ReadCloudServer = Bit(2, 3);
inline constexpr uint32_t ReadRemoteServer = Bit(2, 4);
inline constexpr uint32_t SetServerUrl = Bit(2, 5);
inline constexpr uint32_t SetCloudServer = Bit(2, 6);
inline constexpr uint32_t SetMqttServer = Bit(2, 7);
inline constexpr uint32_t IpSent = Bit(3, 0);           // compare the next information answer's IP
inline constexpr uint32_t DhcpSwitchedOff = Bit(3, 1);  // the DHCP chain goes on after reconnecting
inline constexpr uint32_t ManualSerialPort = Bit(3, 2);
inline constexpr uint32_t Import = Bit(3, 4);
inline constexpr uint32_t MqttWindowReady = Bit(3, 5);
inline constexpr uint32_t SetFuelingPointer = Bit(3, 6);
inline constexpr uint32_t ReadFuelingPointers = Bit(3, 7);
}  // namespace Request

// What a window asks the concentrator to do; the engine frames it and reports the result.
struct UserCommandRecord {
  uint8_t userCommandCode = 0;
  std::array<uint8_t, 200> userCommandPayload{};
  uint8_t userCommandLength = 0;
  uint16_t userCommandNumber1 = 0;
  uint16_t userCommandNumber2 = 0;
  std::string userCommandText1;  // wire bytes (Windows-1252)
  std::string userCommandText2;
  std::string userCommandLabel;  // UTF-8; shown in messages and in the traffic log
};

// The user's certificate on its way into the device, in 16-byte blocks.
struct CertificateBlock {
  int32_t certificateLength = 0;  // 256 once a certificate body is held
  int32_t certificateOffset = 0;
  std::array<uint8_t, 5000> certificateBuffer{};
  std::string certificateHeader;  // the bracketed header, brackets included
  std::string passwordText;       // the text the password load sends
};

// One nozzle of a configuration slot.
struct SlotNozzle {
  uint8_t number = 100;  // 0-99; 100 or more: no nozzle at this position
  uint8_t tank = 0;
  uint8_t fuel = 0;
};

// A configuration slot: channel '1'-'3' x pump letter 'A'-'D' x position '1'-'4'.
// In the device documentation the type is "_ZMR_PUMP_STRUCT_".
struct PumpSlot {
  uint8_t unknown = 0xFF;  // 0xFF until the configuration scan has read the slot
  uint8_t configured = 0;
  uint8_t protocol = 0;
  uint8_t hardware = 0;
  uint8_t amountDecimals = 0;
  uint8_t volumeDecimals = 0;
  uint8_t priceDecimals = 0;
  std::array<SlotNozzle, 4> nozzles{};
  std::string readerCode;
  uint8_t readerMode = 1;
  uint8_t readerTime = 20;
  // What the diagnostics answers last reported for this position.
  uint8_t wireless = 0;
  uint8_t diagnosticsLetter = 0;
  uint8_t identifierMark = 0;
  uint8_t identifierLetter = 0;
  std::string identifierText;
  std::array<uint8_t, 4> mapNozzles{};  // nozzle numbers of the nozzle maps, 0 = none
  int pamPump = 0;
};
inline constexpr int kSlotCount = 48;

// In the device documentation this record is "_ZMR_"; a leading underscore followed by a capital
// is reserved in C++, so the type and its instance drop the underscores.
struct ZmrRecord {
  uint32_t RequestFlags = 0;
  int32_t fuelingReadsThisCycle = 0;
  UserCommandRecord userCommand;
  CertificateBlock certificate;

  // The machine.
  uint8_t state = 0;
  uint8_t ReturnState = 0;
  uint16_t RetryCounter = 0;
  uint32_t AnswerDeadline = 0;
  uint32_t WaitDeadline = 0;
  uint16_t IdleInterval = 0;
  std::string progressMessage;

  std::array<PumpSlot, kSlotCount> pumps{};

  // What the device reported.
  int32_t firmwareVersion = 0;  // major * 100 + minor
  int32_t modelKind = 0;        // 0 this console's model, 2 the other controller model, 1 the H4 board
  std::string modelText;        // "Zel" or "Pel"
  uint8_t modelLetter = 0;
  uint8_t dhcpLetter = 0;
  uint8_t emulatedProtocol = 0;  // 'C', 'D', 'P', 'c'
  int32_t emulationChoice = 0;   // the protocol chosen in the menu: 0 off, 1 Quenvaltor, 2 CBC, 3 CPI
  std::string serialNumber;
  std::string lockCode;
  std::string certificateDate;
  std::string deviceClockText;
  std::string cpiMap;
  int32_t cardReadsThisCycle = 0;
  int32_t scanIndex = 0;
  uint32_t scanDeadline = 0;
  bool firstCalendarSeen = false;
  bool wirelessStartupDone = false;  // the once-per-connection wireless start-up was sent
};

}  // namespace zmr
