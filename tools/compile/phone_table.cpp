#include "phone_table.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "byte_buffer.h"
#include "platform/ascii_case.h"

namespace compile {
namespace {

std::vector<std::string_view> tokens(std::string_view line) {
  auto semi = line.find(';');
  if (semi != std::string_view::npos) line = line.substr(0, semi);
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    auto end = line.find_first_of(" \t\r", at);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

using platform::equalNoCase;

std::optional<int16_t> parseCost(std::string_view s) {
  int v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || v < -32768 || v > 32767) {
    return std::nullopt;
  }
  return static_cast<int16_t>(v);
}

// Leading decimal digits as the browser reads a country code (16 bits).
uint16_t countryOf(std::string_view prefix) {
  uint32_t v = 0;
  for (char c : prefix) {
    if (c < '0' || c > '9') break;
    v = (v * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
  }
  return static_cast<uint16_t>(v);
}

struct Prefix {
  std::optional<std::string> translation;
  std::optional<int16_t> cost;
  int line = 0;
};

}  // namespace

bool phoneKeyLess(const std::string& a, const std::string& b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::vector<PhoneEntry> defaultPhoneTable() { return {{"INTL", "", 0, 0}, {"DOM", "", 0, 0}}; }

std::vector<PhoneEntry> parsePhoneTable(std::string_view text, const std::string& name,
                                        uint16_t ownCountry, Diagnostics& diagnostics) {
  enum class Section { kNone, kDial, kCost };
  Section section = Section::kNone;
  int sectionLine = 0;
  bool dialSeen = false, costSeen = false;
  std::string domTranslation, intlTranslation;
  int16_t domCost = 0, intlCost = 0;
  std::map<std::string, Prefix> prefixes;
  std::vector<std::string> order;
  // The rest of a control file is the mailer's business; named once, not line by line.
  std::vector<std::string> otherStatements;

  // A DOS editor ends the file with 0x1A; it is no statement.
  text = text.substr(0, text.find('\x1A'));
  int number = 0;
  std::size_t at = 0;
  auto sectionName = [&] { return section == Section::kDial ? "DIAL" : "COST"; };
  while (at < text.size()) {
    auto lf = text.find('\n', at);
    std::string_view line =
        text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    ++number;
    auto warn = [&](const std::string& m) { diagnostics.lineWarning(name, number, m); };
    auto t = tokens(line);
    if (t.empty()) continue;
    bool isDial = equalNoCase(t[0], "DIAL"), isCost = equalNoCase(t[0], "COST");
    if (section != Section::kNone && (isDial || isCost)) {
      diagnostics.lineWarning(
          name, sectionLine,
          std::string(sectionName()) + " section has no END before line " + std::to_string(number));
      section = Section::kNone;
    }
    if (section == Section::kNone) {
      if (isDial || isCost) {
        section = isDial ? Section::kDial : Section::kCost;
        sectionLine = number;
        bool& seen = isDial ? dialSeen : costSeen;
        if (seen) {
          warn(std::string(sectionName()) + " given twice; the first line's defaults are kept");
          continue;
        }
        seen = true;
        if (t.size() > 3)
          warn(std::string(sectionName()) + " takes two defaults; the rest ignored");
        if (t.size() < 3) {
          warn(t.size() == 1 ? std::string(sectionName()) +
                                   " gives no defaults: domestic and international " +
                                   (isDial ? "translations are empty" : "cost 0")
                             : std::string(sectionName()) + " gives no international default: " +
                                   (isDial ? "empty translation" : "cost 0"));
        }
        if (isDial) {
          std::string* into[] = {&domTranslation, &intlTranslation};
          for (std::size_t i = 1; i < t.size() && i < 3; ++i) {
            if (t[i].size() > kTranslationWidth) {
              warn("translation longer than 40 characters; left empty");
              continue;
            }
            *into[i - 1] = std::string(t[i]);
          }
        } else {
          int16_t* into[] = {&domCost, &intlCost};
          for (std::size_t i = 1; i < t.size() && i < 3; ++i) {
            auto c = parseCost(t[i]);
            if (!c) {
              warn("bad cost " + quoted(t[i]) + "; 0 taken");
              continue;
            }
            *into[i - 1] = *c;
          }
        }
        continue;
      }
      if (equalNoCase(t[0], "END")) {
        warn("END without DIAL or COST");
        continue;
      }
      std::string word = platform::asciiUpperCased(t[0]);
      if (std::find(otherStatements.begin(), otherStatements.end(), word) ==
          otherStatements.end()) {
        otherStatements.push_back(word);
      }
      continue;
    }
    if (equalNoCase(t[0], "END")) {
      section = Section::kNone;
      continue;
    }
    if (t.size() > 2 || (section == Section::kCost && t.size() != 2)) {
      warn(section == Section::kDial ? "expected a prefix and a translation"
                                     : "expected a prefix and a cost");
      continue;
    }
    std::string key(t[0]);
    if (key.size() > kPhoneKeyWidth) {
      warn("prefix longer than 20 characters");
      continue;
    }
    // The browser finds INTL and DOM by the prefix search, so a key that begins either word
    // or that either word begins would be found in their place.
    auto clashes = [&](std::string_view word) {
      std::size_t n = std::min(word.size(), key.size());
      return key.compare(0, n, word, 0, n) == 0;
    };
    if (clashes("INTL") || clashes("DOM")) {
      warn(key == "INTL" || key == "DOM"
               ? "INTL and DOM are set on the DIAL and COST lines"
               : "prefix " + key + " would be taken for INTL or DOM; skipped");
      continue;
    }
    auto [it, fresh] = prefixes.try_emplace(key);
    if (fresh) {
      order.push_back(key);
      it->second.line = number;
    }
    if (section == Section::kDial) {
      // A prefix alone is removed: the rest of the number is dialled as it stands.
      std::string translation = t.size() == 2 ? std::string(t[1]) : std::string();
      if (translation.size() > kTranslationWidth) {
        warn("translation longer than 40 characters");
        continue;
      }
      if (it->second.translation) {
        warn("prefix " + key + " translated twice; the first is kept");
        continue;
      }
      it->second.translation = translation;
    } else {
      auto c = parseCost(t[1]);
      if (!c) {
        warn("bad cost " + quoted(t[1]));
        continue;
      }
      if (it->second.cost) {
        warn("prefix " + key + " costed twice; the first is kept");
        continue;
      }
      it->second.cost = *c;
    }
  }
  if (section != Section::kNone) {
    diagnostics.lineWarning(name, sectionLine, std::string(sectionName()) + " section has no END");
  }
  if (!otherStatements.empty()) {
    std::string names;
    for (const std::string& w : otherStatements) {
      if (!names.empty()) names += ", ";
      std::string shown = quoted(w);
      names += shown.substr(1, shown.rfind('"') - 1);
      if (names.size() > 200) {
        names += ", ...";
        break;
      }
    }
    diagnostics.note(name +
                     ": only DIAL and COST are read; skipped the other statements: " + names);
  }

  std::vector<PhoneEntry> out{{"INTL", intlTranslation, intlCost, 0},
                              {"DOM", domTranslation, domCost, 0}};
  for (const auto& key : order) {
    const Prefix& p = prefixes[key];
    if (!p.translation && !p.cost) continue;  // only failed lines named it
    PhoneEntry e;
    e.key = key;
    e.line = p.line;
    e.translation = p.translation ? *p.translation : "=";
    if (p.cost) {
      e.cost = *p.cost;
    } else {
      e.cost =
          ownCountry != 0 && countryOf(key) == ownCountry ? kCostOfDomestic : kCostOfInternational;
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<uint8_t> phoneRecordBytes(const PhoneEntry& entry) {
  namespace phone_record = nodelist::format::phone_record;
  ByteBuffer b(kPhoneRecordSize);
  b.putCounted(phone_record::kTranslation.offset, entry.translation, kTranslationWidth);
  b.put16le(phone_record::kCost.offset, static_cast<uint16_t>(entry.cost));
  return b.bytes();
}

}  // namespace compile
