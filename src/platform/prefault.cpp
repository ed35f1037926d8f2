#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

bool prefaultForWrite(void* start, std::size_t size) {
#if defined(__linux__)
  // Kernels before 5.14 answer EINVAL; the value is fixed, so older headers need not know it.
#ifdef MADV_POPULATE_WRITE
  constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
  constexpr int kPopulateWrite = 23;
#endif
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (start == nullptr || pageSize <= 0) return false;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  if (size > UINTPTR_MAX - begin) return false;
  // Inward: the pages at either end are partly someone else's.
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + size) & ~(page - 1);
  if (first >= end) return false;
  return ::madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite) == 0;
#else
  static_cast<void>(start);
  static_cast<void>(size);
  return false;
#endif
}

}  // namespace platform
