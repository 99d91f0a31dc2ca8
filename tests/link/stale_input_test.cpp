/*
 * Checks that DiscardStaleInput drains pending input through its read callback in requests of at
 * most a thousand bytes, and that it stops after 101 reads when the pending count never drops.
 */
#include "link/stale_input.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zmr {
namespace {

TEST(DiscardStaleInput, DropsWhatWaitsInChunksOfAThousand) {
  size_t waiting = 2500;
  std::vector<size_t> asked;
  const int reads = DiscardStaleInput([&] { return waiting; },
                                      [&](uint8_t*, size_t max) {
                                        asked.push_back(max);
                                        const size_t n = std::min(max, waiting);
                                        waiting -= n;
                                        return n;
                                      });
  EXPECT_EQ(reads, 3);
  // The third request asks only for the 500 bytes still waiting out of 2500, so each request is
  // the smaller of what waits and a thousand.
  EXPECT_EQ(asked, (std::vector<size_t>{1000, 1000, 500}));
  EXPECT_EQ(waiting, 0u);
}

TEST(DiscardStaleInput, GivesUpAfterAHundredAndOneRoundsOnAFloodingPeer) {
  // Waiting stays at 4096 and each read returns all it was asked for, so only the round limit ends
  // the loop.
  int reads = DiscardStaleInput([] { return size_t{4096}; }, [](uint8_t*, size_t max) { return max; });
  EXPECT_EQ(reads, 101);
}

}  // namespace
}  // namespace zmr
