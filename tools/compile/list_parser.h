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
#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"
#include "user_key.h"

namespace compile {

// Status bytes of index entries.
constexpr int8_t kStatusNode = nodelist::format::entry_status::kNode;
constexpr int8_t kStatusZone = nodelist::format::entry_status::kZone;
constexpr int8_t kStatusRegion = nodelist::format::entry_status::kRegion;
constexpr int8_t kStatusHost = nodelist::format::entry_status::kHost;
constexpr int8_t kStatusHub = nodelist::format::entry_status::kHub;
constexpr int8_t kStatusPvt = nodelist::format::entry_status::kPvt;
constexpr int8_t kStatusHold = nodelist::format::entry_status::kHold;
constexpr int8_t kStatusDown = nodelist::format::entry_status::kDown;

// Record offsets are 24 bits wide.
constexpr uint32_t kMaxRecordOffset = nodelist::format::RecordRef::kMaxOffset;

// Plain data, no text of its own: a world list's entries are read without one allocation
// each.
struct ListEntry {
  Address address;
  int8_t status = kStatusNode;
  // The sysop's field ends the line as the record reader reads it (a CR cuts it short), so
  // its underscores stay as they are instead of standing for blanks.
  bool sysopAsIs = false;
  uint16_t hubNet = 0, hubNode = 0;
  uint32_t offset = 0;     // of the system-name field, in the stored file
  std::string_view sysop;  // its bytes in the source text, underscores and all
  int line = 0;
  UserSortKey user;  // with ListSource::userKeys, made where the line is read
};

// The sysop as the record reader will show it.
std::string shownSysop(const ListEntry& entry);
// The same for any sysop field: underscores turned to blanks unless asIs.
std::string shownField(std::string_view raw, bool asIs);

struct ListSource {
  std::string name;              // for messages
  std::string_view text;         // the file's bytes
  uint32_t base = 0;             // where the text starts in the stored file
  std::optional<uint16_t> zone;  // zone for lines before any Zone line
  bool pointList = false;        // only Boss lines and the points below them
  bool userKeys = false;         // each entry gets its sysop's user key (ListEntry::user)
};

struct ListEnd {
  // The first line whose record offset does not fit in 24 bits, 0 when all do. The reading
  // stops there: every line after it lies further still.
  int pastRecordOffsets = 0;
};

// Called with each entry as it is read.
using EntrySink = std::function<void(const ListEntry&)>;

// A big list is read in parts at once, each from a line that starts a net; what they say
// and the entries come out in the order of the lines, as from a reading in one.
struct ListSplit {
  std::size_t minPart = std::size_t{256} << 10;  // bytes of a part at least; 0: no least
  std::size_t mostParts = 0;                     // 0: one a processor, at most 4
};

// progress gets the number of bytes read so far, now and then. meanwhile is called once,
// while the parts are read (before the reading when there is one).
ListEnd parseList(const ListSource& source, Diagnostics& diagnostics, const EntrySink& sink,
                  const std::function<void(std::size_t)>& progress = {},
                  const ListSplit& split = {}, const std::function<void()>& meanwhile = {});
// The same, the entries kept in order.
ListEnd parseList(const ListSource& source, Diagnostics& diagnostics,
                  std::vector<ListEntry>& entries,
                  const std::function<void(std::size_t)>& progress = {},
                  const ListSplit& split = {});

}  // namespace compile
