/*
 * Implements Clock with the standard library. steady_clock gives elapsed milliseconds that never
 * step back, and system_clock, converted with localtime_r, gives the calendar fields.
 */
#include "engine/system_clock.h"

#include <chrono>
#include <ctime>

namespace zmr {

uint64_t SystemClock::monotonicMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

LocalTime SystemClock::localTime() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // The milliseconds of the same instant whose whole seconds went into tm.
  t.millisecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm_wday counts Sunday as 0, so adding 1 gives 1 for Sunday through 7 for Saturday.
  t.dayOfWeek = tm.tm_wday + 1;
  return t;
}

}  // namespace zmr
