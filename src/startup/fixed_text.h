#pragma once
// The NUL-terminated text fields the start-up keeps for the rest of the run.
#include <cstddef>
#include <cstring>
#include <string_view>

// Replaces the field's text with value, cut to the room the field has; the rest is zeroed.
template <std::size_t N>
void copyFixedText(char (&field)[N], std::string_view value) {
  static_assert(N > 0);
  std::memset(field, 0, N);
  value.copy(field, N - 1);
}
