#pragma once
// Where an index entry's details are stored, and the fixed records of FDNODE.FDA and
// PHONE.FDA. Numbers are little-endian; texts are a length byte and the characters.
#include <array>
#include <cstddef>
#include <cstdint>

#include "nodelist/format/field.h"

namespace nodelist::format {

// Storage, the top byte of a record reference: which file holds the record.
namespace storage {
inline constexpr uint8_t kNodelist = 0;    // a line of the raw nodelist NODELIST.<ext>
inline constexpr uint8_t kNodeData = 1;    // a fixed record of FDNODE.FDA
inline constexpr uint8_t kNetList = 16;    // a line of FDNET.PVT
inline constexpr uint8_t kPointList = 32;  // a line of FDPOINT.PVT
// In the order of the database's record files.
inline constexpr std::array<uint8_t, 4> kAll{kNodelist, kNodeData, kNetList, kPointList};
// The place of a storage in kAll; -1 for a byte that names no storage.
constexpr int fileIndex(uint8_t code) {
  for (std::size_t i = 0; i < kAll.size(); ++i)
    if (kAll[i] == code) return static_cast<int>(i);
  return -1;
}
}  // namespace storage

// Record reference of an index entry, 32 bits:
//
//   BITS    CONTENT
//   24-31   storage (above)
//    0-23   FDNODE.FDA: the record number; a text storage: the byte offset of the line's
//           system-name field
//
// 0 and 0xFFFFFFFF name no record. References the cursor makes of its own place use the
// top byte too: 0xFF a node index entry, 0xFE a user index entry (EntryRef below).
class RecordRef {
 public:
  static constexpr uint32_t kOffsetBits = 24;
  static constexpr uint32_t kMaxOffset = (uint32_t{1} << kOffsetBits) - 1;
  static constexpr uint32_t kNoneAllSet = 0xFFFFFFFF;

  constexpr explicit RecordRef(uint32_t raw) : raw_(raw) {}
  // The offset must fit in 24 bits.
  constexpr RecordRef(uint8_t storage, uint32_t offset)
      : raw_(uint32_t{storage} << kOffsetBits | (offset & kMaxOffset)) {}

  constexpr uint32_t raw() const { return raw_; }
  constexpr uint8_t storage() const { return static_cast<uint8_t>(raw_ >> kOffsetBits); }
  constexpr uint32_t offset() const { return raw_ & kMaxOffset; }
  constexpr bool none() const { return raw_ == 0 || raw_ == kNoneAllSet; }

 private:
  uint32_t raw_;
};

// A place in an index as the cursor names it: tag × 2^24 + page × 256 + entry, in 32-bit
// arithmetic, so the page lies in the middle 16 bits and the entry in the low byte.
class EntryRef {
 public:
  static constexpr uint8_t kNodeIndex = 0xFF;
  static constexpr uint8_t kUserIndex = 0xFE;

  constexpr explicit EntryRef(uint32_t raw) : raw_(raw) {}
  constexpr EntryRef(uint8_t tag, uint32_t page, uint32_t entry)
      : raw_((uint32_t{tag} << 24) + page * 256u + entry) {}

  constexpr uint32_t raw() const { return raw_; }
  constexpr uint8_t tag() const { return static_cast<uint8_t>(raw_ >> 24); }
  constexpr uint32_t page() const { return (raw_ >> 8) & 0xFFFF; }
  constexpr uint32_t entry() const { return raw_ & 0xFF; }

 private:
  uint32_t raw_;
};

// FDNODE.FDA record; record n at byte n × 178. The reader keeps the record it read in this
// layout whatever the storage, with the texts turned into terminated ones in place.
//
//   OFFSET  SIZE  CONTENT
//      0     17   not read
//     17      2   cost of a call, signed; -2 (kNoCost) means none of its own
//     19      4   capability flag bits
//     23      1   speed code
//     24    1+30  system name
//     55    1+40  phone number
//     96    1+40  location
//    137    1+36  sysop name
//    174      4   not read
namespace node_record {
inline constexpr Field kCost{17, 2};
inline constexpr Field kFlags{19, 4};
inline constexpr Field kSpeed{23, 1};
inline constexpr Field kSystemName{24, 1 + 30};
inline constexpr Field kPhone{55, 1 + 40};
inline constexpr Field kLocation{96, 1 + 40};
inline constexpr Field kSysop{137, 1 + 36};
inline constexpr std::size_t kSize = 178;
inline constexpr int16_t kNoCost = -2;
// Characters of a text field, after its length byte.
constexpr std::size_t width(const Field& text) { return text.size - 1; }
static_assert(inOrder(kCost, kFlags, kSpeed, kSystemName, kPhone, kLocation, kSysop));
static_assert(kSysop.end() <= kSize);
}  // namespace node_record

// A line of a text storage (the raw nodelist, FDNET.PVT, FDPOINT.PVT) is read from its
// system-name field on, at most this much of it.
namespace text_line {
inline constexpr std::size_t kReadSize = 254;
inline constexpr std::size_t kLimit = 253;
}  // namespace text_line

// PHONE.FDA record; record n at byte n × 49, record 0 left empty (0 names none):
//
//   OFFSET  SIZE  CONTENT
//      0      4   not read
//      4    1+40  translation: an optional "Internet", the dial prefix, "/" and a suffix;
//                 "=" alone means a cost only
//     45      2   cost, signed; -32768 stands for the DOM record's cost, -1 for INTL's
//     47      2   not read
namespace phone_record {
inline constexpr Field kTranslation{4, 1 + 40};
inline constexpr std::size_t kTranslationWidth = kTranslation.size - 1;
inline constexpr Field kCost{45, 2};
inline constexpr std::size_t kSize = 49;
inline constexpr int16_t kCostOfDom = -32768;
inline constexpr int16_t kCostOfIntl = -1;
static_assert(inOrder(kTranslation, kCost) && kCost.end() <= kSize);
}  // namespace phone_record

}  // namespace nodelist::format
