#include "nodelist/phone_table.h"

#include <algorithm>
#include <optional>

#include "platform/byte_reader.h"

namespace nodelist {
namespace {

constexpr int kMaxPhoneDepth = 5;

std::span<const uint8_t> entryBytes(std::span<const uint8_t> page, std::size_t index) {
  return page.subspan(kPhoneEntriesOffset + index * kPhoneEntrySize, kPhoneEntrySize);
}

std::span<const uint8_t> entryKey(std::span<const uint8_t> entry) {
  return entry.subspan(format::phone_entry::kKey.offset, format::phone_entry::kKey.size);
}

std::string_view keyText(std::span<const uint8_t> key) {
  std::size_t length = std::min<std::size_t>(key[0], kPhoneKeyWidth);
  return {reinterpret_cast<const char*>(key.data() + 1), length};
}

// Walks the tree in key order, entering only the subtrees whose key range can hold a key
// that compares equal with the phone: a prefix of it, or (for a short phone) an extension.
class PrefixWalk {
 public:
  PrefixWalk(std::string_view phone, const PhonePageSource& readPage)
      : phone_(phone), readPage_(readPage) {}

  PhoneSearch run(uint32_t root) {
    if (!visit(root, std::nullopt, std::nullopt, 1)) result_.pageFailed = true;
    return std::move(result_);
  }

 private:
  using Bound = std::optional<std::string_view>;

  // Bounds are inclusive, so a table with repeated keys loses none of them.
  bool mayHold(const Bound& low, const Bound& high) const {
    std::size_t longest = std::min(phone_.size(), kPhoneKeyWidth);
    // The prefixes of the phone grow with their length: only the shortest one not below
    // low can lie in the range. The empty prefix counts: an empty key matches every phone.
    std::size_t length = low ? shortestPrefixFrom(*low, longest) : 0;
    if (length <= longest && (!high || phone_.substr(0, length) <= *high)) return true;
    if (phone_.size() < kPhoneKeyWidth) {
      bool belowTop = !low || *low <= phone_ || low->starts_with(phone_);
      if (belowTop && (!high || *high >= phone_)) return true;
    }
    return false;
  }

  // Length of the shortest prefix of the phone that is not below low; longest + 1 when there
  // is none.
  std::size_t shortestPrefixFrom(std::string_view low, std::size_t longest) const {
    std::string_view phone = phone_.substr(0, longest);
    std::size_t common = 0;
    while (common < low.size() && common < phone.size() && low[common] == phone[common]) ++common;
    if (common == low.size()) return common;
    if (common == phone.size()) return longest + 1;
    bool above =
        static_cast<unsigned char>(phone[common]) > static_cast<unsigned char>(low[common]);
    return above ? common + 1 : longest + 1;
  }

  void consider(std::span<const uint8_t> entry) {
    std::span<const uint8_t> key = entryKey(entry);
    if (comparePhonePrefix(phone_, key) != 0) return;
    result_.matches.push_back({platform::readLe32(entry, format::phone_entry::kRecord.offset),
                               static_cast<uint8_t>(keyText(key).size())});
  }

  bool visit(uint32_t page, Bound low, Bound high, int level) {
    // A sound tree never shows a page twice; a damaged one must not loop or run deep.
    if (page == 0 || level > kMaxPhoneDepth) return false;
    if (std::find(visited_.begin(), visited_.end(), page) != visited_.end()) return false;
    visited_.push_back(page);

    std::array<uint8_t, kPhonePageSize> buffer{};
    if (!readPage_(page, buffer)) return false;
    std::span<const uint8_t> bytes(buffer);
    std::size_t count = bytes[format::index_page::kCount.offset];
    if (count == 0 || count > kPhoneMaxEntries) return false;
    uint32_t leftmost = platform::readLe32(bytes, format::index_page::kLeftmostChild.offset);

    if (leftmost == 0) {
      for (std::size_t i = 0; i < count; ++i) consider(entryBytes(bytes, i));
      return true;
    }
    // Keys point into this frame's buffer, which lives until the children are done.
    for (std::size_t i = 0; i <= count; ++i) {
      Bound childLow = i == 0 ? low : Bound(keyText(entryKey(entryBytes(bytes, i - 1))));
      Bound childHigh = i == count ? high : Bound(keyText(entryKey(entryBytes(bytes, i))));
      uint32_t child =
          i == 0 ? leftmost
                 : platform::readLe32(entryBytes(bytes, i - 1), format::phone_entry::kChild.offset);
      if (child == 0) return false;
      if (mayHold(childLow, childHigh) && !visit(child, childLow, childHigh, level + 1))
        return false;
      if (i < count) consider(entryBytes(bytes, i));
    }
    return true;
  }

  std::string_view phone_;
  const PhonePageSource& readPage_;
  std::vector<uint32_t> visited_;
  PhoneSearch result_;
};

}  // namespace

int comparePhonePrefix(std::string_view phone, std::span<const uint8_t> key, int limit) {
  if (key.empty()) return 0;
  std::size_t keyLength = std::min<std::size_t>(key[0], key.size() - 1);
  for (std::size_t i = 1; static_cast<int>(i) < limit && i <= phone.size() && i <= keyLength; ++i) {
    auto p = static_cast<unsigned char>(phone[i - 1]);
    if (p > key[i]) return 1;
    if (p < key[i]) return -1;
  }
  return 0;
}

PhoneRecord PhoneRecord::parse(std::span<const uint8_t> bytes) {
  PhoneRecord record;
  const std::size_t at = format::phone_record::kTranslation.offset;
  std::size_t length = std::min<std::size_t>(platform::readU8(bytes, at), kTranslationWidth);
  for (std::size_t i = 0; i < length; ++i)
    record.translation[i] = static_cast<char>(platform::readU8(bytes, at + 1 + i));
  record.translation[length] = '\0';
  record.cost = static_cast<int16_t>(platform::readLe16(bytes, format::phone_record::kCost.offset));
  return record;
}

void setDialString(DialString& dial, std::string_view text) {
  std::size_t length = std::min(text.size(), dial.size() - 1);
  std::copy_n(text.begin(), length, dial.begin());
  dial[length] = '\0';
}

void buildDialString(std::string_view translation, std::string_view phone, std::size_t stripLength,
                     DialString& dial) {
  constexpr std::string_view kInternet = "Internet";
  bool isInternet = translation.starts_with(kInternet);
  std::string_view body = isInternet ? translation.substr(kInternet.size()) : translation;
  std::size_t slash = body.find('/');

  std::size_t length = 0;
  auto append = [&](std::string_view part) {
    for (char c : part) {
      if (length + 1 >= dial.size()) break;
      dial[length++] = c;
    }
  };
  append(body.substr(0, slash));
  if (phone.size() > stripLength) append(phone.substr(stripLength));
  if (slash != std::string_view::npos) append(body.substr(slash + 1));
  dial[length] = '\0';
  if (isInternet) std::replace(dial.begin(), dial.begin() + static_cast<long>(length), '-', '.');
}

uint16_t leadingCountryCode(std::string_view phone) {
  uint16_t value = 0;
  for (char c : phone) {
    if (c < '0' || c > '9') break;
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

PhoneSearch findPhonePrefixes(std::string_view phone, uint32_t rootPage,
                              const PhonePageSource& readPage) {
  return PrefixWalk(phone, readPage).run(rootPage);
}

}  // namespace nodelist
