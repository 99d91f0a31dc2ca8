#include "link/console_tick.h"

#include "engine/console.h"

namespace zmr {

uint32_t ConsoleTick(const Console& c) { return c.tick; }

void AdvanceTick(Console& c) {
  const uint64_t now = c.clock.monotonicMs();
  if (now > c.lastClockReading) {
    c.tick += static_cast<uint32_t>(now - c.lastClockReading);  // wraps modulo 2^32 by design
  }
  c.lastClockReading = now;
}

void ExpireReceiveParsers(Console& c) {
  for (LinkBuffer* link : {&c.serialLink, &c.ethernetLink, &c.tunnelLink}) {
    // The abandoned bytes stay counted in rxReadIndex: the parser looks for the next '>'.
    if (link->rxParseState != 0 && DeadlinePassed(c.tick, link->rxParseDeadline)) {
      link->rxParseState = 0;
    }
  }
}

}  // namespace zmr
