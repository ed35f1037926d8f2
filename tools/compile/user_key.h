#pragma once
// Keys of the user index: the system operator's name surname first, upper-cased as the
// browser upper-cases what the user types, so that a typed prefix finds it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "nodelist/format/index_file.h"

namespace compile {

constexpr uint8_t kUserKeyMark = nodelist::format::user_entry::kKeyMark;
constexpr std::size_t kUserKeySize = nodelist::format::user_entry::kKey.size;

using UserKey = std::array<uint8_t, kUserKeySize>;

// "John Doe" -> "Doe John"; "Anna van Berg" -> "Berg Anna van"; blanks collapsed.
std::string surnameFirst(std::string_view name);

uint8_t upcase(uint8_t c);

// Byte 0 the mark, then 15 characters of the surname-first name, upper case, blank-padded.
UserKey userKey(std::string_view sysopName);

// A key as two big-endian numbers, which order as its bytes do; high is 0 for a name with
// no user entry (only blanks, or underscores where they stand for blanks: not asIs).
struct UserSortKey {
  uint64_t high = 0, low = 0;
};
UserSortKey userSortKey(std::string_view sysopName, bool asIs);

}  // namespace compile
