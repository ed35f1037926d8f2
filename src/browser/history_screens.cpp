// The screens of HISTORY: "!" at the prompt lists the changes of the newest lists, H in the
// detail window shows one entry's history.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/fd_tessary.h"
#include "browser/history_view.h"
#include "browser/list_screen.h"
#include "browser/search_text.h"
#include "nodelist/front_door_node.h"
#include "nodelist/history_file.h"
#include "window/align.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEnter;
using window::keys::kTab;

constexpr window::Align kAlignLeft = window::Align::kLeft;

std::string text(const char* value) { return value != nullptr ? value : ""; }

// The last known fields of a removed entry, in one line.
std::string lastKnown(const nodelist::HistoryChange& change) {
  std::string fields;
  for (const std::string& line : browser::changedValues(change)) {
    if (!fields.empty()) fields += ", ";
    fields += line;
  }
  return fields;
}

std::string titleOf(const nodelist::History& history) {
  const std::vector<std::size_t> newest = nodelist::newestLists(history);
  if (newest.size() == 1)
    return " Changes in " + nodelist::listText(history.lists[newest[0]]) + " ";
  return " Changes in the newest lists ";
}

}  // namespace

nodelist::History FDTessary::loadHistory() {
  nodelist::History history = nodelist::readHistory(database->openDatabaseFile("HISTORY"));
  desktop->hideWindow(busyWindow);
  if (!history.present && database->anyFileChanged()) {
    // Gone with the database a rebuild swapped out: it did keep one.
    showMessage(database->changedFileMessage());
  } else if (!history.present) {
    showMessage(
        "This database keeps no history of changes yet: tessary-compile starts one (HISTORY) at"
        " its next rebuild");
  } else if (!history.damage.empty()) {
    showMessage(browser::damagedText(history));
  }
  return history;
}

void FDTessary::browseChanges(const std::string& addressText) {
  outcome = kOutcomeAbandoned;
  const nodelist::History history = loadHistory();
  if (!history.present || !history.damage.empty()) return;
  const std::vector<const nodelist::HistoryChange*> changes =
      browser::newestChanges(history, addressText, AKA{homeZone, homeNet, homeNode, 0});
  if (changes.empty()) {
    const std::vector<std::size_t> newest = nodelist::newestLists(history);
    std::string where = newest.size() == 1 ? nodelist::listText(history.lists[newest[0]])
                                           : std::string("the newest lists");
    showMessage(addressText.empty() ? "Nothing changed in " + where
                                    : "Nothing of " + addressText + " changed in " + where);
    return;
  }

  ListScreen s;
  s.level = browser::kLevelNodes;
  s.help = browser::HelpTopic::kChanges;
  s.title = titleOf(history);
  s.arrowAttr = colours[kBarColour];
  s.legend = browser::commonLegend(21);
  s.fill = [&](std::vector<browser::ListColumn>& columns, g_scrollmenu& menu, AKAList& addresses) {
    constexpr size_t kAddressCells = 15;
    size_t widest = kAddressCells;
    for (const nodelist::HistoryChange* c : changes) {
      widest = std::max(widest, browser::addressText(c->address).size());
    }
    const int addressEnd = 3 + static_cast<int>(widest);
    columns = {{"", 2, 2, kAlignLeft},
               {"Address", 4, addressEnd, kAlignLeft},
               {"System Name", addressEnd + 2, 45, kAlignLeft, browser::Grow::kText},
               {"Changed", 47, 75, kAlignLeft, browser::Grow::kText}};
    browser::addColumns(menu, columns, desktop->columns);
    FDNFind entry;
    for (const nodelist::HistoryChange* c : changes) {
      if (desktop->quitRequested()) break;
      std::string system = c->lastValue("system");
      if (c->kind == '~' && database->findAddress(entry, c->address) == 0) {
        system = text(entry.systemName());
      }
      const std::string what =
          c->kind == '-' ? "removed: " + lastKnown(*c) : browser::whatChanged(*c);
      const std::string kind(1, c->kind);
      if (addresses.add(c->address) == 0) break;
      if (menu.addLine(kind, browser::addressText(c->address), system, what) == 0) break;
    }
  };
  // A removed entry cannot be chosen or shown: its line names what it was.
  s.onKey = [&](int key, int32_t line) {
    if (key != kEnter && key != kTab) return false;
    if (line < 1 || static_cast<std::size_t>(line) > changes.size()) return false;
    const nodelist::HistoryChange& c = *changes[static_cast<std::size_t>(line - 1)];
    if (c.kind != '-') return false;
    showMessage(browser::addressText(c.address) + " was removed in " +
                    nodelist::listText(history.lists[c.list]) + "; last known " + lastKnown(c),
                " " + browser::addressText(c.address) + " ");
    return true;
  };

  const int key = runListScreen(s, nullptr, nullptr);
  outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
}

void FDTessary::showNodeHistory(const AKA& address) {
  const nodelist::History history = loadHistory();
  if (!history.present || !history.damage.empty()) return;
  const std::vector<const nodelist::HistoryChange*> changes = browser::changesOf(history, address);

  // Kept apart from the list screen it was opened from: the controller's address and
  // outcome stay as they were.
  const AKA chosenBefore = currentAddress;
  const uint16_t outcomeBefore = outcome;
  std::vector<std::pair<std::string, std::string>> rows;
  if (changes.empty() || changes.front()->kind != '+') {
    // Listed before the history began: its oldest list of that network is as far as it goes.
    const std::string network =
        changes.empty() ? std::string() : history.lists[changes.front()->list].network;
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < history.lists.size(); ++i) {
      if (network.empty() || history.lists[i].network == network) {
        oldest = i;
        break;
      }
    }
    if (!history.lists.empty()) {
      rows.emplace_back(nodelist::listText(history.lists[oldest]),
                        changes.empty() ? "listed, unchanged in every list kept since"
                                        : "listed already (the oldest list kept)");
    }
  }
  for (const nodelist::HistoryChange* c : changes) {
    const bool firstSeen = c == changes.front() && c->kind == '+';
    const std::string what = firstSeen        ? "first seen"
                             : c->kind == '+' ? "added again"
                             : c->kind == '-' ? "removed"
                                              : "changed";
    rows.emplace_back(nodelist::listText(history.lists[c->list]), what);
    for (const std::string& value : browser::changedValues(*c)) rows.emplace_back("", "  " + value);
  }

  ListScreen s;
  s.level = browser::kLevelNodes;
  s.help = browser::HelpTopic::kHistory;
  s.title = " History of " + browser::addressText(address) + " ";
  s.arrowAttr = colours[kBarColour];
  s.legend = {{58, "Esc", true}, {61, "-Back", false}};
  s.fill = [&](std::vector<browser::ListColumn>& columns, g_scrollmenu& menu, AKAList& addresses) {
    columns = {{"List", 2, 38, kAlignLeft, browser::Grow::kText},
               {"What", 40, 75, kAlignLeft, browser::Grow::kText}};
    browser::addColumns(menu, columns, desktop->columns);
    for (const auto& [list, what] : rows) {
      if (addresses.add(address) == 0) break;
      if (menu.addLine(list, what) == 0) break;
    }
  };
  // Nothing here to choose or open: only Esc leaves.
  s.onKey = [](int key, int32_t) { return key == kEnter || key == kTab; };
  if (rows.empty()) {
    showMessage("The history holds no list yet");
  } else {
    runListScreen(s, nullptr, nullptr);
  }
  currentAddress = chosenBefore;
  outcome = outcomeBefore;
}
