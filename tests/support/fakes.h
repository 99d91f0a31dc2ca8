// Recording fakes of the console's outbound interfaces, and a console wired to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/console.h"
#include "engine/interfaces.h"
#include "link/console_tick.h"

namespace zmr::test {

// A clock that moves only when the test says so.
class FakeClock final : public Clock {
 public:
  uint64_t now = 1'000'000;
  LocalTime local{2026, 12, 15, 9, 5, 7, 42, 3};
  uint64_t monotonicMs() const override { return now; }
  LocalTime localTime() const override { return local; }
};

class RecordingTransport final : public Transport {
 public:
  bool up = true;
  std::vector<std::string> sent;
  bool isUp() const override { return up; }
  void send(std::span<const uint8_t> bytes) override {
    sent.emplace_back(bytes.begin(), bytes.end());
  }
};

class RecordingLog final : public TrafficLog {
 public:
  std::vector<LogLine> lines;
  int scrolls = 0;
  void appendLine(const LogLine& line) override { lines.push_back(line); }
  void scrollToEnd() override { ++scrolls; }
  // The lines as plain text, one string per line.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const LogLine& line : lines) {
      std::string text;
      for (const LogSegment& s : line) text += s.text;
      out.push_back(text);
    }
    return out;
  }
};

class RecordingWirelessSink final : public WirelessFrameSink {
 public:
  std::vector<std::string> frames;
  void parseTunnelFrame(LinkBuffer& tunnel) override {
    frames.emplace_back(tunnel.rxData.begin(), tunnel.rxData.begin() + tunnel.rxLength);
  }
};

// A console connected over Ethernet in concentrator mode, with every interface recorded.
struct ConsoleFixture {
  FakeClock clock;
  RecordingTransport serial;
  RecordingTransport ethernet;
  RecordingLog log;
  RecordingWirelessSink wireless;
  std::unique_ptr<Console> console = std::make_unique<Console>(clock);
  int machineRuns = 0;

  ConsoleFixture() {
    Console& c = *console;
    c.serialTransport = &serial;
    c.ethernetTransport = &ethernet;
    c.trafficLog = &log;
    c.wirelessFrames = &wireless;
    c.runStateMachine = [this] { ++machineRuns; };
    c.COM_HW.kind = ConnectionKind::Ethernet;
    c.COM_HW.appMode = AppMode::Concentrator;
    c.COM_HW.flags = LinkFlag::LogTraffic;
  }

  // Moves the clock as the 50 ms housekeeping tick would see it.
  void advance(uint64_t ms) {
    clock.now += ms;
    AdvanceTick(*console);
  }
};

}  // namespace zmr::test
