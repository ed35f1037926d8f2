#pragma once
// HISTORY, our own text file in the database folder: what changed from one compiled list to
// the next, so the browser can say what is new, what is gone and since when a node is listed.
// Written whole by every compile that replaces a database, like the other files.
//
//   TESSARY HISTORY 1
//   =<TAB>2026-12-27<TAB>362<TAB>FidoNet                  a list compiled
//   +<TAB>2026-12-27<TAB>362<TAB>FidoNet<TAB>2:280/101<TAB>system<TAB>Fido Node<TAB>...
//   -<TAB>...<TAB>2:280/102<TAB>field<TAB>last value ...  removed, with its last fields
//   ~<TAB>...<TAB>2:280/103<TAB>sysop<TAB>old<TAB>new ... changed: field, old, new
//   END
//
// Every line ends in LF. A change line follows the "=" line of its list. Values escape a
// backslash, TAB, CR, LF and other control bytes (\\ \t \r \n \xHH). The date is "-" and the
// day "---" when the list's first line names none. The END line shows that nothing was cut.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address.h"
#include "result.h"

namespace compile {

inline constexpr const char* kHistoryName = "HISTORY";
// Far beyond 104 weeks of the world list's changes; anything bigger is not ours.
inline constexpr std::size_t kHistoryLimit = std::size_t{256} << 20;

// The fields compared, in the order they are written.
inline constexpr std::array<std::string_view, 8> kHistoryFields{
    "status", "system", "location", "sysop", "phone", "baud", "flags", "hub"};

// One entry as the comparison sees it: where its line lies and what the index says of it.
struct HistoryNode {
  Address address;
  int8_t status = 0;
  uint16_t hubNet = 0, hubNode = 0;
  std::string_view record;  // from the system name to the line's end
};

// The text from the system name (at offset) to the line's end.
std::string_view recordAt(std::string_view text, uint32_t offset);

// The list a compile is of.
struct ListStamp {
  std::string network;  // "FidoNet", "fsxNet"
  uint32_t date = 0;    // yyyymmdd, 0 when unknown
  std::string day;      // "362", empty when unknown
  bool operator==(const ListStamp& o) const {
    return network == o.network && date == o.date && day == o.day;
  }
};

// The list of network whose first line this is.
ListStamp listStampOf(std::string_view firstLine, std::string network);

// The fields of an entry, as kHistoryFields names them.
std::array<std::string, kHistoryFields.size()> historyFieldsOf(const HistoryNode& n);

struct ChangeCounts {
  std::size_t added = 0, removed = 0, changed = 0;
};

// Compares old with new entries by address (both sorted by address). listOf gives the list
// an address of the new database comes from; each list gets its part, changed or not.
struct HistoryBuild {
  struct Network {
    ListStamp stamp;
    std::string lines;  // the change lines, without the list's "=" line
    ChangeCounts counts;
  };
  std::vector<Network> networks;
};
HistoryBuild compareEntries(const std::vector<HistoryNode>& before,
                            const std::vector<HistoryNode>& after,
                            const std::function<const ListStamp&(uint16_t zone)>& listOf);

// The "=" line of a list.
std::string listLine(const ListStamp& stamp);

// Checks an existing HISTORY and gives its lines without header and END. Fails with the
// line number and what is wrong when it is not one of ours or was cut.
Result<std::string> historyBody(std::string_view text);

// The last list a body holds of network, or none.
std::optional<ListStamp> lastListOf(std::string_view body, std::string_view network);

// Header, body and END, with each network's oldest lists beyond keep dropped.
std::string historyFile(std::string_view body, std::size_t keep);

}  // namespace compile
