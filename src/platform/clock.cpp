#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  int64_t calendarSeconds() override {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
  int64_t steadyMilliseconds() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

SystemClock systemClockInstance;
Clock* current = &systemClockInstance;

}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* replacement) { current = replacement ? replacement : &systemClockInstance; }

}  // namespace platform
