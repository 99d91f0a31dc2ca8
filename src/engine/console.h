// The console: every record of the program as one object, with the outbound interfaces it talks
// through. The app creates one; tests create a fresh one per test with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/console_model.h"
#include "engine/interfaces.h"
#include "engine/zmr_record.h"
#include "link/link_devices.h"
#include "link/link_records.h"

namespace zmr {

struct ConsoleSettings {
  char decimalSeparator = ',';  // the console's users read amounts with a decimal comma
};

// ConsoleState.uiFlags bits.
namespace UiFlag {
inline constexpr uint8_t FooterTimed = 0x02;
inline constexpr uint8_t InversionSelecting = 0x04;
inline constexpr uint8_t LoggedOffByUser = 0x08;
inline constexpr uint8_t FirmwareCheckArmed = 0x20;
}  // namespace UiFlag

namespace Access {
inline constexpr int32_t None = 0;
inline constexpr int32_t ReadOnly = 1;
inline constexpr int32_t Edit = 2;
}  // namespace Access

struct ConsoleState {
  uint8_t uiFlags = 0;
  uint8_t updateFlags = 0;
  int32_t AccessMode = Access::None;
  uint32_t footerDeadline = 0;
  uint32_t firmwareCheckDeadline = 0;
  std::string selectedNozzle;
  std::string selectedElement;
  std::string deviceFolder;  // the logs folder of the connected device
  bool firmwareWarningGiven = false;  // the firmware warning is given once per run
  std::string storedCertificatePath;  // the certificate file the last search found
  int housekeepingTicks = 0;
};

// What the windows tell the engine: boxes, fields and sliders it consults.
struct UiInputs {
  int idleIntervalSlider = 901;  // the terminal's command interval, 10-5000 ms
  bool readFuelings = false;     // the fuelings window's "Ler Abastecimentos"
  bool identifiersShown = false;
  bool ignoreKvl = false;        // the terminal's "Ignorar KVL"
  bool manualSerialPort = false;
  int selectedSerialPort = 0;
};

// The connection procedure's own data.
struct ConnectProcedure {
  uint32_t connectDeadline = 0;
  std::string connectingDots = ".";
  int waitCount = 0;
  uint32_t pauseUntil = 0;  // the procedure's pauses, checked on later ticks
  bool pausing = false;
  bool ipTyped = false;
};

// The wireless-server engine as the concentrator machine sees it.
class WirelessServerTurn {
 public:
  virtual ~WirelessServerTurn() = default;
  virtual void prepare() = 0;
  // One step; 2 means still busy.
  virtual int step() = 0;
};

class Console {
 public:
  explicit Console(Clock& clock);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Records.
  ComHw COM_HW;
  LinkBuffer serialLink;
  LinkBuffer ethernetLink;
  LinkBuffer tunnelLink;
  ZmrRecord ZMR;
  ConsoleState consoleState;
  ConnectProcedure connect;
  UiInputs ui;
  ConsoleModel model;
  ConsoleSettings settings;

  uint32_t framesSent = 0;  // frames handed to a link, counted by SendBuffer
  // The traffic log shows the frame's characters from this position up to the checksum as '*':
  // a certificate or its password is a personal credential. 0: nothing is masked.
  int32_t maskTxLogFrom = 0;

  // ConsoleTick: milliseconds since start, advanced only by AdvanceTick.
  uint32_t tick = 0;
  uint64_t lastClockReading = 0;

  // Outbound interfaces. Unset ones are no-ops: a console without a log logs nothing.
  Clock& clock;
  Transport* serialTransport = nullptr;
  Transport* ethernetTransport = nullptr;
  SerialPorts* serialPorts = nullptr;
  EthernetSocket* ethernetSocket = nullptr;
  TrafficLog* trafficLog = nullptr;
  WirelessFrameSink* wirelessFrames = nullptr;
  WirelessServerTurn* wirelessServer = nullptr;
  UiShell* uiShell = nullptr;
  TimerControl* timers = nullptr;
  Folders* folders = nullptr;
  // Runs one step of the concentrator state machine; the answer parser calls it per answer.
  std::function<void()> runStateMachine;
  // Announces a change of the model for the windows to redraw.
  std::function<void(ModelSection, int)> modelChanged;
};

}  // namespace zmr
