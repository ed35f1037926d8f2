#pragma once
// Maps the pages of a buffer about to be filled in one system call, rather than taking a
// page fault for each of them as the fill first touches it.
#include <cstddef>

namespace platform {

// Only the whole pages inside [start, start + size) are mapped, writable, keeping what
// they hold (fresh pages read as zero as before). Best effort: false, and nothing changed,
// where the system or the memory cannot; the caller goes on either way.
bool prefaultForWrite(void* start, std::size_t size);

}  // namespace platform
