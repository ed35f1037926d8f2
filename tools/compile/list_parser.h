#pragma once
// Reads a nodelist, a private list or a Boss-format point list (they share one line format)
// and yields one entry per line that can be indexed. Lines that cannot be are reported with
// their file name and line number and skipped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address.h"
#include "diagnostics.h"

namespace compile {

// Status bytes of index entries.
constexpr int8_t kStatusNode = 0;
constexpr int8_t kStatusZone = 1;
constexpr int8_t kStatusRegion = 2;
constexpr int8_t kStatusHost = 3;
constexpr int8_t kStatusHub = 4;
constexpr int8_t kStatusPvt = 5;
constexpr int8_t kStatusHold = 6;
constexpr int8_t kStatusDown = 7;

// Record offsets are 24 bits wide.
constexpr uint32_t kMaxRecordOffset = 0xFFFFFF;

struct ListEntry {
  Address address;
  int8_t status = kStatusNode;
  uint16_t hubNet = 0, hubNode = 0;
  uint32_t offset = 0;  // of the system-name field, in the stored file
  std::string sysop;    // as the record reader will show it
  int line = 0;
};

struct ListSource {
  std::string name;              // for messages
  std::string_view text;         // the file's bytes
  uint32_t base = 0;             // where the text starts in the stored file
  std::optional<uint16_t> zone;  // zone for lines before any Zone line
  bool pointList = false;        // only Boss lines and the points below them
};

// progress gets the number of bytes read so far, now and then.
void parseList(const ListSource& source, Diagnostics& diagnostics, std::vector<ListEntry>& entries,
               const std::function<void(std::size_t)>& progress = {});

// The text of field n counted from the system-name field, as the record reader takes it:
// the line cut to 253 characters, underscores turned to blanks unless it is the last field.
std::string recordField(std::string_view fromName, int n);

}  // namespace compile
