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
  const std::uintptr_t lead = (page - (begin & (page - 1))) & (page - 1);
  if (size <= lead) return false;
  const std::size_t whole = (size - lead) & ~(page - 1);
  if (whole == 0) return false;
  return ::madvise(static_cast<char*>(start) + lead, whole, kPopulateWrite) == 0;
#else
  static_cast<void>(start);
  static_cast<void>(size);
  return false;
#endif
}

}  // namespace platform
