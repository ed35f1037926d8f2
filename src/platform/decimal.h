#pragma once
// Decimal numbers in texts we are given (switches, flags, list fields), read by
// std::from_chars: no sign, no blanks, no locale.
#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform {

// The whole text as a T; nothing when it is empty, holds any byte but a digit, or names a
// value T cannot hold.
template <class T>
std::optional<T> decimalValue(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The digits the text starts with as a T, and how many there were (0: none, value 0). A
// value T cannot hold gives T's largest and sets outOfRange.
template <class T>
T leadingDecimal(std::string_view text, bool* outOfRange = nullptr, size_t* digits = nullptr) {
  T value{};
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = std::numeric_limits<T>::max();
    if (outOfRange != nullptr) *outOfRange = true;
  }
  if (digits != nullptr) *digits = static_cast<size_t>(stop - text.data());
  return value;
}

}  // namespace platform
