#pragma once
// Free memory as the fatal allocation message reports it.
#include <cstdint>

namespace platform {

// Bytes of memory the system could still give us; 0 when unknown.
uint64_t freeMemoryBytes();

}  // namespace platform
