/*
 * Turns the TASK environment variable into a 16-bit number: leading blanks, one optional sign,
 * then digits up to the first other character.
 */
#include "startup/task_number.h"

#include <cstdlib>

std::uint16_t parseTaskNumber(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate modulo 65536: a long digit string must not overflow.
  std::uint16_t value = 0;
  // "65537" gives 1.
  for (; *p >= '0' && *p <= '9'; ++p)
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  // Negation wraps too: "-1" gives 65535.
  return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

std::uint16_t taskNumberFromEnvironment() { return parseTaskNumber(std::getenv("TASK")); }
