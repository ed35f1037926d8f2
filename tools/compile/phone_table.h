#pragma once
// The phone table: the DIAL and COST sections of the mailer's control file.
//
//   DIAL  /  00/          ; domestic, then international translation (DOM, INTL)
//      49-30-             ; a prefix alone: removed, the rest is dialled as it stands
//      49-    0           ; the prefix replaced by 0
//      1-800- 00-1-800-/# ; replacement and suffix: prefix/suffix, either may be empty
//      000-   Internet    ; the rest dialled with dots
//   END
//   COST  35  350         ; domestic, then international cost
//      49-30-  0          ; prefix and cost (-32768 to 32767)
//      49-89-  8          ; only in COST: cost only ("=")
//   END
//
// Keywords and END in any case; ";" starts a comment; blanks and tabs separate. The other
// statements of a control file are skipped, named once in a note. A keyword line without
// its two defaults gets empty translations and cost 0, with a warning. A prefix without a
// cost gets -32768 (the domestic cost) when it lies in the own country, else -1 (the
// international cost). Keys that begin INTL or DOM, or that either word begins, are
// refused: the browser's search for those words would find them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"

namespace compile {

constexpr std::size_t kPhoneKeyWidth = nodelist::format::phone_entry::kKeyWidth;
constexpr std::size_t kTranslationWidth = nodelist::format::phone_record::kTranslationWidth;
constexpr std::size_t kPhoneRecordSize = nodelist::format::phone_record::kSize;
constexpr int16_t kCostOfDomestic = nodelist::format::phone_record::kCostOfDom;
constexpr int16_t kCostOfInternational = nodelist::format::phone_record::kCostOfIntl;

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
