#pragma once
// The phone table: the DIAL and COST sections of a mailer control file.
//
//   DIAL                 ; a section runs to its END line
//     0  00              ; first line: domestic and international translation (DOM, INTL)
//     49-30-  /          ; prefix and translation: "/" strips the prefix, "0/" puts 0 in
//     1-800-  Internet   ; its place, "Internet" dials the rest with dots, "x/y" adds y
//     44-  00-44-/#      ;
//   END
//   COST
//     3  9               ; first line: domestic and international cost
//     49-30-  5          ; prefix and cost (-32768 to 32767)
//   END
//
// ";" starts a comment; other lines and sections are ignored. A prefix with a translation
// gets it; one with only a cost gets "=" (cost only). A prefix without a cost gets -32768
// (the domestic cost) when it lies in the own country, else -1 (the international cost).
// Keys that begin INTL or DOM, or that either word begins, are refused: the browser's search
// for those words would find them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"

namespace compile {

constexpr std::size_t kPhoneKeyWidth = 20;
constexpr std::size_t kTranslationWidth = 40;
constexpr std::size_t kPhoneRecordSize = 49;
constexpr int16_t kCostOfDomestic = -32768;
constexpr int16_t kCostOfInternational = -1;

struct PhoneEntry {
  std::string key;          // prefix, or INTL / DOM
  std::string translation;  // "=" for cost only
  int16_t cost = 0;
  int line = 0;  // 0 for the defaults
};

// Entries in file order; the INTL and DOM entries are always there (empty translation and
// cost 0 without a table).
std::vector<PhoneEntry> parsePhoneTable(std::string_view text, const std::string& name,
                                        uint16_t ownCountry, Diagnostics& diagnostics);
std::vector<PhoneEntry> defaultPhoneTable();

// Key order of the phone index: unsigned bytes, a prefix before its extensions.
bool phoneKeyLess(const std::string& a, const std::string& b);

std::vector<uint8_t> phoneRecordBytes(const PhoneEntry& entry);

}  // namespace compile
