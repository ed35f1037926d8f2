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
  bool defaultsSeen = false;
  std::string domTranslation, intlTranslation;
  int16_t domCost = 0, intlCost = 0;
  std::map<std::string, Prefix> prefixes;
  std::vector<std::string> order;

  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    auto lf = text.find('\n', at);
    std::string_view line =
        text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    ++number;
    auto warn = [&](const std::string& m) { diagnostics.lineWarning(name, number, m); };
    auto t = tokens(line);
    if (t.empty()) continue;
    if (section == Section::kNone) {
      if (equalNoCase(t[0], "DIAL")) section = Section::kDial;
      if (equalNoCase(t[0], "COST")) section = Section::kCost;
      defaultsSeen = false;
      continue;
    }
    if (equalNoCase(t[0], "END")) {
      section = Section::kNone;
      continue;
    }
    if (!defaultsSeen) {
      defaultsSeen = true;
      if (t.size() != 2) {
        warn("the first line of a section gives two defaults: domestic and international");
        continue;
      }
      if (section == Section::kDial) {
        if (t[0].size() > kTranslationWidth || t[1].size() > kTranslationWidth) {
          warn("translation longer than 40 characters");
          continue;
        }
        domTranslation = std::string(t[0]);
        intlTranslation = std::string(t[1]);
      } else {
        auto d = parseCost(t[0]), i = parseCost(t[1]);
        if (!d || !i) {
          warn("bad cost");
          continue;
        }
        domCost = *d;
        intlCost = *i;
      }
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
               ? "INTL and DOM are set by the defaults lines"
               : "prefix " + key + " would be taken for INTL or DOM; skipped");
      continue;
    }
    auto [it, fresh] = prefixes.try_emplace(key);
    if (fresh) {
      order.push_back(key);
      it->second.line = number;
    }
    if (section == Section::kDial) {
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
  ByteBuffer b(kPhoneRecordSize);
  b.putCounted(4, entry.translation, kTranslationWidth);
  b.put16le(45, static_cast<uint16_t>(entry.cost));
  return b.bytes();
}

}  // namespace compile
