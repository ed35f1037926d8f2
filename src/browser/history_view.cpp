#include "browser/history_view.h"

#include <algorithm>

#include "browser/search_text.h"

namespace browser {

namespace {

bool matches(const SearchRequest& request, bool all, const AKA& a) {
  if (all) return true;
  const AKA& want = request.address;
  switch (request.level) {
    case kLevelZones:
      return true;
    case kLevelNets:
      return a.zone == want.zone;
    case kLevelNodes:
      return a.zone == want.zone && a.net == want.net;
    case kLevelPoints:
      return a.zone == want.zone && a.net == want.net && a.node == want.node;
    case kLevelExact:
      return a == want;
    default:
      return false;  // a name is no address
  }
}

}  // namespace

std::vector<const nodelist::HistoryChange*> newestChanges(const nodelist::History& history,
                                                          std::string_view addressText, AKA home) {
  const std::size_t first = addressText.find_first_not_of(' ');
  const bool all = first == std::string_view::npos;
  const SearchRequest request =
      all ? SearchRequest{} : classifySearchText(addressText.substr(first), home);
  const std::vector<std::size_t> newest = nodelist::newestLists(history);
  std::vector<const nodelist::HistoryChange*> found;
  if (request.outOfRange) return found;
  for (const nodelist::HistoryChange& c : history.changes) {
    if (std::find(newest.begin(), newest.end(), c.list) == newest.end()) continue;
    if (matches(request, all, c.address)) found.push_back(&c);
  }
  return found;
}

std::vector<const nodelist::HistoryChange*> changesOf(const nodelist::History& history,
                                                      const AKA& address) {
  std::vector<const nodelist::HistoryChange*> found;
  for (const nodelist::HistoryChange& c : history.changes) {
    if (c.address == address) found.push_back(&c);
  }
  return found;
}

std::string whatChanged(const nodelist::HistoryChange& change) {
  if (change.kind == '+') return "added";
  if (change.kind == '-') return "removed";
  return change.fieldNames();
}

std::string shownValue(std::string_view field, const std::string& value) {
  if (field == "status" && value.empty()) return "normal";
  if (value.empty()) return "(none)";
  return value;
}

std::vector<std::string> changedValues(const nodelist::HistoryChange& change) {
  std::vector<std::string> lines;
  for (const nodelist::HistoryValue& v : change.values) {
    std::string line = v.field + ": ";
    if (change.kind == '~') {
      line += shownValue(v.field, v.before) + " -> " + shownValue(v.field, v.after);
    } else {
      line += shownValue(v.field, change.kind == '-' ? v.before : v.after);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string damagedText(const nodelist::History& history) {
  return "The history of changes (HISTORY) is damaged (" + history.damage +
         "); the next compile starts it anew";
}

}  // namespace browser
