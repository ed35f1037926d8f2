/*
 * Checks that a task number is the leading decimal digits of a text kept modulo 65536, so 65541
 * gives 5, and that null, empty or non-numeric text gives 0 while -1 wraps to 65535.
 */
#include "startup/task_number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TaskNumber, DecimalLow16Bits) {
  struct Case {
    const char* text;
    std::uint16_t number;
  };
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"abc", 0},
      {"5", 5},
      {"65535", 65535},
      {"65536", 0},
      {"65541", 5},
      {"12abc", 12},
      {" 7", 7},
      {"-1", 65535},
      {"99999999999999999999", 65535},  // 10^20 - 1 modulo 65536, without overflowing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseTaskNumber(c.text), c.number) << (c.text ? c.text : "(null)");
  }
}

}  // namespace
