#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

long processId() { return static_cast<long>(getpid()); }

std::string hostName() {
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return std::string(name.data());
}

bool processGone(long pid) {
  if (pid <= 0 || static_cast<long>(static_cast<pid_t>(pid)) != pid) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace platform
