// ConsoleTick, the console's millisecond count that every deadline is measured against.
#pragma once

#include <cstdint>

namespace zmr {

class Console;

uint32_t ConsoleTick(const Console& c);

// Advances ConsoleTick by the time the monotonic clock moved since the previous call.
void AdvanceTick(Console& c);

// A deadline has passed when the tick is strictly later. The comparison is by signed difference, so
// it stays right when the 32-bit tick wraps after 49.7 days.
constexpr bool DeadlinePassed(uint32_t now, uint32_t deadline) {
  return static_cast<int32_t>(now - deadline) > 0;
}

// Abandons half-received answers whose deadline has passed, on all three link buffers.
void ExpireReceiveParsers(Console& c);

}  // namespace zmr
