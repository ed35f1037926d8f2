#pragma once
// NODELIST.FDX, USERLIST.FDX and PHONE.FDX: B-trees of fixed-size pages. Page n starts at
// byte n × page size; page 0 holds the header, so no tree page has number 0. Numbers are
// little-endian unless a table says big-endian. The compiler writes these files and the
// browser reads them, each with code of its own: only the description is shared.
#include <cstddef>
#include <cstdint>

#include "nodelist/format/field.h"

namespace nodelist::format {

// Header of every index file (page 0; the reader keeps its first 16 bytes):
//
//   OFFSET  SIZE  CONTENT
//      0      8   not interpreted (written as zeros)
//      8      4   root page number; 0 for an empty tree
//     12      4   page size, which names the file: 741, 1061 or 933
namespace index_header {
inline constexpr Field kRootPage{8, 4};
inline constexpr Field kPageSize{12, 4};
inline constexpr std::size_t kSize = 16;
}  // namespace index_header

// NODELIST.FDX continues its header past byte 15 (the rest of the 34 bytes at 272 is not
// interpreted):
//
//   OFFSET  SIZE  CONTENT
//    256    1+3   extension of the raw nodelist NODELIST.<ext>: a length byte, 3 characters
//    260      1   format byte, must be 2
//    262      1   kept by the reader, not interpreted (signed)
//    272     34   nodelist information, kept whole by the reader:
//    272      2     revision marker: 0 the newer database layout, anything else the older
//    274      2     own country code (newer layout only)
//    276      4     a value kept with the newer layout, zeroed with the older
namespace node_index_header {
inline constexpr Field kExtension{256, 1 + 3};
inline constexpr std::size_t kExtensionChars = 3;
inline constexpr Field kFormat{260, 1};
inline constexpr uint8_t kFormatValue = 2;
inline constexpr Field kHeaderByte{262, 1};
// The reader takes everything up to the header byte in one read.
inline constexpr std::size_t kReadSize = kHeaderByte.end();
inline constexpr Field kInfo{272, 34};
inline constexpr Field kRevision{272, 2};
inline constexpr Field kOwnCountry{274, 2};
inline constexpr Field kInfoValue{276, 4};
inline constexpr uint16_t kRevisionNewer = 0;
inline constexpr uint16_t kRevisionOlder = 1;
static_assert(inOrder(index_header::kPageSize, kExtension, kFormat, kHeaderByte, kInfo));
static_assert(kInfo.offset == kRevision.offset && inOrder(kRevision, kOwnCountry, kInfoValue) &&
              kInfoValue.end() <= kInfo.end());
}  // namespace node_index_header

// A tree page of any index file:
//
//   OFFSET  SIZE  CONTENT
//      0      1   entry count, 1 to 32 (0 marks a bad page)
//      1      4   leftmost child page, the keys below entry 0; 0 in a leaf, and only there
//      5   32 × n entries in key order, n bytes each; only the first count are read
//
// Every entry starts alike:
//
//   OFFSET  SIZE  CONTENT
//      0      4   record reference (a PHONE.FDA record number in the phone index)
//      4      4   child page, the keys between this entry and the next; 0 in a leaf
namespace index_page {
inline constexpr Field kCount{0, 1};
inline constexpr Field kLeftmostChild{1, 4};
inline constexpr std::size_t kEntriesOffset = 5;
inline constexpr std::size_t kMaxEntries = 32;
inline constexpr Field kEntryRecord{0, 4};
inline constexpr Field kEntryChild{4, 4};
// A page holds a header and room for 32 entries, whatever its count.
constexpr std::size_t pageSize(std::size_t entrySize) {
  return kEntriesOffset + kMaxEntries * entrySize;
}
static_assert(inOrder(kCount, kLeftmostChild) && kLeftmostChild.end() == kEntriesOffset);
static_assert(inOrder(kEntryRecord, kEntryChild));
}  // namespace index_page

// Entry of NODELIST.FDX, keyed by address:
//
//   OFFSET  SIZE  CONTENT
//      0      4   record reference (record_file.h)
//      4      4   child page
//      8      1   not read
//      9      2   zone, big-endian
//     11      2   net, big-endian
//     13      2   node, big-endian
//     15      2   point, big-endian
//     17      2   hub net
//     19      2   hub node
//     21      1   status byte, signed (entry_status below)
//     22      1   not read
namespace node_entry {
inline constexpr Field kRecordRef = index_page::kEntryRecord;
inline constexpr Field kChild = index_page::kEntryChild;
inline constexpr Field kZone{9, 2};
inline constexpr Field kNet{11, 2};
inline constexpr Field kNode{13, 2};
inline constexpr Field kPoint{15, 2};
inline constexpr Field kHubNet{17, 2};
inline constexpr Field kHubNode{19, 2};
inline constexpr Field kStatus{21, 1};
inline constexpr std::size_t kSize = 23;
inline constexpr std::size_t kPageSize = index_page::pageSize(kSize);
static_assert(inOrder(kRecordRef, kChild, kZone, kNet, kNode, kPoint, kHubNet, kHubNode, kStatus));
static_assert(kStatus.end() <= kSize && kPageSize == 741);
}  // namespace node_entry

// Entry of USERLIST.FDX, keyed by sysop name:
//
//   OFFSET  SIZE  CONTENT
//      0      4   record reference (record_file.h)
//      4      4   child page
//      8     16   key: the mark byte 24, then the name in upper case, blank-padded to 15
//     24      2   zone, big-endian
//     26      2   net, big-endian
//     28      2   node, big-endian
//     30      2   point, big-endian
//     32      1   status byte, signed (entry_status below)
namespace user_entry {
inline constexpr Field kRecordRef = index_page::kEntryRecord;
inline constexpr Field kChild = index_page::kEntryChild;
inline constexpr Field kKey{8, 16};
inline constexpr uint8_t kKeyMark = 24;
inline constexpr std::size_t kNameWidth = kKey.size - 1;
inline constexpr Field kZone{24, 2};
inline constexpr Field kNet{26, 2};
inline constexpr Field kNode{28, 2};
inline constexpr Field kPoint{30, 2};
inline constexpr Field kStatus{32, 1};
inline constexpr std::size_t kSize = 33;
inline constexpr std::size_t kPageSize = index_page::pageSize(kSize);
static_assert(inOrder(kRecordRef, kChild, kKey, kZone, kNet, kNode, kPoint, kStatus));
static_assert(kStatus.end() == kSize && kPageSize == 1061);
}  // namespace user_entry

// Entry of PHONE.FDX, keyed by phone prefix:
//
//   OFFSET  SIZE  CONTENT
//      0      4   PHONE.FDA record number (record_file.h); 0 names none
//      4      4   child page
//      8    1+20  key: a length byte and up to 20 characters, a prefix such as 49-, or one
//                 of the words INTL and DOM
namespace phone_entry {
inline constexpr Field kRecord = index_page::kEntryRecord;
inline constexpr Field kChild = index_page::kEntryChild;
inline constexpr Field kKey{8, 1 + 20};
inline constexpr std::size_t kKeyWidth = kKey.size - 1;
inline constexpr std::size_t kSize = 29;
inline constexpr std::size_t kPageSize = index_page::pageSize(kSize);
static_assert(inOrder(kRecord, kChild, kKey) && kKey.end() == kSize && kPageSize == 933);
}  // namespace phone_entry

// Status byte of node and user entries: what the nodelist line's keyword made the entry.
namespace entry_status {
inline constexpr int8_t kNode = 0;
inline constexpr int8_t kZone = 1;
inline constexpr int8_t kRegion = 2;
inline constexpr int8_t kHost = 3;
inline constexpr int8_t kHub = 4;
inline constexpr int8_t kPvt = 5;
inline constexpr int8_t kHold = 6;
inline constexpr int8_t kDown = 7;
}  // namespace entry_status

}  // namespace nodelist::format
