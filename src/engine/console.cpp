/*
 * Keeps the clock and seeds lastClockReading from its monotonic reading.
 */
#include "engine/console.h"

namespace zmr {

Console::Console(Clock& c) : lastClockReading(c.monotonicMs()), clock(c) {}

}  // namespace zmr
