// --json '!...': the changes of the newest lists as JSON Lines.
#include <cstdio>
#include <string>

#include "browser/history_view.h"
#include "browser/json_lines.h"
#include "browser/search_text.h"
#include "nodelist/front_door_node.h"

namespace browser {
namespace {

// Output goes to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t{64} * 1024;

void appendString(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":";
  appendJsonText(out, value);
}

std::string isoDate(uint32_t date) {
  if (date == 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
  return text;
}

}  // namespace

std::size_t writeChangeLines(FrontDoorNode& database, const nodelist::History& history,
                             std::string_view addressText, AKA home,
                             const std::function<bool(std::string_view)>& sink,
                             std::string& problem) {
  // Gone with the database a rebuild swapped out: the caller tells that the files changed.
  if (!history.present && database.anyFileChanged()) return 0;
  if (!history.present) {
    problem = "this database keeps no history of changes yet (HISTORY)";
    return 0;
  }
  if (!history.damage.empty()) {
    problem = damagedText(history);
    return 0;
  }
  const std::vector<const nodelist::HistoryChange*> changes =
      newestChanges(history, addressText, home);
  std::string out;
  FDNFind entry;
  std::size_t handed = 0, pending = 0;
  for (const nodelist::HistoryChange* c : changes) {
    const nodelist::HistoryList& list = history.lists[c->list];
    out += "{\"change\":\"";
    out += c->kind == '+' ? "added" : c->kind == '-' ? "removed" : "changed";
    out += "\",";
    appendString(out, "address", browser::addressText(c->address));
    out += ",\"list\":{";
    appendString(out, "network", list.network);
    out += ',';
    appendString(out, "day", list.day);
    out += ',';
    appendString(out, "date", isoDate(list.date));
    out += "},";
    std::string system = c->lastValue("system");
    if (c->kind == '~' && database.findAddress(entry, c->address) == 0 &&
        entry.systemName() != nullptr) {
      system = entry.systemName();
    }
    appendString(out, "system", system);
    out += ",\"fields\":{";
    bool first = true;
    for (const nodelist::HistoryValue& v : c->values) {
      if (!first) out += ',';
      first = false;
      if (c->kind == '~') {
        out += '"';
        out += v.field;
        out += "\":{";
        appendString(out, "old", v.before);
        out += ',';
        appendString(out, "new", v.after);
        out += '}';
      } else {
        appendString(out, v.field, c->kind == '-' ? v.before : v.after);
      }
    }
    out += "}}\n";
    ++pending;
    if (out.size() >= kFlushSize) {
      if (!sink(out)) return handed;
      handed += pending;
      pending = 0;
      out.clear();
    }
  }
  if (!out.empty() && sink(out)) handed += pending;
  return handed;
}

}  // namespace browser
