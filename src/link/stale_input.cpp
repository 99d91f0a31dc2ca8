/*
 * Empties a connection's waiting input through the two callbacks, reading into a discarded scratch
 * buffer until nothing waits or 101 reads are made.
 */
#include "link/stale_input.h"

#include <algorithm>
#include <array>

namespace zmr {

int DiscardStaleInput(const std::function<size_t()>& bytesWaiting,
                      const std::function<size_t(uint8_t* into, size_t max)>& read) {
  std::array<uint8_t, 1000> scratch;
  int reads = 0;
  for (int round = 0; round < 101; ++round) {
    const size_t waiting = bytesWaiting();
    if (waiting == 0) break;
    read(scratch.data(), std::min(waiting, scratch.size()));
    ++reads;
  }
  return reads;
}

}  // namespace zmr
