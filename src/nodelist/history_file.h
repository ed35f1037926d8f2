#pragma once
// Reads HISTORY, the text file tessary-compile keeps beside the database: one line a list
// compiled and one a change (entry added, removed or changed, with the fields that changed).
// The layout is described in tools/compile/README.md; this is the browser's reader of it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/aka.h"
#include "platform/files/files.h"

namespace nodelist {

struct HistoryList {
  std::string network;
  uint32_t date = 0;  // yyyymmdd, 0 when the list named none
  std::string day;    // "362", empty when the list named none
};

// A field of a change: for an added entry its value is in after, for a removed one in before.
struct HistoryValue {
  std::string field, before, after;
};

struct HistoryChange {
  char kind = '~';       // '+' added, '-' removed, '~' changed
  std::size_t list = 0;  // into History::lists
  AKA address;
  std::vector<HistoryValue> values;
  // The value of a field as the entry was last known ("" when not given).
  std::string lastValue(std::string_view field) const;
  // The fields that changed, "sysop, flags".
  std::string fieldNames() const;
};

struct History {
  bool present = false;  // the file is there
  std::string damage;    // why it cannot be read, empty when whole
  std::vector<HistoryList> lists;
  std::vector<HistoryChange> changes;  // in the order of the file: by list, then address
};

// A file bigger than this is not one tessary-compile wrote.
inline constexpr std::size_t kHistoryLimit = std::size_t{256} << 20;

// Reads the text of a HISTORY. Not ours, cut or with a line that cannot be read: damage says
// where and what, and nothing else is kept.
History parseHistory(std::string_view text);

// HISTORY in the database folder (a DOS path ending in a separator, as the database keeps it).
History readHistory(const std::string& nodelistFolder);
// HISTORY from a file opened for it; nullptr: none kept.
History readHistory(std::unique_ptr<platform::FileHandle> file);

// The newest list of each network, indexes into lists.
std::vector<std::size_t> newestLists(const History& history);

// "Friday, 1996-12-27": the weekday and date of a yyyymmdd, "no date" for 0.
std::string dateText(uint32_t date);

// "362 (Friday, 1996-12-27)": a list as the screens name it.
std::string listText(const HistoryList& list);

}  // namespace nodelist
