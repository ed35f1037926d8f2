#pragma once
// The number a phone translation gives for dialling.
#include <array>
#include <cstddef>

namespace nodelist {

// A 40-character translation without "/" before a 40-character phone, and the terminator.
inline constexpr std::size_t kDialStringSize = 81;
using DialString = std::array<char, kDialStringSize>;

}  // namespace nodelist
