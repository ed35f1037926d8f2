#include "platform/clock.h"

#include <chrono>
#include <ctime>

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
LocalDate localDate(int64_t calendarSeconds) {
  const auto t = static_cast<std::time_t>(calendarSeconds);
  std::tm parts{};
  if (::localtime_r(&t, &parts) == nullptr) return {};
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

void setClock(Clock* replacement) { current = replacement ? replacement : &systemClockInstance; }

}  // namespace platform
