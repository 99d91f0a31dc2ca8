// The outbound interfaces through which the engine reaches the world: the clock, the physical link,
// the traffic log and the wireless-server engine. The app implements them with Qt; tests with fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zmr {

struct LocalTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 1;  // 1 = Sunday .. 7 = Saturday, as the device counts
};

// Time source. monotonicMs never goes back; it feeds ConsoleTick. localTime is for stamps only.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t monotonicMs() const = 0;
  virtual LocalTime localTime() const = 0;
};

// One physical link to the concentrator (serial port or TCP socket).
class Transport {
 public:
  virtual ~Transport() = default;
  virtual bool isUp() const = 0;
  // Hands the bytes to the line in one piece. The TCP link first drops input that arrived
  // unasked, so that the next answer read is the answer to this command.
  virtual void send(std::span<const uint8_t> bytes) = 0;
};

enum class LogColour { Black, Red, Green, Blue };

struct LogSegment {
  std::string text;  // UTF-8
  LogColour colour = LogColour::Black;
  bool bold = false;
  bool underline = false;
};
using LogLine = std::vector<LogSegment>;

// The terminal's traffic log. An empty line is an empty segment list.
class TrafficLog {
 public:
  virtual ~TrafficLog() = default;
  virtual void appendLine(const LogLine& line) = 0;
  // Keeps the newest line in view; a log that is not shown ignores it.
  virtual void scrollToEnd() = 0;
  virtual int lineCount() const { return 0; }
  virtual void clear() {}
};

struct LinkBuffer;

// Consumer of wireless-server frames that the concentrator relays: the frame sits in tunnelLink's
// receive side as STX, the frame bytes, ETX.
class WirelessFrameSink {
 public:
  virtual ~WirelessFrameSink() = default;
  virtual void parseTunnelFrame(LinkBuffer& tunnel) = 0;
};

enum class WindowId : uint8_t;

// Window management that is not state: showing and hiding windows, a Yes/No question, and the one
// error after which the program cannot go on.
class UiShell {
 public:
  virtual ~UiShell() = default;
  virtual void showWindow(WindowId id, bool visible) = 0;
  virtual bool isWindowVisible(WindowId id) const = 0;
  virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
  // Shows the text in a plain modal box and ends the program once the user acknowledges it.
  virtual void fatalError(const std::string& text) = 0;
};

enum class TimerId : uint8_t {
  StateMachine,  // Tmr_SM: one engine step per tick
  Housekeeping,  // Tmr_RTC: 50 ms
  UartFind,      // the connection window's port-list refresh
};

class TimerControl {
 public:
  virtual ~TimerControl() = default;
  virtual void setInterval(TimerId id, int ms) = 0;
  virtual int interval(TimerId id) const = 0;
  virtual void start(TimerId id) = 0;
  virtual void stop(TimerId id) = 0;
  virtual bool isActive(TimerId id) const = 0;
};

// Folders of the user's desktop environment that the certificate search looks in.
enum class KnownFolder : uint8_t {
  Documents,
  Profile,
  SharedDocuments,
  Desktop,
  DesktopDirectory,
  Internet,
  InternetCache,
};

// The console's folders on this computer. Every folder text ends with a separator.
class Folders {
 public:
  virtual ~Folders() = default;
  virtual std::string programFolder() const { return {}; }
  virtual std::string dataFolder() const { return {}; }
  virtual std::string logsFolder() const = 0;
  virtual std::string libraryFolder() const { return {}; }
  virtual std::string userFolder() const { return {}; }
  // Empty when this computer has no such folder.
  virtual std::string knownFolder(KnownFolder) const { return {}; }
  // Creates the folder (and its parents) when missing; false when it cannot be made.
  virtual bool makeFolder(const std::string& path) = 0;
};

}  // namespace zmr
