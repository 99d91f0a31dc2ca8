#pragma once

#include "engine/interfaces.h"

namespace zmr {

// The real clock: a monotonic millisecond count and the computer's local time.
class SystemClock final : public Clock {
 public:
  uint64_t monotonicMs() const override;
  LocalTime localTime() const override;
};

}  // namespace zmr
