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

// The process clock; tests may replace it with setClock (nullptr restores the system one).
Clock& clock();
void setClock(Clock* replacement);

}  // namespace platform
