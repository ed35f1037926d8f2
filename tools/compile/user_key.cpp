#include "user_key.h"

#include <array>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos/dos.h"

namespace compile {

std::string surnameFirst(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < name.size()) {
    auto start = name.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    auto end = name.find(' ', start);
    if (end == std::string_view::npos) end = name.size();
    words.push_back(name.substr(start, end - start));
    at = end;
  }
  if (words.empty()) return {};
  std::string out(words.back());
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    out += ' ';
    out += words[i];
  }
  return out;
}

uint8_t upcase(uint8_t c) {
  if (c < 128) return static_cast<uint8_t>(platform::asciiUpper(static_cast<char>(c)));
  return platform::cp437CountryUpper(c);
}

namespace {

// upcase for every byte, looked up: every entry of a list gets a key.
const std::array<uint8_t, 256>& upcaseTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = upcase(static_cast<uint8_t>(c));
    return t;
  }();
  return table;
}

}  // namespace

UserSortKey userSortKey(std::string_view sysopName, bool asIs) {
  // Only a name of blanks has no surname; in a list an underscore stands for one.
  if (sysopName.find_first_not_of(asIs ? " " : " _") == std::string_view::npos) return {};
  // The key takes an underscore for a blank anyway.
  const UserKey key = userKey(sysopName);
  const auto bigEndian64 = [&](std::size_t at) {
    uint64_t v = 0;
    for (std::size_t i = at; i < at + 8; ++i) v = (v << 8) | key[i];
    return v;
  };
  static_assert(kUserKeySize == 16, "a user key is two 64-bit numbers");
  return {bigEndian64(0), bigEndian64(8)};
}

UserKey userKey(std::string_view sysopName) {
  const std::array<uint8_t, 256>& upper = upcaseTable();
  UserKey key;
  key.fill(' ');
  key[0] = kUserKeyMark;
  // "_" and "," are wildcards to the key comparison; a stored key must not hold them (a
  // last field keeps its underscores). Built in place, as surnameFirst would order the
  // words: every list entry gets one, so no copies.
  auto blank = [](char c) { return c == ' ' || c == '_' || c == ','; };
  const std::size_t n = sysopName.size();
  std::size_t lastEnd = n;
  while (lastEnd > 0 && blank(sysopName[lastEnd - 1])) --lastEnd;
  if (lastEnd == 0) return key;
  std::size_t lastStart = lastEnd;
  while (lastStart > 0 && !blank(sysopName[lastStart - 1])) --lastStart;
  std::size_t out = 1;
  auto put = [&](char c) {
    if (out < kUserKeySize) key[out++] = upper[static_cast<uint8_t>(c)];
  };
  for (std::size_t i = lastStart; i < lastEnd; ++i) put(sysopName[i]);
  std::size_t i = 0;
  while (out < kUserKeySize) {
    while (i < lastStart && blank(sysopName[i])) ++i;
    if (i >= lastStart) break;
    put(' ');
    while (i < lastStart && !blank(sysopName[i])) put(sysopName[i++]);
  }
  return key;
}

}  // namespace compile
