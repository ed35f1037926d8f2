#pragma once
// The nodes file: nodes to keep as fixed records in FDNODE.FDA instead of nodelist lines.
//
// One node a line, fields separated by "|"; ";" starts a comment line, blank lines are
// skipped:
//
//   address|system name|location|sysop|phone|baud|flags|cost
//   2:280/1|Example Mail|Some City|John Doe|49-30-555-123|9600|CM,XA,V32B|12
//
// address  Z:N/F or Z:N/F.P; an address that is also in a list is stored here instead
// baud     a baud rate of the chosen layout's speed table, or #N for speed code N (0-255)
// flags    comma-separated flag names of the chosen layout (CM, XA, V32B, ...); may be empty
// cost     -32768 to 32767, or empty for none (stored as -2)
// Texts longer than their fields (30, 40, 40, 36, 40) are cut with a warning.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address.h"
#include "diagnostics.h"
#include "nodelist/format/record_file.h"

namespace compile {

constexpr std::size_t kNodeRecordSize = nodelist::format::node_record::kSize;
// What the reader can address of FDNODE.FDA: record numbers of 24 bits, and a record's start
// within 2 GiB (it seeks with a signed 32-bit offset).
constexpr std::size_t kMaxNodeRecords =
    std::min<std::size_t>(std::size_t{nodelist::format::RecordRef::kMaxOffset} + 1,
                          std::size_t{INT32_MAX} / kNodeRecordSize + 1);
constexpr int16_t kNoCost = nodelist::format::node_record::kNoCost;

struct NodeRecord {
  Address address;
  std::string systemName, location, sysop, phone;
  uint8_t speedCode = 0;
  uint32_t flags = 0;
  int16_t cost = kNoCost;
  int line = 0;
};

// Flag bit for a flag name under a layout (0 older, 1 newer); nullopt when it has none.
std::optional<int> flagBit(std::string_view name, int layout);
// Speed code of a baud rate under a layout; nullopt when the table has no such rate.
std::optional<uint8_t> speedCodeOf(uint32_t baud, int layout);

void parseNodeDataFile(std::string_view text, const std::string& name, int layout,
                       Diagnostics& diagnostics, std::vector<NodeRecord>& records);

// The 178-byte record.
std::vector<uint8_t> nodeRecordBytes(const NodeRecord& record);

}  // namespace compile
