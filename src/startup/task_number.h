#pragma once
// The task number from the environment variable TASK: it names the freeze semaphore, the
// busy file and the $[PADTASK] macro, so all of them read it the same way.
#include <cstdint>

// Decimal, only the low 16 bits count; missing or not numeric gives 0.
std::uint16_t parseTaskNumber(const char* text);
std::uint16_t taskNumberFromEnvironment();
