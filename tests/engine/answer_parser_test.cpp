/*
 * Drives the console's receive parser by pushing raw bytes through ReceiveBytes. It then checks
 * the link buffer's status bit, parse state and decoded payload, and counts how many times the
 * concentrator machine ran. Frames come from Answer and are fed whole, split at every offset, one
 * byte at a time, back to back or after stray bytes. Other cases cover the traffic log, the
 * one-shot DropNextAnswer flag, the parse deadline that ExpireReceiveParsers enforces, relayed
 * wireless answers that are acknowledged or tunnelled instead of reaching the machine, and the
 * fixed buffer size. Each test builds its own ConsoleFixture, so no parser state carries from one
 * to the next.
 */
#include "engine/answer_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/answer_fields.h"
#include "link/console_tick.h"
#include "link/frame.h"
#include "support/answer.h"
#include "support/fakes.h"

namespace zmr {
namespace {

using test::Answer;
using test::ConsoleFixture;

// Hands the whole string to the Ethernet link in one call, as a single network read would; tests
// call it more than once to model answers that arrive in pieces.
void Feed(ConsoleFixture& f, const std::string& bytes) {
  ReceiveBytes(*f.console, f.console->ethernetLink,
               reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Masks out every other status bit, so only the parser's completion mark decides the result.
bool AnswerPresent(const LinkBuffer& link) { return (link.status & LinkStatus::AnswerPresent) != 0; }

// The frame for payload "01" is '>', '!', four length digits (0002 for two payload characters),
// the payload, two checksum characters and a CR; the logged text keeps everything but the CR.
TEST(AnswerParser, WorkedAnswerCompletesAndRunsTheMachineOnce) {
  ConsoleFixture f;
  EXPECT_EQ(Answer("01"), ">!00020144\r");
  Feed(f, ">!00020144\r");
  EXPECT_TRUE(AnswerPresent(f.console->ethernetLink));
  EXPECT_EQ(f.machineRuns, 1);
  EXPECT_EQ(AnswerCode(f.console->ethernetLink), 0x01);
  EXPECT_EQ(AnswerDataLength(f.console->ethernetLink), 0);
  EXPECT_EQ(f.log.texts().back(), "RX: >!00020144");
}

// Each frame differs from a valid one in a single place; rejecting it must leave the parser back
// in idle state 0, with nothing logged and no machine run.
TEST(AnswerParser, BrokenAnswersAreDroppedSilently) {
  const char* broken[] = {
      ">!00020145\r",  // checksum
      ">!00020144\n",  // LF instead of CR
      ">!0000B1\r",    // empty payload with a wrong checksum
      ">?00020144\r",  // not '!' after '>'
  };
  for (const char* bytes : broken) {
    ConsoleFixture f;
    Feed(f, bytes);
    EXPECT_FALSE(AnswerPresent(f.console->ethernetLink)) << bytes;
    EXPECT_EQ(f.machineRuns, 0) << bytes;
    EXPECT_EQ(f.console->ethernetLink.rxParseState, 0) << bytes;
    EXPECT_TRUE(f.log.lines.empty()) << bytes;
  }
}

// A length of 0000 means no payload characters follow, so the next two characters are taken as the
// checksum and decodedCount stays 0.
TEST(AnswerParser, EmptyPayloadGoesStraightToTheChecksum) {
  ConsoleFixture f;
  Feed(f, ">!0000E1\r");
  EXPECT_TRUE(AnswerPresent(f.console->ethernetLink));
  EXPECT_EQ(f.machineRuns, 1);
  EXPECT_EQ(f.console->ethernetLink.decodedCount, 0);
}

TEST(AnswerParser, EveryAnswerCompletesWhateverWayItIsSplit) {
  // Covers a short answer, a 200-digit payload and lower-case hex digits.
  const std::string answers[] = {
      Answer("01LLLLFFFF"),
      Answer("0B2612150915301203"),
      Answer("28" + std::string(200, '0')),
      Answer("1b5a00ff7f"),
  };
  for (const std::string& answer : answers) {
    // Every offset from 0 to the full length is tried, so the parser must keep its state between
    // reads; the machine runs only after the last byte and exactly once, whatever the split.
    for (size_t split = 0; split <= answer.size(); ++split) {
      ConsoleFixture f;
      Feed(f, answer.substr(0, split));
      EXPECT_EQ(f.machineRuns, split == answer.size() ? 1 : 0);
      Feed(f, answer.substr(split));
      EXPECT_EQ(f.machineRuns, 1) << answer << " split at " << split;
    }
  }
}

TEST(AnswerParser, ByteByByteDecodesThePayloadPairs) {
  ConsoleFixture f;
  // Nine payload characters "1b5a0aFF7" give four full pairs; the trailing '7' has no partner.
  for (char ch : Answer("1b5a0aFF7")) Feed(f, std::string(1, ch));
  const LinkBuffer& link = f.console->ethernetLink;
  EXPECT_EQ(f.machineRuns, 1);
  // Lower case decodes like upper case; the odd last character is not decoded.
  ASSERT_EQ(link.decodedCount, 4);
  EXPECT_EQ(link.decodedData[0], 0x1B);
  EXPECT_EQ(link.decodedData[1], 0x5A);
  EXPECT_EQ(link.decodedData[2], 0x0A);
  EXPECT_EQ(link.decodedData[3], 0xFF);
  EXPECT_EQ(AnswerCode(link), 0x1B);
}

TEST(AnswerParser, TwoAnswersInOneReadRunTheMachineTwice) {
  ConsoleFixture f;
  // Both frames in one read must complete, so the parser restarts after the first CR instead of
  // stopping at the end of the first answer.
  Feed(f, Answer("01LL") + Answer("0B26"));
  EXPECT_EQ(f.machineRuns, 2);
  EXPECT_EQ(f.log.texts().size(), 2u);
}

TEST(AnswerParser, BytesBeforeTheAnswerAreSkipped) {
  ConsoleFixture f;
  // The stray bytes hold '>', CR and '!' but never '>' directly followed by '!', so no false
  // answer starts; only the real frame completes and is logged.
  Feed(f, "xx>>\r!" + Answer("01"));
  EXPECT_EQ(f.machineRuns, 1);
  // The machine reads answers from position 0, where these stray bytes now sit.
  EXPECT_NE(AnswerCode(f.console->ethernetLink), 0x01);
  EXPECT_EQ(f.log.texts().back(), "RX: >!00020144");
}

// The flag is consumed by the first complete answer, which is neither logged nor handed to the
// machine; the next answer is processed normally.
TEST(AnswerParser, DropNextAnswerSwallowsExactlyOneAnswer) {
  ConsoleFixture f;
  f.console->COM_HW.flags |= LinkFlag::DropNextAnswer;
  Feed(f, Answer("01"));
  EXPECT_EQ(f.machineRuns, 0);
  EXPECT_TRUE(f.log.lines.empty());
  EXPECT_FALSE(f.console->COM_HW.flags & LinkFlag::DropNextAnswer);
  Feed(f, Answer("01"));
  EXPECT_EQ(f.machineRuns, 1);
}

TEST(AnswerParser, AnswersAreLoggedOnlyWithLogTraffic) {
  ConsoleFixture f;
  // Clearing every flag turns LogTraffic off; parsing and the machine run go on as usual.
  f.console->COM_HW.flags = 0;
  Feed(f, Answer("01"));
  EXPECT_EQ(f.machineRuns, 1);
  EXPECT_TRUE(f.log.lines.empty());
}

TEST(AnswerParser, LogShowsDeviceTextInUtf8WithoutTheCarriageReturn) {
  ConsoleFixture f;
  // Byte 0xE3 is a single code-page byte; the log shows it as the two UTF-8 bytes C3 A3.
  const std::string frame = Answer("0Bn\xe3o");
  Feed(f, frame);
  std::string expected = "RX: " + frame.substr(0, frame.size() - 1);
  expected.replace(expected.find('\xe3'), 1, "\xc3\xa3");
  EXPECT_EQ(f.log.texts().back(), expected);
}

TEST(AnswerParser, HalfAnswerIsAbandonedAfterItsDeadline) {
  ConsoleFixture f;
  // Six bytes consumed leave the parser in state 6, partway through the header.
  Feed(f, ">!0002");
  EXPECT_EQ(f.console->ethernetLink.rxParseState, 6);
  // The '>' sets now + 500 and each later byte adds 1 ms: 505 here.
  f.advance(505);
  // At exactly the deadline the half answer survives; it is reset only one tick later.
  ExpireReceiveParsers(*f.console);
  EXPECT_EQ(f.console->ethernetLink.rxParseState, 6);
  f.advance(1);
  ExpireReceiveParsers(*f.console);
  EXPECT_EQ(f.console->ethernetLink.rxParseState, 0);
  Feed(f, "0144\r" + Answer("01"));  // the tail alone is not an answer; the next one is
  EXPECT_EQ(f.machineRuns, 1);
}

TEST(AnswerParser, RelayedWirelessEventIsAcknowledgedAndNeverReachesTheMachine) {
  ConsoleFixture f;
  // This relayed wireless event is answered by the parser itself with one frame on the Ethernet
  // link, and the machine never sees it.
  Feed(f, Answer("1B5F0020FE0233"));
  EXPECT_EQ(f.machineRuns, 0);
  ASSERT_EQ(f.ethernet.sent.size(), 1u);
  // Only the first 18 characters of the acknowledgement are checked.
  EXPECT_EQ(f.ethernet.sent[0].substr(0, 18), ">?000C235C10FE01AA");
  // Sent with LogTraffic off: the only log line is the RX line; the flag is back on.
  const auto texts = f.log.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(0, 8), "RX: >!00");
  EXPECT_TRUE(f.console->COM_HW.flags & LinkFlag::LogTraffic);
  EXPECT_TRUE(f.wireless.frames.empty());
  // Sending emptied the receive side; nothing is read twice.
  EXPECT_EQ(f.console->ethernetLink.rxLength, 0);
  EXPECT_EQ(f.console->ethernetLink.rxReadIndex, 0);
}

TEST(AnswerParser, AcknowledgementInTheMiddleOfAReadDropsWhatFollows) {
  ConsoleFixture f;
  // The acknowledgement empties the receive side, so the second answer in the same read is lost
  // and the machine never runs.
  Feed(f, Answer("1B5F0020FE02") + Answer("01"));
  EXPECT_EQ(f.ethernet.sent.size(), 1u);
  EXPECT_EQ(f.machineRuns, 0);  // bytes that arrive between two commands go with the next one
}

TEST(AnswerParser, RelayedWirelessFrameIsCopiedIntoTheTunnel) {
  ConsoleFixture f;
  // LogTraffic on and DebugView off.
  f.console->COM_HW.flags = LinkFlag::LogTraffic;
  Feed(f, Answer("1B5F0110A1C2"));
  EXPECT_EQ(f.machineRuns, 0);
  ASSERT_EQ(f.wireless.frames.size(), 1u);
  // The pairs after the 1B5F prefix, 01 10 A1 C2, are written as bytes between a leading 0x02 and
  // a trailing 0x03.
  EXPECT_EQ(f.wireless.frames[0], std::string("\x02\x01\x10\xA1\xC2\x03", 6));
  EXPECT_EQ(f.console->tunnelLink.rxReadIndex, 0);
  EXPECT_TRUE(f.log.lines.empty());  // shown only in debug view

  // With DebugView on, this answer adds three lines: the RX line and two lines of 29 dashes.
  f.console->COM_HW.flags |= LinkFlag::DebugView;
  Feed(f, Answer("1B5F01106B00"));
  const auto texts = f.log.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], std::string(29, '-'));
  EXPECT_EQ(texts[2], std::string(29, '-'));
}

TEST(AnswerParser, WirelessServerAnswersToTheConcentratorGoToTheMachine) {
  struct Case {
    std::string payload;
    bool relayed;
  };
  // Whether a 1B5F answer is relayed depends on the characters after the prefix. Of these six
  // payloads, only 1B5F0010B10405 and 1B5F00 go to the wireless side; the rest, including the 1B5E
  // one, reach the machine.
  for (const Case& k : {Case{"1B5F0010B1", false}, Case{"1B5F0010B10405", true},
                        Case{"1B5F0010B10406", false}, Case{"1B5F", false}, Case{"1B5F00", true},
                        Case{"1B5E0010A1", false}}) {
    ConsoleFixture f;
    Feed(f, Answer(k.payload));
    EXPECT_EQ(f.wireless.frames.size(), k.relayed ? 1u : 0u) << k.payload;
    EXPECT_EQ(f.machineRuns, k.relayed ? 0 : 1) << k.payload;
  }
}

TEST(AnswerParser, MachineThatSendsFromTheCompletionDoesNotConfuseTheParser) {
  ConsoleFixture f;
  Console& c = *f.console;
  // The machine sends a frame from inside the completion; sending clears the receive buffer, so
  // the second answer of the same read is dropped and the parser must not resume on stale indexes.
  c.runStateMachine = [&] {
    ++f.machineRuns;
    BeginFrame(c);
    PutText(c, "12");
    EndFrameAndSend(c);
  };
  Feed(f, Answer("01") + Answer("01"));
  EXPECT_EQ(f.machineRuns, 1);
  EXPECT_EQ(c.ethernetLink.rxLength, 0);
  // A later read starts from a clean buffer and runs the machine again.
  Feed(f, Answer("12"));
  EXPECT_EQ(f.machineRuns, 2);
}

TEST(AnswerParser, ReceiveBufferIsCutAtItsSize) {
  ConsoleFixture f;
  LinkBuffer& link = f.console->ethernetLink;
  // After 4990 bytes only ten more fit, which the assertions on taken and rxLength tie to
  // kLinkBufferSize.
  const std::string junk(4990, 'x');
  Feed(f, junk);
  const std::string more(100, 'y');
  const int taken = ReceiveBytes(*f.console, link, reinterpret_cast<const unsigned char*>(more.data()),
                                 static_cast<int>(more.size()));
  EXPECT_EQ(taken, 10);
  EXPECT_EQ(link.rxLength, kLinkBufferSize);
  EXPECT_EQ(link.rxReadIndex, kLinkBufferSize);
  // Once the buffer is full, every further byte is refused and ReceiveBytes returns 0.
  EXPECT_EQ(ReceiveBytes(*f.console, link, reinterpret_cast<const unsigned char*>(more.data()), 5),
            0);
}

TEST(AnswerParser, AnswerLongerThanTheBufferNeverCompletes) {
  ConsoleFixture f;
  const std::string answer = Answer(std::string(6000, '0'));
  Feed(f, answer);
  EXPECT_EQ(f.machineRuns, 0);
  EXPECT_EQ(f.console->ethernetLink.rxLength, kLinkBufferSize);
  // Decoding goes on until the buffer fills, so six header characters are followed by
  // (kLinkBufferSize - 6) / 2 decoded pairs, and the CR never arrives.
  EXPECT_EQ(f.console->ethernetLink.decodedCount, (kLinkBufferSize - 6) / 2);
}

TEST(AnswerParser, NotRunOutsideConcentratorMode) {
  ConsoleFixture f;
  // In envelope mode all 11 bytes are stored but not parsed, so no answer completes.
  f.console->COM_HW.appMode = AppMode::Envelope;
  Feed(f, Answer("01"));
  EXPECT_EQ(f.machineRuns, 0);
  EXPECT_EQ(f.console->ethernetLink.rxLength, 11);
}

TEST(AnswerView, ShortAnswersNeverReadPastWhatWasReceived) {
  ConsoleFixture f;
  LinkBuffer& link = f.console->ethernetLink;
  // Filling the buffer with 'F' makes any read past rxLength visible. RxByte gives 0 outside [0,
  // rxLength), so AnswerCode of a four-byte frame sees two zero characters.
  link.rxData.fill('F');  // stale bytes of an earlier answer
  Feed(f, ">!00");
  EXPECT_EQ(RxByte(link, 3), '0');
  EXPECT_EQ(RxByte(link, 4), 0);
  EXPECT_EQ(RxByte(link, -1), 0);
  EXPECT_EQ(AnswerCode(link), HexPairToByte(0, 0));
}

}  // namespace
}  // namespace zmr
