/*
 * Checks the frame builder, which writes commands into the active link's transmit buffer and hands
 * them to that link's transport. ConsoleFixture supplies fakes that record what was sent and
 * logged. A command runs BeginFrame, then Put calls that append text, decimals, hex and raw bytes
 * while keeping a running checksum, then EndFrameAndSend. EndFrameAndSend wraps the body according
 * to the application mode and sends only if the link is up. The file also covers how the buffer
 * size limits writes, which link the connection kind selects, the traffic log written on send, the
 * console tick, and the deadlines that abandon half-received answers.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "link/console_tick.h"
#include "support/fakes.h"

namespace zmr {
namespace {

using test::ConsoleFixture;

std::string TxText(const LinkBuffer& link) {
  // Returns the transmit buffer's contents up to txLength, for tests that check what was written
  // without sending it.
  return std::string(link.txData.begin(), link.txData.begin() + link.txLength);
}

struct FrameCase {
  std::string body;
  std::string frame;
};

class CommandFrameTest : public ::testing::TestWithParam<FrameCase> {};

// In the default mode a frame is ">?", a four-digit hex body length, the body, then two checksum
// characters; for the body "01" the length field is "0002" and the whole frame is ">?00020162".
TEST_P(CommandFrameTest, BodyIsFramedWithLengthAndChecksum) {
  ConsoleFixture f;
  BeginFrame(*f.console);
  PutText(*f.console, GetParam().body);
  EndFrameAndSend(*f.console);
  ASSERT_EQ(f.ethernet.sent.size(), 1u);
  EXPECT_EQ(f.ethernet.sent[0], GetParam().frame);
}

// An empty body still gets a "0000" length field and a checksum.
INSTANTIATE_TEST_SUITE_P(WorkedFrames, CommandFrameTest,
                         ::testing::Values(FrameCase{"01", ">?00020162"},
                                           FrameCase{"12", ">?00021264"},
                                           FrameCase{"0B", ">?00020B73"},
                                           FrameCase{"1B5A", ">?00041B5AEC"},
                                           FrameCase{"", ">?0000FF"}));

TEST(Frame, EnvelopeModeWrapsBodyInParenthesesWithChecksumOfAmpersandAndBody) {
  ConsoleFixture f;
  f.console->COM_HW.appMode = AppMode::Envelope;
  BeginFrame(*f.console);
  PutText(*f.console, "AB");
  EndFrameAndSend(*f.console);
  // '&' + 'A' + 'B' = 0x26 + 0x41 + 0x42 = 0xA9
  ASSERT_EQ(f.ethernet.sent.size(), 1u);
  EXPECT_EQ(f.ethernet.sent[0], "(&ABA9)");
}

TEST(Frame, IdleModeSendsTheBufferUnframed) {
  ConsoleFixture f;
  f.console->COM_HW.appMode = AppMode::Idle;
  ResetTransmit(*f.console);
  BeginFrame(*f.console);
  PutText(*f.console, "raw");
  EndFrameAndSend(*f.console);
  ASSERT_EQ(f.ethernet.sent.size(), 1u);
  // In Idle mode the buffer goes out exactly as written, with no prefix, length or checksum.
  EXPECT_EQ(f.ethernet.sent[0], "raw");
}

TEST(Frame, BeginFrameEmptiesTheReceiveSide) {
  ConsoleFixture f;
  LinkBuffer& link = f.console->ethernetLink;
  link.rxLength = 30;
  link.rxReadIndex = 12;
  link.decodedCount = 4;
  link.status = LinkStatus::SocketError | LinkStatus::AnswerPresent | LinkStatus::TunnelAck |
                LinkStatus::TunnelNak;
  BeginFrame(*f.console);
  EXPECT_EQ(link.rxLength, 0);
  EXPECT_EQ(link.rxReadIndex, 0);
  EXPECT_EQ(link.decodedCount, 0);
  // Only the parser's bits are cleared; SocketError belongs to the socket and survives the reset.
  EXPECT_EQ(link.status, LinkStatus::SocketError);  // the socket's own bit is not the parser's
}

TEST(Frame, WirelessServerCommandsClearTheTunnelAnswerBit) {
  // Bodies starting "1B5F" or "235C" clear AnswerPresent on tunnelLink, while "1B5E" and "12"
  // leave it set; each case uses a fresh fixture.
  for (const auto& [body, cleared] : {std::pair{"1B5F00", true}, std::pair{"235C10", true},
                                      std::pair{"1B5E00", false}, std::pair{"12", false}}) {
    ConsoleFixture f;
    f.console->tunnelLink.status = LinkStatus::AnswerPresent;
    BeginFrame(*f.console);
    PutText(*f.console, body);
    EndFrameAndSend(*f.console);
    EXPECT_EQ((f.console->tunnelLink.status & LinkStatus::AnswerPresent) == 0, cleared) << body;
  }
}

struct DecimalCase {
  uint16_t value;
  uint8_t width;
  std::string text;
};

TEST(Frame, PutDecimalPadsToTheWidthCappedAtFive) {
  // Width pads with leading zeros but is capped at five, so 5 with width 9 gives "00005". A value
  // wider than its width keeps every digit, as 12345 with width 3 does, and width 0 still writes
  // "0".
  for (const DecimalCase& d : {DecimalCase{7, 3, "007"}, DecimalCase{12345, 3, "12345"},
                               DecimalCase{5, 9, "00005"}, DecimalCase{0, 0, "0"},
                               DecimalCase{65535, 5, "65535"}, DecimalCase{42, 2, "42"}}) {
    ConsoleFixture f;
    f.console->COM_HW.appMode = AppMode::Idle;
    PutDecimal(*f.console, d.value, d.width);
    EXPECT_EQ(TxText(f.console->ethernetLink), d.text) << d.value << "/" << int(d.width);
  }
}

TEST(Frame, PutHexByteWritesUpperCaseNibbles) {
  ConsoleFixture f;
  f.console->COM_HW.appMode = AppMode::Idle;
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x5c};
  PutHexBytes(*f.console, bytes, sizeof bytes);
  EXPECT_EQ(TxText(f.console->ethernetLink), "0AFF005C");
  // txChecksum is the byte sum of the hex characters written, cut to eight bits by the cast.
  EXPECT_EQ(f.console->ethernetLink.txChecksum,
            static_cast<uint8_t>('0' + 'A' + 'F' + 'F' + '0' + '0' + '5' + 'C'));
}

TEST(Frame, RoomLimitsAtTheEndOfTheBuffer) {
  ConsoleFixture f;
  Console& c = *f.console;
  LinkBuffer& link = c.ethernetLink;
  link.txLength = kLinkBufferSize - 1;
  EXPECT_EQ(TxRoom(c), 1);
  // PutHexByte writes both of its characters or none of them, so a single free slot takes nothing.
  PutHexByte(c, 0xAB);
  EXPECT_EQ(link.txLength, kLinkBufferSize - 1);  // two characters do not fit
  // PutDecimal likewise writes nothing when its digits do not fit, while a single PutByte still
  // takes the last slot.
  PutDecimal(c, 12, 2);
  EXPECT_EQ(link.txLength, kLinkBufferSize - 1);
  PutByte(c, 'x');
  EXPECT_EQ(link.txLength, kLinkBufferSize);
  EXPECT_EQ(link.txData[kLinkBufferSize - 1], 'x');
  // Once the buffer is full, every further Put call leaves txLength at kLinkBufferSize.
  PutByte(c, 'y');
  PutText(c, "more");
  const uint8_t raw[] = {1, 2};
  PutBytes(c, raw, 2);
  EXPECT_EQ(link.txLength, kLinkBufferSize);
  EXPECT_EQ(TxRoom(c), 0);
}

TEST(Frame, OversizedCommandIsCutAtTheBufferSize) {
  ConsoleFixture f;
  Console& c = *f.console;
  BeginFrame(c);
  PutText(c, std::string(6000, 'A'));
  EndFrameAndSend(c);
  ASSERT_EQ(f.ethernet.sent.size(), 1u);
  EXPECT_EQ(f.ethernet.sent[0].size(), static_cast<size_t>(kLinkBufferSize));
  // The 6000 characters are cut so the whole frame is kLinkBufferSize long. The six header
  // characters leave 4994 for the body, which the length field writes as hex 1382 (4096 + 898),
  // and no room is left for the checksum.
  EXPECT_EQ(f.ethernet.sent[0].substr(0, 6), ">?1382");  // 4994 body bytes, checksum lost
}

TEST(Frame, PutTextStopsAtNul) {
  ConsoleFixture f;
  f.console->COM_HW.appMode = AppMode::Idle;
  // The view holds five characters with a NUL in the middle; PutText stops there, so "cd" is never
  // written.
  PutText(*f.console, std::string_view("ab\0cd", 5));
  EXPECT_EQ(TxText(f.console->ethernetLink), "ab");
}

TEST(Frame, NothingHappensWithoutAnActiveLink) {
  ConsoleFixture f;
  Console& c = *f.console;
  c.COM_HW.kind = ConnectionKind::None;
  // With ConnectionKind::None there is no link, so TxRoom is 0 and the frame calls below write and
  // send nothing on either fake.
  EXPECT_EQ(ActiveLink(c), nullptr);
  EXPECT_FALSE(IsLinkUp(c));
  EXPECT_EQ(TxRoom(c), 0);
  BeginFrame(c);
  PutText(c, "01");
  EndFrameAndSend(c);
  EXPECT_TRUE(f.ethernet.sent.empty());
  EXPECT_TRUE(f.serial.sent.empty());
}

TEST(Frame, ActiveLinkFollowsTheConnectionKind) {
  ConsoleFixture f;
  Console& c = *f.console;
  c.COM_HW.kind = ConnectionKind::Serial;
  EXPECT_EQ(ActiveLink(c), &c.serialLink);
  EXPECT_FALSE(IsLinkUp(c));  // the port is not open yet
  // For serial, IsLinkUp follows COM_HW.serialOpen; for Ethernet it follows the transport, here
  // the fake's up flag.
  c.COM_HW.serialOpen = 1;
  EXPECT_TRUE(IsLinkUp(c));
  c.COM_HW.kind = ConnectionKind::Ethernet;
  EXPECT_EQ(ActiveLink(c), &c.ethernetLink);
  f.ethernet.up = false;
  EXPECT_FALSE(IsLinkUp(c));
}

TEST(Frame, LinkThatIsDownSendsNothingAndBufferIsKept) {
  ConsoleFixture f;
  f.ethernet.up = false;
  BeginFrame(*f.console);
  PutText(*f.console, "01");
  EndFrameAndSend(*f.console);
  EXPECT_TRUE(f.ethernet.sent.empty());
  // After a failed send the framed command stays in the transmit buffer, and nothing is logged
  // because nothing went out.
  EXPECT_EQ(TxText(f.console->ethernetLink), ">?00020162");
  EXPECT_TRUE(f.log.lines.empty());
}

TEST(Frame, SaveAndRestoreLinkFlags) {
  ConsoleFixture f;
  Console& c = *f.console;
  c.COM_HW.flags = LinkFlag::LogTraffic | LinkFlag::DebugView;
  SaveLinkFlags(c);
  c.COM_HW.flags = LinkFlag::QuietPoll;
  RestoreLinkFlags(c);
  // RestoreLinkFlags brings back the flags stored by SaveLinkFlags and discards the ones set in
  // between.
  EXPECT_EQ(c.COM_HW.flags, LinkFlag::LogTraffic | LinkFlag::DebugView);
}

// --- Traffic log of sent commands ---

struct LogCase {
  const char* name;
  uint8_t flags;
  uint8_t userCommandCode;
  bool logged;
  LogColour header;
};

TEST(SendBufferLog, FlagsDecideWhetherAndInWhichColourACommandIsLogged) {
  using F = uint8_t;
  // Without LogTraffic nothing is logged, and QuietPoll hides a poll unless DebugView is also set,
  // which shows it in blue. A nonzero userCommandCode logs in green, even under quiet debug, and
  // DropNextAnswer with a user command suppresses the log. The remaining cases log in red.
  const LogCase cases[] = {
      {"plain polling", LinkFlag::LogTraffic, 0, true, LogColour::Red},
      {"logging off", 0, 0, false, LogColour::Red},
      {"quiet poll hidden", F(LinkFlag::LogTraffic | LinkFlag::QuietPoll), 0, false, LogColour::Red},
      {"quiet poll in debug view",
       F(LinkFlag::LogTraffic | LinkFlag::QuietPoll | LinkFlag::DebugView), 0, true,
       LogColour::Blue},
      {"debug view, not quiet", F(LinkFlag::LogTraffic | LinkFlag::DebugView), 0, true,
       LogColour::Red},
      {"user command", LinkFlag::LogTraffic, 0x13, true, LogColour::Green},
      {"user command in quiet debug",
       F(LinkFlag::LogTraffic | LinkFlag::QuietPoll | LinkFlag::DebugView), 0x13, true,
       LogColour::Green},
      {"answer to be dropped", F(LinkFlag::LogTraffic | LinkFlag::DropNextAnswer), 0x13, false,
       LogColour::Red},
  };
  for (const LogCase& lc : cases) {
    ConsoleFixture f;
    Console& c = *f.console;
    c.COM_HW.flags = lc.flags;
    c.ZMR.userCommand.userCommandCode = lc.userCommandCode;
    c.ZMR.userCommand.userCommandLabel = "Modo Livre";
    BeginFrame(c);
    PutText(c, "130701");
    EndFrameAndSend(c);
    // Logging never affects sending: the command goes out in every case.
    EXPECT_EQ(f.ethernet.sent.size(), 1u) << lc.name;  // sent in every case
    if (!lc.logged) {
      EXPECT_TRUE(f.log.lines.empty()) << lc.name;
      continue;
    }
    // A logged command takes three lines: an empty spacer, a bold underlined header in the case's
    // colour, and the TX line in plain black, followed by one scroll.
    ASSERT_EQ(f.log.lines.size(), 3u) << lc.name;
    EXPECT_TRUE(f.log.lines[0].empty()) << lc.name;
    ASSERT_EQ(f.log.lines[1].size(), 1u);
    const LogSegment& header = f.log.lines[1][0];
    EXPECT_EQ(header.colour, lc.header) << lc.name;
    EXPECT_TRUE(header.bold);
    EXPECT_TRUE(header.underline);
    EXPECT_EQ(f.log.lines[2][0].colour, LogColour::Black);
    EXPECT_FALSE(f.log.lines[2][0].bold);
    EXPECT_EQ(f.log.scrolls, 1);
  }
}

TEST(SendBufferLog, HeaderAndLineTexts) {
  ConsoleFixture f;
  Console& c = *f.console;
  c.ZMR.userCommand.userCommandCode = 0x13;
  c.ZMR.userCommand.userCommandLabel = "Modo Livre";
  BeginFrame(c);
  PutText(c, "130701");
  EndFrameAndSend(c);
  const auto texts = f.log.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "LOG \t\t15/12/2026 - 09:05:07:042\t\t\t[ETH]");
  // A user command's line adds its label in brackets and 33 '<' characters after the frame, while
  // the plain poll below shows only "TX: " and the frame.
  EXPECT_EQ(texts[2], "TX: >?000613070131 \t[Modo Livre] " + std::string(33, '<'));

  f.log.lines.clear();
  c.COM_HW.kind = ConnectionKind::Serial;
  c.COM_HW.serialOpen = 1;
  // On serial the header ends with the port name in brackets instead of [ETH].
  c.COM_HW.serialPortName = "ttyUSB0";
  c.ZMR.userCommand.userCommandCode = 0;
  BeginFrame(c);
  PutText(c, "01");
  EndFrameAndSend(c);
  ASSERT_EQ(f.serial.sent.size(), 1u);
  EXPECT_EQ(f.log.texts()[1], "LOG \t\t15/12/2026 - 09:05:07:042\t\t\t[ttyUSB0]");
  EXPECT_EQ(f.log.texts()[2], "TX: >?00020162");
}

// --- ConsoleTick and abandoning half-received answers ---

TEST(ConsoleTickTest, FollowsTheMonotonicClock) {
  ConsoleFixture f;
  EXPECT_EQ(ConsoleTick(*f.console), 0u);
  f.advance(50);
  f.advance(1234);
  // Each advance adds to the tick: 50 + 1234 = 1284, and advancing by 0 leaves it unchanged.
  EXPECT_EQ(ConsoleTick(*f.console), 1284u);
  f.advance(0);
  EXPECT_EQ(ConsoleTick(*f.console), 1284u);
}

TEST(ConsoleTickTest, DeadlinesCompareAcrossTheWrap) {
  EXPECT_FALSE(DeadlinePassed(100, 100));  // strictly greater
  EXPECT_TRUE(DeadlinePassed(101, 100));
  EXPECT_FALSE(DeadlinePassed(99, 100));
  // 0xFFFFFFF0 + 21 wraps to 5, so a tick of 5 is past that deadline; in the reverse pair the
  // deadline lies 21 ahead of the tick.
  EXPECT_TRUE(DeadlinePassed(5, 0xFFFFFFF0u));  // the tick wrapped past the deadline
  EXPECT_FALSE(DeadlinePassed(0xFFFFFFF0u, 5));  // a deadline set just after the wrap
}

TEST(ConsoleTickTest, HalfReceivedAnswersAreAbandonedOnEveryLinkOnceTheirDeadlinePassed) {
  ConsoleFixture f;
  Console& c = *f.console;
  c.tick = 0xFFFFFF00u;  // also across the wrap
  for (LinkBuffer* link : {&c.serialLink, &c.ethernetLink, &c.tunnelLink}) {
    link->rxParseState = 6;
    // 0xFFFFFF00 + 500 wraps to 244, so every deadline lies past the wrap.
    link->rxParseDeadline = c.tick + 500;
    link->rxReadIndex = 9;
  }
  f.advance(500);
  // After 500 ticks the tick equals the deadline, which does not count as passed; one more tick
  // passes it, and every link's parse state returns to 0.
  ExpireReceiveParsers(c);
  for (LinkBuffer* link : {&c.serialLink, &c.ethernetLink, &c.tunnelLink}) {
    EXPECT_EQ(link->rxParseState, 6);
  }
  f.advance(1);
  ExpireReceiveParsers(c);
  for (LinkBuffer* link : {&c.serialLink, &c.ethernetLink, &c.tunnelLink}) {
    EXPECT_EQ(link->rxParseState, 0);
    EXPECT_EQ(link->rxReadIndex, 9);  // the abandoned bytes stay consumed
  }
}

}  // namespace
}  // namespace zmr
