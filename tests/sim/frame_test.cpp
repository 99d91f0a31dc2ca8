#include "frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zsim {
namespace {

std::vector<std::string> Feed(FrameReader& r, const std::string& bytes, uint64_t nowMs = 0) {
  std::vector<std::string> out;
  r.feed(bytes, nowMs, out);
  return out;
}

TEST(SimFrame, WorkedFramesAndAnswerChecksum) {
  EXPECT_EQ(CommandFrame("01"), ">?00020162");
  EXPECT_EQ(CommandFrame("12"), ">?00021264");
  EXPECT_EQ(CommandFrame("0B"), ">?00020B73");
  EXPECT_EQ(CommandFrame("1B5A"), ">?00041B5AEC");
  EXPECT_EQ(AnswerFrame("01"), ">!00020144\r");
  EXPECT_EQ(AnswerFrame(""), ">!0000E1\r");
}

TEST(SimFrameReader, FindsFramesWholeSplitAndBackToBack) {
  FrameReader r;
  EXPECT_EQ(Feed(r, ">?00021264"), std::vector<std::string>{"12"});

  // One byte at a time.
  std::vector<std::string> got;
  for (char c : std::string(">?00041B5AEC")) r.feed(std::string(1, c), 0, got);
  EXPECT_EQ(got, std::vector<std::string>{"1B5A"});

  // Several frames in one read, with junk before and between them.
  EXPECT_EQ(Feed(r, "xx>?00020162\r\n>?00020B73>?0000"), (std::vector<std::string>{"01", "0B"}));
  EXPECT_TRUE(r.inFrame());
  EXPECT_EQ(Feed(r, "FF"), std::vector<std::string>{""});  // an empty payload: "?0000" sums to FF
}

TEST(SimFrameReader, DropsBrokenFramesAndRecovers) {
  const char* broken[] = {
      ">?00020163",   // checksum
      ">?0002016",    // cut short: the next frame's '>' is no checksum digit
      ">?00G20162",   // length digit not hexadecimal
      ">!00020162",   // an answer, not a command
      ">>?00030162",  // length one too long: the checksum meets the next '>'
  };
  for (const char* bytes : broken) {
    FrameReader r;
    EXPECT_TRUE(Feed(r, bytes).empty()) << bytes;
    EXPECT_EQ(Feed(r, ">?00021264", 1), std::vector<std::string>{"12"}) << bytes;
  }
}

TEST(SimFrameReader, ALengthFarTooLongSwallowsTheNextFrame) {
  FrameReader r;
  // Nine payload bytes take "0162" and the next frame's first five bytes; its checksum fails.
  EXPECT_TRUE(Feed(r, ">?00090162>?00021264").empty());
  EXPECT_EQ(r.droppedFrames(), 1u);
  EXPECT_EQ(Feed(r, ">?00021264"), std::vector<std::string>{"12"});
}

TEST(SimFrameReader, LowerCaseDigitsAreHexadecimalToo) {
  FrameReader r;
  // Checksum of "?0002" + "0b" is 0x93.
  EXPECT_EQ(Feed(r, ">?00020b93"), std::vector<std::string>{"0b"});
}

TEST(SimFrameReader, APartialFrameFollowedByAPauseIsDropped) {
  FrameReader r(250);
  Feed(r, ">?0002", 1000);
  ASSERT_TRUE(r.deadline().has_value());
  EXPECT_EQ(*r.deadline(), 1251u);
  // Within the pause the frame goes on.
  EXPECT_EQ(Feed(r, "01", 1250), std::vector<std::string>{});
  EXPECT_EQ(Feed(r, "62", 1500), std::vector<std::string>{"01"});

  Feed(r, ">?0002", 2000);
  // After the pause the rest is stray bytes, and the next whole frame is answered.
  EXPECT_EQ(Feed(r, "0162>?00021264", 2251), std::vector<std::string>{"12"});
  EXPECT_EQ(r.droppedFrames(), 1u);

  Feed(r, ">?00", 3000);
  r.expire(3251);
  EXPECT_FALSE(r.inFrame());
}

}  // namespace
}  // namespace zsim
