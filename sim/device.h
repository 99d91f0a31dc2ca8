// The concentrator as the console sees it: identity, pumps and nozzles, fueling memory, cards,
// clock, certificate login and the answers to every command this simulator knows.
//
// The model is plain data driven by two calls: answer() for a command payload and advance() for
// the passing of time. Time is always passed in (milliseconds of a monotonic clock) and the wall
// clock is a replaceable function, so tests run the model without sleeping.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "rng.h"

namespace zsim {

constexpr int kSlots = 48;          // 3 channels x 4 pump letters x 4 positions
constexpr int kMaxNozzle = 99;
constexpr int kMemorySize = 10000;  // fueling memory positions 0..9999

struct ServerSetting {
  std::array<uint8_t, 4> address{};
  unsigned port = 0;
  char state = '0';
};

// What the information answers report about the device itself.
struct Identity {
  int firmwareMajor = 8;
  int firmwareMinor = 5;
  std::string firmwareDate;  // empty: the date that goes with the version (FirmwareDate)
  std::string bootVersion = "02.01";
  char revision = 'B';
  char model = 'Z';  // 'Z' this console's concentrator, 'P' the other model, else the H4 board
  std::string serial = "0012345678";
  std::string manufactured = "15/06/18";
  std::string lvd = "02/01/24";
  std::array<uint8_t, 6> mac{0x00, 0x1E, 0xC0, 0x12, 0x34, 0x56};
  std::array<uint8_t, 4> ip{192, 168, 1, 100};
  bool dhcp = false;
  char emulation = 'D';  // 'D' Quenvaltor, 'C' CBC, 'P' CPI, 'c' off
  char batteryState = '0';
  std::string batteryVolts = "13,52";
  char mainsState = '2';
  std::string mainsVolts = "220";
  std::string ports;  // empty: "03" on the standard board, "01" on the H4 board
  char flash = 'S';
  char powerSource = 'A';
  std::string icom = "956";  // interface letters of ICOM 1-3
  char powerStatus = '0';
  ServerSetting remote{{192, 168, 1, 200}, 2001, '1'};
  ServerSetting mqtt{{34, 95, 187, 12}, 1883, 'F'};
  std::string serverUrl;  // 0x33 '1' / '2'
  std::string cloudUrl;   // 0x33 '3' / '4'
  // Certificate login: what the device reports once a certificate is accepted.
  std::string certificateDate = "31/12/30";
  std::string certificateId = "00012345";
  std::string partner = "Posto Modelo Ltda";
  bool refuseCertificates = false;
  // The other model's information fields 1-14 (index 0 unused); see PellionInformation.
  std::array<std::string, 15> pellion{};

  int firmware() const { return firmwareMajor * 100 + firmwareMinor; }
};

Identity DefaultIdentity();

// The firmware date a version ships with ("dd/mm/yy").
std::string FirmwareDate(int firmware);

// One configuration slot: the pump at channel (icom) 1-3, letter A-D, address digit 1-4.
struct Pump {
  bool configured = false;
  int protocol = 0;
  int hardware = 1;
  std::string decimals = "233";  // amount, volume, price
  std::array<int, 4> nozzle{};   // nozzle number at positions A-D; 0 = none
  std::array<int, 4> tank{};
  std::array<int, 4> fuel{};
  bool reader = false;
  std::string readerCode = "15";
  int readerMode = 1;
  int readerTime = 20;
};

struct Nozzle {
  int number = 0;
  int slot = 0;
  int position = 0;  // 0-3 = A-D
  char state = 'L';
  std::array<int64_t, 3> price{};  // thousandths, payment levels 0-2
  int64_t volumeTotal = 0;         // hundredths of a litre
  int64_t moneyTotal = 0;          // cents
  bool sensor = false;
  bool wireless = false;
  // The fueling in progress, or the last one while the nozzle shows it finished.
  int64_t mlDone = 0;  // litres x 1000 before the current run
  int rateMlPerS = 0;
  uint64_t runStartMs = 0;
  bool running = false;
  uint64_t saleStartMs = 0;
  std::string card;
  uint64_t nextEventMs = 0;  // the next automatic step
  // Each nozzle draws from its own generator, so what one nozzle does never depends on how the
  // others' steps interleave with the console's polling.
  Rng rng;
};

struct Fueling {
  int nozzle = 0;
  int64_t amount = 0;  // cents
  int64_t volume = 0;  // litres x 1000
  int64_t price = 0;   // thousandths
  std::string decimals = "233";
  int seconds = 0;
  std::tm end{};
  int64_t totalStart = 0;  // hundredths of a litre
  int64_t totalEnd = 0;
  std::string attendant = std::string(16, '0');
  std::string customer = std::string(16, '0');
  std::string odometer = std::string(8, '0');
  int integrity = 0;
};

struct Card {
  std::string code;  // 16 characters
  int nozzle = 0;
  std::tm when{};
};

class Device {
 public:
  explicit Device(uint64_t seed = 1);

  Identity identity;
  // Seconds since the epoch on the host; the device clock is this plus the offset that the
  // calendar set command leaves.
  std::function<std::time_t()> wallClock;

  // The answer payload (echoed code first) to one command payload, or nothing when the device
  // stays silent: a payload that does not start with a hexadecimal code pair.
  std::optional<std::string> answer(std::string_view payload, uint64_t nowMs);

  // Lets time pass: nozzles selling by themselves move on.
  void advance(uint64_t nowMs);

  // Station set-up.
  void clearStation();
  bool addPump(int slot, int protocol, int hardware, std::string_view decimals);
  bool addNozzle(int number, int slot, int position, int tank, int fuel, int64_t price);
  bool removeNozzle(int number);
  bool setReader(int slot, std::string_view code, int mode, int seconds);

  // Operation.
  bool setNozzleState(int number, char state, uint64_t nowMs);
  bool storeFueling(int nozzle, int64_t volumeMl, std::string_view card);
  bool setMemoryStart(int position);
  bool queueCard(std::string_view code, int nozzle);
  void setAutoSell(bool on, uint64_t nowMs);
  bool autoSell() const { return autoSell_; }
  void reseed(uint64_t seed);
  void login();
  void logout();
  void lock(std::string_view code);
  void unlock();

  // Read access, for the control channel and tests.
  const Nozzle* nozzle(int number) const;
  const Pump& pump(int slot) const { return pumps_[static_cast<size_t>(slot)]; }
  int readPointer() const { return readPos_; }
  int writePointer() const { return writePos_; }
  int storedFuelings() const;
  bool loggedIn() const { return loggedIn_; }
  bool locked() const { return locked_; }
  size_t waitingCards() const { return cards_.size(); }
  // The device clock, or what it read that many seconds ago.
  std::tm deviceTime(int64_t secondsAgo = 0) const;

  // The two information answers, as they go on the wire (payload, echo first).
  std::string information() const;
  std::string pellionInformation() const;

 private:
  using Handler = std::string (Device::*)(std::string_view args, uint64_t nowMs);

  std::string status(std::string_view, uint64_t);
  std::string readFueling(std::string_view, uint64_t);
  std::string nozzleData(std::string_view, uint64_t);
  std::string incrementFueling(std::string_view, uint64_t);
  std::string changePrice(std::string_view, uint64_t);
  std::string presetTools(std::string_view, uint64_t);
  std::string setCalendar(std::string_view, uint64_t);
  std::string calendar(std::string_view, uint64_t);
  std::string readCard(std::string_view, uint64_t);
  std::string informationCommand(std::string_view, uint64_t);
  std::string nozzleMode(std::string_view, uint64_t);
  std::string clearConfiguration(std::string_view, uint64_t);
  std::string incrementCards(std::string_view, uint64_t);
  std::string invertNozzles(std::string_view, uint64_t);
  std::string readConfiguration(std::string_view, uint64_t);
  std::string diagnostics(std::string_view, uint64_t);
  std::string deviceSwitch(std::string_view, uint64_t);
  std::string configureSensor(std::string_view, uint64_t);
  std::string unconfigureSensor(std::string_view, uint64_t);
  std::string unconfigureNozzle(std::string_view, uint64_t);
  std::string certificateCommand(std::string_view, uint64_t);
  std::string certificateBlock(std::string_view, uint64_t);
  std::string settings23(std::string_view, uint64_t);
  std::string wirelessDiagnostics(std::string_view, uint64_t);
  std::string view(std::string_view, uint64_t);
  std::string cpiMap(std::string_view, uint64_t);
  std::string preset(std::string_view, uint64_t);
  std::string newPrice(std::string_view, uint64_t);
  std::string servers(std::string_view, uint64_t);
  std::string password(std::string_view, uint64_t);
  std::string pellionCommand(std::string_view, uint64_t);

  static Handler handlerFor(unsigned code);

  Nozzle* find(int number);
  int64_t saleMl(const Nozzle& n, uint64_t nowMs) const;
  int64_t saleCents(const Nozzle& n, uint64_t nowMs) const;
  void startSale(Nozzle& n, uint64_t nowMs);
  void finishSale(Nozzle& n, uint64_t atMs, uint64_t nowMs);
  void schedule(Nozzle& n, uint64_t nowMs);
  void pushFueling(const Fueling& f);
  std::string fuelingRecord(const Fueling& f, bool longForm) const;
  std::string priceField(const Nozzle& n, int level, int width) const;
  bool slotWireless(int slot) const;
  bool slotFailing(int slot) const;
  std::optional<int> slotFromText(std::string_view channelHex, char letter, char digit) const;
  bool certificateAcceptable() const;

  uint64_t seed_;
  std::array<Pump, kSlots> pumps_{};
  std::map<int, Nozzle> nozzles_;
  std::map<int, Fueling> memory_;  // by position
  int readPos_ = 0;
  int writePos_ = 0;
  std::deque<Card> cards_;
  bool autoSell_ = false;
  int64_t clockOffset_ = 0;  // seconds
  uint32_t featureBits_ = 0;
  std::map<int, std::string> multiplyingFactor_;
  // Certificate.
  std::array<uint8_t, 256> certificate_{};
  uint16_t certificateBlocks_ = 0;  // one bit per 16-byte block received
  bool passwordLoaded_ = false;
  bool loggedIn_ = false;
  bool locked_ = false;
  std::string lockCode_ = "00000000";
  std::optional<std::array<uint8_t, 256>> lockCertificate_;
};

}  // namespace zsim
