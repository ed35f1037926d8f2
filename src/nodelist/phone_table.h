#pragma once
// PHONE.FDX pages and PHONE.FDA records, the prefix comparison, and the search for every
// prefix of a phone number that the table holds. Works on bytes and a page source only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "nodelist/dial_string.h"
#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"

namespace nodelist {

inline constexpr std::size_t kPhonePageSize = format::phone_entry::kPageSize;
inline constexpr std::size_t kPhoneEntrySize = format::phone_entry::kSize;
inline constexpr std::size_t kPhoneEntriesOffset = format::index_page::kEntriesOffset;
inline constexpr std::size_t kPhoneMaxEntries = format::index_page::kMaxEntries;
inline constexpr std::size_t kPhoneKeyWidth = format::phone_entry::kKeyWidth;
inline constexpr std::size_t kPhoneRecordSize = format::phone_record::kSize;
inline constexpr std::size_t kTranslationWidth = format::phone_record::kTranslationWidth;

// 1 phone greater, -1 smaller, 0 when one is a prefix of the other over the first limit - 1
// characters. The key is length-prefixed.
int comparePhonePrefix(std::string_view phone, std::span<const uint8_t> key, int limit = 21);

struct PhoneRecord {
  std::array<char, kTranslationWidth + 1> translation{};
  int16_t cost = 0;

  std::string_view text() const { return translation.data(); }
  static PhoneRecord parse(std::span<const uint8_t> bytes);
};

// Builds the dial string of a translation: its dial prefix (without a leading "Internet"),
// the phone after stripLength characters, then the suffix after "/"; an Internet
// translation turns the hyphens into dots.
void buildDialString(std::string_view translation, std::string_view phone, std::size_t stripLength,
                     DialString& dial);

// Copies text into the dial string, cut to fit.
void setDialString(DialString& dial, std::string_view text);

// The number at the start of a phone (its leading digits), as a 16-bit country code.
uint16_t leadingCountryCode(std::string_view phone);

struct PhoneMatch {
  uint32_t record = 0;
  uint8_t keyLength = 0;
};

// Reads PHONE.FDX page n into the buffer; false when it cannot be read.
using PhonePageSource = std::function<bool(uint32_t page, std::span<uint8_t, kPhonePageSize>)>;

struct PhoneSearch {
  bool pageFailed = false;          // a page could not be read, or was damaged
  std::vector<PhoneMatch> matches;  // the entries comparing equal with the phone, in key order
};

// Every entry whose key compares equal with phone, in key order, whatever the page split.
PhoneSearch findPhonePrefixes(std::string_view phone, uint32_t rootPage,
                              const PhonePageSource& readPage);

}  // namespace nodelist
