#pragma once
// One injectable clock, so tests of the idle interval and of stale cursors need no sleep.
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Calendar seconds (64-bit: no 2038 wrap).
  virtual int64_t calendarSeconds() = 0;
  // Monotonic milliseconds, for waits and intervals that must survive clock steps.
  virtual int64_t steadyMilliseconds() = 0;
};

// Local calendar date of a calendar second (year as a full number, month 1-12, day 1-31).
struct LocalDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};
LocalDate localDate(int64_t calendarSeconds);

// The process clock; tests may replace it with setClock (nullptr restores the system one).
Clock& clock();
void setClock(Clock* replacement);

}  // namespace platform
