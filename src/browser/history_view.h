#pragma once
// What the screens and the JSON lines show of HISTORY: the changes of the newest lists, an
// address's own history, and the words for each.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/aka.h"
#include "nodelist/history_file.h"

namespace browser {

// The changes of each network's newest list whose address the text names, as the prompt
// reads an address ("2:5020/?" a net, "2:5020/909" one entry, "?:" or nothing every one),
// completed from home.
std::vector<const nodelist::HistoryChange*> newestChanges(const nodelist::History& history,
                                                          std::string_view addressText, AKA home);

// Every change of one address, oldest first.
std::vector<const nodelist::HistoryChange*> changesOf(const nodelist::History& history,
                                                      const AKA& address);

// "added", "removed", or the fields changed ("sysop, flags").
std::string whatChanged(const nodelist::HistoryChange& change);

// "sysop: Old Sysop -> New Sysop" for each field of a change; for an added or removed
// entry "sysop: Sy Two".
std::vector<std::string> changedValues(const nodelist::HistoryChange& change);

// A field's value as the screens say it: the status of a plain node is "normal".
std::string shownValue(std::string_view field, const std::string& value);

// What the screens say of a damaged history.
std::string damagedText(const nodelist::History& history);

}  // namespace browser

class FrontDoorNode;

namespace browser {

// One JSON object a line for each change newestChanges finds, the system name of a changed
// entry from the database, until the sink wants no more. Returns the number handed to it;
// problem says why there is nothing to read (no HISTORY, a damaged one).
std::size_t writeChangeLines(FrontDoorNode& database, const nodelist::History& history,
                             std::string_view addressText, AKA home,
                             const std::function<bool(std::string_view)>& sink,
                             std::string& problem);

}  // namespace browser
