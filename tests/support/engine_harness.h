// A console on a virtual clock: fake timers fire Tmr_RTC and Tmr_SM in order, a scripted device
// answers over a fake link after a delay, and every outbound interface records what it was asked.
// Whole polling cycles with time-outs run in microseconds.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/answer_parser.h"
#include "engine/console.h"
#include "engine/housekeeping.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "link/connect_procedure.h"
#include "link/console_tick.h"
#include "link/frame.h"
#include "support/answer.h"
#include "support/fakes.h"

namespace zmr::test {

class FakeTimers final : public TimerControl {
 public:
  struct Timer {
    int interval = 0;
    bool active = false;
  };
  std::map<TimerId, Timer> timers{{TimerId::StateMachine, {100, true}},
                                  {TimerId::Housekeeping, {50, true}},
                                  {TimerId::UartFind, {500, false}}};
  std::vector<int> engineIntervals;  // every interval the engine timer was given
  void setInterval(TimerId id, int ms) override {
    timers[id].interval = ms;
    if (id == TimerId::StateMachine) engineIntervals.push_back(ms);
  }
  int interval(TimerId id) const override { return timers.at(id).interval; }
  void start(TimerId id) override { timers[id].active = true; }
  void stop(TimerId id) override { timers[id].active = false; }
  bool isActive(TimerId id) const override { return timers.at(id).active; }
};

class FakeUiShell final : public UiShell {
 public:
  std::map<WindowId, bool> visible;
  std::vector<std::string> fatal;
  void showWindow(WindowId id, bool v) override { visible[id] = v; }
  bool isWindowVisible(WindowId id) const override {
    auto it = visible.find(id);
    return it != visible.end() && it->second;
  }
  bool askYesNo(const std::string&, const std::string&) override { return true; }
  void fatalError(const std::string& text) override { fatal.push_back(text); }
};

class FakeFolders final : public Folders {
 public:
  std::vector<std::string> made;
  std::string logsFolder() const override { return "/logs/"; }
  bool makeFolder(const std::string& path) override {
    made.push_back(path);
    return true;
  }
};

// The device's side: gets each command payload, returns the answer payload (or nothing: silence).
using Responder = std::function<std::optional<std::string>(const std::string& payload)>;

struct SentFrame {
  uint32_t at;  // ConsoleTick when it was sent
  uint64_t clock;
  std::string frame;
  std::string payload;
};

// Both links in one: a TCP socket that connects after a delay (or never), and a serial port list.
class FakeLinks final : public EthernetSocket {
 public:
  explicit FakeLinks(Console& c, FakeClock& clock) : c_(c), clock_(clock) {
    ethernet.owner = this;
    serial.owner = this;
  }

  // Ethernet.
  bool acceptConnections = true;
  int connectDelayMs = 5;
  bool active = false;
  bool connected = false;
  int opens = 0;
  std::optional<uint64_t> connectAt;
  void open(const std::string&, int port) override {
    ++opens;
    active = true;
    port_ = port;
    OnSocketConnecting(c_);
    if (acceptConnections) connectAt = clock_.now + static_cast<uint64_t>(connectDelayMs);
  }
  bool isActive() const override { return active; }
  bool isConnected() const override { return connected; }
  void deactivate() override {
    const bool was = connected;
    active = connected = false;
    connectAt.reset();
    if (was) OnSocketDisconnected(c_);
  }
  void recreate() override { deactivate(); }

  // Serial.
  struct Ports final : public SerialPorts {
    std::vector<SerialPortInfo> ports{{"ttyS0", "Ser"}, {"ttyUSB0", "USB"}};
    std::map<std::string, int> openResult;  // default 0
    bool open_ = false;
    std::string opened;
    std::vector<SerialPortInfo> enumerate() override { return ports; }
    int open(const std::string& name, int) override {
      const auto it = openResult.find(name);
      const int result = it == openResult.end() ? OpenResult::Ok : it->second;
      if (result == OpenResult::Ok) {
        open_ = true;
        opened = name;
      }
      return result;
    }
    bool isOpen() const override { return open_; }
    int drain() override { return 0; }
    bool close() override {
      open_ = false;
      return true;
    }
  };
  Ports serialPorts;

  // The device.
  Responder device;
  int answerDelayMs = 5;
  std::vector<SentFrame> sent;
  std::deque<std::pair<uint64_t, std::string>> pending;

  struct Wire final : public Transport {
    FakeLinks* owner = nullptr;
    bool serialSide = false;
    bool isUp() const override {
      return serialSide ? owner->serialPorts.open_ : owner->connected;
    }
    void send(std::span<const uint8_t> bytes) override { owner->onSend(std::string(bytes.begin(), bytes.end())); }
  };
  Wire ethernet;
  Wire serial;

  // One millisecond of the world: connections complete, answers arrive.
  void step() {
    if (connectAt && clock_.now >= *connectAt) {
      connectAt.reset();
      connected = true;
      OnSocketConnected(c_, port_);
    }
    while (!pending.empty() && pending.front().first <= clock_.now) {
      const std::string bytes = pending.front().second;
      pending.pop_front();
      LinkBuffer& link = c_.COM_HW.kind == ConnectionKind::Serial ? c_.serialLink : c_.ethernetLink;
      ReceiveBytes(c_, link, reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<int>(bytes.size()));
    }
  }

  std::vector<std::string> payloads() const {
    std::vector<std::string> out;
    for (const SentFrame& f : sent) out.push_back(f.payload);
    return out;
  }

 private:
  void onSend(const std::string& frame) {
    const std::string payload = CommandPayload(frame);
    sent.push_back({ConsoleTick(c_), clock_.now, frame, payload});
    if (!device) return;
    if (const auto answer = device(payload)) {
      pending.emplace_back(clock_.now + static_cast<uint64_t>(answerDelayMs), Answer(*answer));
    }
  }
  Console& c_;
  FakeClock& clock_;
  int port_ = 0;
};

struct EngineHarness {
  FakeClock clock;
  std::unique_ptr<Console> owned = std::make_unique<Console>(clock);
  Console& c = *owned;
  FakeTimers timers;
  FakeUiShell shell;
  FakeFolders folders;
  RecordingLog log;
  FakeLinks links{c, clock};
  uint64_t nextEngineTick = 0;
  uint64_t nextHousekeeping = 0;
  int engineInterval = 100;

  EngineHarness() {
    c.timers = &timers;
    c.uiShell = &shell;
    c.folders = &folders;
    c.trafficLog = &log;
    c.ethernetSocket = &links;
    c.ethernetTransport = &links.ethernet;
    c.serialPorts = &links.serialPorts;
    links.serial.serialSide = true;
    c.serialTransport = &links.serial;
    c.runStateMachine = [this] { RunConcentratorMachine(c); };
    ResetEngine(c);
    c.consoleState.AccessMode = Access::Edit;  // as the main window starts
    nextEngineTick = clock.now + static_cast<uint64_t>(timers.interval(TimerId::StateMachine));
    nextHousekeeping = clock.now + 50;
  }

  // Runs the world for ms milliseconds, one millisecond at a time.
  void run(uint64_t ms) {
    for (uint64_t i = 0; i < ms; ++i) {
      ++clock.now;
      if (clock.now >= nextHousekeeping) {
        nextHousekeeping = clock.now + 50;
        HousekeepingTick(c);
      }
      links.step();
      // A new interval restarts the timer, as QTimer::setInterval does.
      if (timers.interval(TimerId::StateMachine) != engineInterval) {
        engineInterval = timers.interval(TimerId::StateMachine);
        nextEngineTick = clock.now + static_cast<uint64_t>(engineInterval);
      }
      if (timers.isActive(TimerId::StateMachine) && clock.now >= nextEngineTick) {
        nextEngineTick = clock.now + static_cast<uint64_t>(timers.interval(TimerId::StateMachine));
        EngineTick(c);
      } else if (!timers.isActive(TimerId::StateMachine)) {
        nextEngineTick = clock.now + 1;
      }
    }
  }

  // Runs until the predicate holds or the limit passes; true when it held.
  bool runUntil(const std::function<bool()>& done, uint64_t limitMs) {
    for (uint64_t i = 0; i < limitMs; ++i) {
      if (done()) return true;
      run(1);
    }
    return done();
  }

  std::string footer() const { return c.model.footer.message; }
};

// A console connected over Ethernet, fed answers directly in a reply state.
struct ConnectedHarness : EngineHarness {
  ConnectedHarness() {
    c.COM_HW.kind = ConnectionKind::Ethernet;
    c.COM_HW.appMode = AppMode::Concentrator;
    links.connected = true;
  }
  // The answer frame arrives while the machine waits in `replyState`.
  void feedFrame(uint8_t replyState, const std::string& frame) {
    c.ZMR.state = replyState;
    c.ZMR.AnswerDeadline = ConsoleTick(c) + 500;
    ResetReceive(c);
    ReceiveBytes(c, c.ethernetLink, reinterpret_cast<const unsigned char*>(frame.data()),
                 static_cast<int>(frame.size()));
  }
  void feed(uint8_t replyState, const std::string& payload) { feedFrame(replyState, Answer(payload)); }
};

}  // namespace zmr::test
