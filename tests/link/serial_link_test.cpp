/*
 * Drives a real SerialLink against a pseudo-terminal: the test writes and reads the master side,
 * while the link opens the slave path as its port. The fixture sets the connection kind to Serial
 * and points the console's port list and serial transport at the link. Most tests open the slave
 * at 9600 with openSlave, push bytes from the master, and wait on the Qt event loop for the
 * receive buffer or parser to react. Port kinds and supported baud rates are checked without a
 * port. Open failures are checked through the result and the standard-error diagnostics.
 */
#include "link/serial_link.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "link/frame.h"
#include "support/fakes.h"
#include "support/qt_app.h"

namespace zmr {
namespace {

using test::ConsoleFixture;
using ::testing::HasSubstr;

constexpr int kWaitMs = 10000;  // generous: only a broken link ever waits this long
const std::string kAnswer = ">!00020144\r";

// A pseudo-terminal pair: the test plays the concentrator on the master, the console opens the
// slave as its serial port.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure slave_ stays empty, so ok() is false and SetUp stops the test.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* slave = ::ptsname(master_);
    if (slave) slave_ = slave;
    // The master is made raw so bytes pass through unchanged, and non-blocking so read() returns
    // once nothing is pending instead of waiting.
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() { closeMaster(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& slavePath() const { return slave_; }

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      // Stops on an error or a zero-length write instead of looping forever.
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Everything the console has sent so far.
  std::string read() {
    char chunk[256];
    ssize_t n;
    // Each call appends whatever is pending to received_ and returns the whole history, so a
    // second read() repeats the earlier bytes.
    while ((n = ::read(master_, chunk, sizeof chunk)) > 0)
      received_.append(chunk, static_cast<size_t>(n));
    return received_;
  }

  // Closing the master hangs up the slave, which the hang-up test relies on.
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_;
  std::string received_;
};

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

std::string RxText(const LinkBuffer& link, int from = 0) {
  return std::string(link.rxData.begin() + from, link.rxData.begin() + link.rxLength);
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class SerialLinkTest : public ::testing::Test {
 protected:
  SerialLinkTest() {
    Console& c = *f.console;
    c.COM_HW.kind = ConnectionKind::Serial;
    c.serialPorts = &link;
    c.serialTransport = &link;
  }

  void SetUp() override { ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available"; }

  void openSlave() {
    // Registers the pty path as an extra port so it appears in the link's port list.
    link.addExtraPort(pty.slavePath());
    ASSERT_EQ(link.open(pty.slavePath(), 9600), OpenResult::Ok);
  }

  LinkBuffer& rx() { return f.console->serialLink; }

  QCoreApplication& app = test::QtApp();
  ConsoleFixture f;
  PseudoTerminal pty;
  SerialLink link{*f.console};
};

TEST(SerialPortKind, NamesTheKindOfEveryPort) {
  const struct {
    const char* port;
    const char* kind;
  } cases[] = {
      {"ttyS0", "Ser"},        {"ttyS12", "Ser"},     {"ttyUSB0", "USB"}, {"ttyACM3", "ACM"},
      {"/dev/ttyUSB1", "USB"}, {"/dev/pts/3", "pts"}, {"rfcomm0", "rfc"}, {"COM3", "COM"},
  };
  // The kind comes from the name with or without a /dev prefix: "/dev/ttyUSB1" gives "USB" and
  // "/dev/pts/3" gives "pts".
  for (const auto& c : cases) EXPECT_EQ(SerialPortKind(c.port), c.kind) << c.port;
}

TEST(SerialBaudRates, OnlyTheThirteenRatesAreOffered) {
  for (int baud :
       {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000, 256000}) {
    EXPECT_TRUE(IsSupportedBaudRate(baud)) << baud;
  }
  // Near-miss values such as 9601, 14400 and 230400 are rejected, just like 0 and negative rates.
  for (int baud : {0, -9600, 14400, 230400, 9601}) EXPECT_FALSE(IsSupportedBaudRate(baud)) << baud;
}

TEST_F(SerialLinkTest, PseudoTerminalJoinsThePortListAndOpensAt9600) {
  link.addExtraPort(pty.slavePath());
  link.addExtraPort("/dev/zmr-no-such-port");
  // Extra ports are listed only when their device file exists, so the made-up path is absent and
  // the pty appears exactly once.
  const auto ports = link.enumerate();
  int listed = 0;
  for (const SerialPortInfo& p : ports) {
    EXPECT_NE(p.name, "/dev/zmr-no-such-port");  // only ports whose device file exists
    if (p.name == pty.slavePath()) {
      ++listed;
      EXPECT_EQ(p.kind, "pts");
    }
  }
  EXPECT_EQ(listed, 1);

  EXPECT_EQ(link.open(pty.slavePath(), 9600), OpenResult::Ok);
  EXPECT_TRUE(link.isOpen());
  EXPECT_TRUE(link.isUp());
}

TEST_F(SerialLinkTest, OpenFailsWithOneAndSaysWhyOnStandardError) {
  const struct {
    std::string port;
    int baud;
    const char* diagnostic;
  } cases[] = {
      {"/dev/zmr-no-such-port", 9600, "unable to open comport\n"},
      {pty.slavePath(), 14400, "invalid baudrate\n"},
      {pty.slavePath(), 0, "invalid baudrate\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    // Each case must return Failed, leave the port closed and print its line: an unknown path
    // reports that it cannot open, and an unsupported rate on the pty reports the baudrate.
    const int result = link.open(c.port, c.baud);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, OpenResult::Failed) << c.port << " " << c.baud;
    EXPECT_THAT(diagnostics, HasSubstr(c.diagnostic)) << c.port << " " << c.baud;
    EXPECT_FALSE(link.isOpen()) << c.port << " " << c.baud;
  }
}

TEST_F(SerialLinkTest, PortHeldByAnotherProgramIsBusy) {
  openSlave();
  SerialLink other(*f.console);
  // While link holds the slave, a second SerialLink gets Busy; once link closes, the same open
  // succeeds.
  EXPECT_EQ(other.open(pty.slavePath(), 9600), OpenResult::Busy);
  EXPECT_FALSE(other.isOpen());

  ASSERT_TRUE(link.close());
  EXPECT_EQ(other.open(pty.slavePath(), 9600), OpenResult::Ok);
}

TEST_F(SerialLinkTest, DeviceFileWithoutPermissionIsAFailureWithAHint) {
  // Root bypasses file permissions, so the open would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any device file";
  char path[] = "/tmp/zmr-serial-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ::chmod(path, 0);
  testing::internal::CaptureStderr();
  const int result = link.open(path, 9600);
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  ::unlink(path);
  EXPECT_EQ(result, OpenResult::Failed);
  EXPECT_THAT(diagnostics, HasSubstr("dialout"));
}

TEST_F(SerialLinkTest, AnswerFromTheLineRunsTheParser) {
  openSlave();
  pty.write(kAnswer);
  ASSERT_TRUE(WaitFor([&] { return f.machineRuns == 1; }));
  EXPECT_EQ(RxText(rx()), kAnswer);
  EXPECT_TRUE(rx().status & LinkStatus::AnswerPresent);
}

TEST_F(SerialLinkTest, SentBytesReachTheLine) {
  openSlave();
  link.send(Bytes(">?0000FF"));
  ASSERT_TRUE(WaitFor([&] { return pty.read().size() >= 8; }));
  EXPECT_EQ(pty.read(), ">?0000FF");
}

TEST_F(SerialLinkTest, BytesAreDroppedWhileTheLinkInUseIsNotSerial) {
  openSlave();
  f.console->COM_HW.kind = ConnectionKind::Ethernet;
  QSignalSpy arrived(link.findChild<QSerialPort*>(), &QSerialPort::readyRead);
  pty.write("junk");
  // The link handles readyRead before the spy sees it.
  ASSERT_TRUE(WaitFor([&] { return arrived.count() > 0; }));
  EXPECT_EQ(link.bytesWaiting(), 0);
  EXPECT_EQ(rx().rxLength, 0);

  f.console->COM_HW.kind = ConnectionKind::Serial;
  pty.write(kAnswer);
  ASSERT_TRUE(WaitFor([&] { return f.machineRuns == 1; }));
  EXPECT_EQ(RxText(rx()), kAnswer);
}

TEST_F(SerialLinkTest, BytesWithoutRoomAreTakenOnceTheEngineSends) {
  openSlave();
  f.console->COM_HW.appMode = AppMode::Idle;  // bytes only, no parsing
  rx().rxLength = 4990;
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('A' + i % 26);
  pty.write(hundred);
  // As on Ethernet, 10 of the 100 bytes fit after 4990, and the other 90 wait in the port.
  ASSERT_TRUE(WaitFor([&] { return rx().rxLength == 5000 && link.bytesWaiting() == 90; }));
  EXPECT_EQ(RxText(rx(), 4990), hundred.substr(0, 10));

  // As the engine does: the next command empties the receive side, then goes out.
  ResetReceive(rx());
  link.send(Bytes(">?0000FF"));
  ASSERT_TRUE(WaitFor([&] { return rx().rxLength == 90; }));
  EXPECT_EQ(RxText(rx()), hundred.substr(10));
  EXPECT_EQ(link.bytesWaiting(), 0);
}

TEST_F(SerialLinkTest, DrainDropsWhatTheLineHoldsInReadsOfFifty) {
  openSlave();
  rx().rxLength = 5000;  // no room: what arrives waits in the port
  pty.write(std::string(120, 'x'));
  ASSERT_TRUE(WaitFor([&] { return link.bytesWaiting() == 120; }));
  // The 120 bytes go in reads of at most fifty, 50 + 50 + 20, which makes three reads.
  EXPECT_EQ(link.drain(), 3);
  EXPECT_EQ(link.bytesWaiting(), 0);

  // Bytes the driver holds and the program has not fetched yet (no event loop turn in between)
  // go too.
  pty.write("stale");
  // poll on the port's file descriptor sees bytes the driver holds before Qt reads them; after
  // drain, a zero-timeout poll reports none.
  pollfd line{static_cast<int>(link.findChild<QSerialPort*>()->handle()), POLLIN, 0};
  ASSERT_EQ(::poll(&line, 1, kWaitMs), 1);
  link.drain();
  EXPECT_EQ(::poll(&line, 1, 0), 0);

  // Receiving works again once the buffer has room, which shows the port stayed open through the
  // drain.
  ResetReceive(rx());
  pty.write("B");
  ASSERT_TRUE(WaitFor([&] { return rx().rxLength > 0; }));
  EXPECT_EQ(RxText(rx()), "B");
  EXPECT_TRUE(link.isOpen());
}

TEST_F(SerialLinkTest, LineThatHangsUpClosesThePortAndTheLinkGoesDown) {
  openSlave();
  // serialOpen is set by hand so the test can see the link reset it to 0 when the line hangs up.
  f.console->COM_HW.serialOpen = 1;
  pty.closeMaster();
  ASSERT_TRUE(WaitFor([&] { return !link.isOpen(); }));
  EXPECT_EQ(f.console->COM_HW.serialOpen, 0);
  EXPECT_FALSE(link.isUp());
  // Gone from the list too, so the connection procedure skips it.
  for (const SerialPortInfo& p : link.enumerate()) EXPECT_NE(p.name, pty.slavePath());
}

TEST_F(SerialLinkTest, CloseClosesAndSendingOnAClosedPortDoesNothing) {
  openSlave();
  EXPECT_TRUE(link.close());
  EXPECT_FALSE(link.isOpen());
  EXPECT_FALSE(link.isUp());
  // Sending on a closed port writes nothing, drain then returns 0, and a second close still
  // returns true.
  link.send(Bytes(">?0000FF"));
  EXPECT_EQ(link.drain(), 0);
  EXPECT_TRUE(link.close());
}

}  // namespace
}  // namespace zmr
