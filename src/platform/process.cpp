#include "platform/process.h"

#include <signal.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void keepFreedMemory() {
#if defined(__GLIBC__)
  // Otherwise each buffer past 128 KiB is a mapping of its own, unmapped when freed, and a
  // thread gets a heap of its own.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace platform
