#pragma once
// Where FDNODE.FDA keeps a node's details. The record buffer has this layout whatever
// storage the record came from; the text search reads records in it too.
#include <cstddef>

namespace nodelist::record_layout {

inline constexpr std::size_t kCostOffset = 17;
inline constexpr std::size_t kFlagsOffset = 19;
inline constexpr std::size_t kSpeedOffset = 23;
inline constexpr std::size_t kSystemNameOffset = 24;
inline constexpr std::size_t kPhoneOffset = 55;
inline constexpr std::size_t kLocationOffset = 96;
inline constexpr std::size_t kSysopOffset = 137;
inline constexpr std::size_t kSystemNameWidth = 30;
inline constexpr std::size_t kPhoneWidth = 40;
inline constexpr std::size_t kLocationWidth = 40;
inline constexpr std::size_t kSysopWidth = 36;
// A text line holds at most 253 characters.
inline constexpr std::size_t kLineReadSize = 254;
inline constexpr std::size_t kLineLimit = 253;

}  // namespace nodelist::record_layout
