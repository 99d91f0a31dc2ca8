// Each fault does what its flag says, on injected time.
#include "session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame.h"

namespace zsim {
namespace {

// Every test mutates the shared faults before sending, and the session reads them as it builds
// each answer.
struct SessionTest : ::testing::Test {
  // Sends the command frames at nowMs and returns what the session queued since the last call.
  std::vector<Chunk> Send(const std::vector<std::string>& payloads, uint64_t nowMs = 1000) {
    std::string bytes;
    for (const auto& p : payloads) bytes += CommandFrame(p);
    // All frames go in as one byte string at a single time, so the answers for a batch share one
    // receive time unless a fault moves them.
    session.receive(bytes, nowMs);
    std::vector<Chunk> out(session.output().begin(), session.output().end());
    // Clearing the output makes the next Send return only new chunks. The delay test below relies
    // on this when it reads output() directly.
    session.output().clear();
    return out;
  }
  // Rebuilds the whole answer when a fault has split it into chunks.
  static std::string Joined(const std::vector<Chunk>& chunks) {
    std::string all;
    for (const Chunk& c : chunks) all += c.bytes;
    return all;
  }

  Device device{3};
  Faults faults;
  Session session{device, faults, 5};
};

using SimSession = SessionTest;

TEST_F(SimSession, TheWorkedCommandsGetTheirAnswers) {
  const auto out = Send({"01", "12", "0B", "1B5A"});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].bytes, ">!000A01LLLLLLLLB3\r");
  EXPECT_EQ(out[1].bytes.substr(0, 8), ">!00F812");
  EXPECT_EQ(out[2].bytes.substr(0, 8), ">!00100B");
  EXPECT_EQ(out[3].bytes.substr(0, 10), ">!00F41B5A");
  // With no delay, each answer is due at the receive time.
  for (const Chunk& c : out) EXPECT_EQ(c.atMs, 1000u);
}

TEST_F(SimSession, SilentCodesAreNeverAnswered) {
  faults.silent = {0x0B};
  // Of the three commands, only 01 is answered.
  EXPECT_EQ(Send({"0B", "01", "0B"}).size(), 1u);
  faults.silentAll = true;
  EXPECT_TRUE(Send({"01", "12"}).empty());
  // The count includes the unanswered commands: 3 + 2 = 5.
  EXPECT_EQ(session.commandsReceived(), 5u);
}

TEST_F(SimSession, WrongEchoAnswersWithTheNeighbouringCode) {
  faults.wrongEcho = {0x01};
  const auto out = Send({"01", "06"});
  // Offset 6 is the echoed code, after ">!" and the four length digits.
  EXPECT_EQ(out[0].bytes.substr(6, 2), "02");
  EXPECT_EQ(out[1].bytes.substr(6, 2), "06");
  EXPECT_EQ(out[0].bytes, AnswerFrame("02LLLLLLLL"));  // the checksum still fits
}

TEST_F(SimSession, EveryNthChecksumIsCorrupted) {
  faults.badChecksumEvery = 3;
  const auto out = Send({"01", "01", "01", "01", "01", "01"});
  ASSERT_EQ(out.size(), 6u);
  const std::string good = AnswerFrame("01LLLLLLLL");
  for (size_t i = 0; i < out.size(); ++i) {
    // Indices 2 and 5 are the third and sixth answers. Only their two checksum digits differ; the
    // CR is kept.
    if (i % 3 == 2) {
      EXPECT_NE(out[i].bytes, good) << i;
      EXPECT_EQ(out[i].bytes.substr(0, good.size() - 3), good.substr(0, good.size() - 3)) << i;
      EXPECT_EQ(out[i].bytes.back(), '\r');
    } else {
      EXPECT_EQ(out[i].bytes, good) << i;
    }
  }
}

TEST_F(SimSession, StrayBytesComeBeforeEveryAnswer) {
  faults.strayBytes = 5;
  for (const Chunk& c : Send({"01", "0B"})) {
    // Five stray bytes put the '>' at index 5.
    EXPECT_EQ(c.bytes.find('>'), 5u);
    EXPECT_EQ(c.bytes.find('\r'), c.bytes.size() - 1);
  }
}

TEST_F(SimSession, DelayedAnswersKeepTheirOrder) {
  faults.delayMs = 300;
  auto out = Send({"01"}, 1000);
  ASSERT_EQ(out.size(), 1u);
  // Due time is 1000 + 300.
  EXPECT_EQ(out[0].atMs, 1300u);
  faults.delayMs = 0;
  session.receive(CommandFrame("0B"), 1100);  // a quick answer waits for the slow one before it
  session.receive(CommandFrame("06"), 1400);
  // The first was taken out above; the rest are due no earlier than the one queued before.
  ASSERT_EQ(session.output().size(), 2u);
  EXPECT_EQ(session.output()[0].atMs, 1300u);
  // 06 arrives at 1400, after the 1300 answer is already due, so its own time stands.
  EXPECT_EQ(session.output()[1].atMs, 1400u);
}

TEST_F(SimSession, SplitAnswersComeInSmallPiecesAFewMillisecondsApart) {
  faults.splitBytes = 4;
  const auto out = Send({"01"}, 1000);
  EXPECT_EQ(Joined(out), AnswerFrame("01LLLLLLLL"));
  // A 19-byte answer in pieces of at most 4 bytes gives 4+4+4+4+3, which is five chunks due at
  // 1000, 1000 + gap, and so on.
  ASSERT_EQ(out.size(), 5u);  // 19 bytes
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_LE(out[i].bytes.size(), 4u);
    EXPECT_EQ(out[i].atMs, 1000u + i * Faults::kSplitGapMs);
  }
}

TEST_F(SimSession, TheLinkClosesAfterNAnswers) {
  faults.closeAfter = 2;
  const auto out = Send({"01", "0B", "12"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FALSE(out[0].closeAfter);
  // The closing flag rides on the second answer, and the third command, 12, gets none.
  EXPECT_TRUE(out[1].closeAfter);
  EXPECT_TRUE(session.closing());
  EXPECT_TRUE(Send({"01"}).empty());
}

TEST_F(SimSession, EveryMenuSwitchIsAnsweredExactlyOnce) {
  std::vector<std::string> commands = {"1CA0", "1CA1", "1CA2", "1CA3", "1C5A", "1C5B",
                                       "1CAD", "1CA8", "1CA9"};
  // Adds 0xB0 through 0xB8, nine codes, for eighteen commands in all.
  for (int sub = 0xB0; sub <= 0xB8; ++sub) commands.push_back("1C" + Hex2(static_cast<unsigned>(sub)));
  const auto out = Send(commands);
  ASSERT_EQ(out.size(), commands.size());
  for (const Chunk& c : out) EXPECT_EQ(c.bytes, AnswerFrame("1C00"));
}

TEST_F(SimSession, AHalfCommandIsForgottenAfterThePause) {
  // A frame head announcing two payload bytes with nothing after it, so the reader holds a
  // deadline.
  session.receive(">?0002", 1000);
  ASSERT_TRUE(session.nextDeadline().has_value());
  // One millisecond past the pause discards the partial bytes. A full command at 2000 is then
  // answered normally, so the stale head did not merge with it.
  session.expire(1000 + FrameReader::kDefaultPauseMs + 1);
  EXPECT_FALSE(session.nextDeadline().has_value());
  EXPECT_TRUE(Send({"01"}, 2000).size() == 1u);
}

}  // namespace
}  // namespace zsim
