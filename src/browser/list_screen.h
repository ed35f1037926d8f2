#pragma once
// What a list screen is made of, for the screens that run one (runListScreen).
#include <functional>
#include <string>
#include <vector>

#include "browser/aka_list.h"
#include "browser/fd_tessary.h"
#include "browser/help_texts.h"
#include "browser/screen_layout.h"
#include "menus/scroll_menu.h"

namespace browser {

struct LegendItem {
  int col;
  const char* text;
  bool keyName;
};

// Enter, Tab and Esc with their words, from the column of "Enter".
inline std::vector<LegendItem> commonLegend(int enterCol) {
  return {{enterCol, "Enter", true},    {enterCol + 5, "-Select", false},
          {enterCol + 14, "Tab", true}, {enterCol + 17, "-Verbose", false},
          {enterCol + 27, "Esc", true}, {enterCol + 30, "-Abort", false}};
}

// The columns as wide as the menu's window is now.
inline void addColumns(g_scrollmenu& menu, const std::vector<ListColumn>& columns,
                       int screenColumns) {
  const bool whole = showsWholeTexts(screenColumns);
  for (const ListColumn& c : widenedColumns(columns, screenColumns - kBaseColumns)) {
    menu.addColumn(c.title, c.start, c.end, c.align, whole ? 0 : c.cutAt80);
  }
}

}  // namespace browser

struct FDTessary::ListScreen {
  int level = 0;
  std::string title;
  uint16_t arrowAttr = 0;
  std::vector<browser::ListColumn> columns;
  std::vector<browser::LegendItem> legend;
  bool endsOnLeft = false;
  bool endsOnRight = false;
  bool mouseStaysOn = false;
  // A node's own entry alone is no point list.
  bool needsPoint = false;
  std::function<void()> firstSearch;
  // An entry's texts, one per column, into texts: the same strings serve every line, so a
  // long list makes no string of its own per line. An entry without a database (one not
  // read yet) gives what the index alone tells.
  std::function<void(FDNFind& entry, std::vector<std::string>& texts)> lineTexts;
  // Whether a line's record is read only when the line is first drawn: a list whose first
  // column (what typed keys find) comes from the index, not from the records.
  bool readsWhenDrawn = false;
  // Whether the cursor's entry gets a line; empty: every one.
  std::function<bool()> keep;
  // Fills the menu and the addresses itself instead of walking the cursor; it lays out
  // the columns (at 80 columns, in `columns`) after seeing what it found, and adds them
  // to the menu with addColumns.
  std::function<void(std::vector<browser::ListColumn>& columns, g_scrollmenu&, AKAList&)> fill;
  // The entry status of each line fill made, when it keeps them.
  const std::vector<int16_t>* fillStatuses = nullptr;
  // What the remembered position belongs to: the zone of a net list, zone and net of a
  // node list.
  AKA scope;
  // Back from the level below, the bar goes to the line of the entry left: the number of
  // address parts that name it (1 zone, 2 net, 3 node; 0 none).
  int backParts = 0;
  // Typed keys that move the bar to the first line whose first column begins with them.
  enum class Jump { kNone, kDigits, kLetters } jump = Jump::kNone;
  // Keys the screen takes before the list's own (Enter or Tab on a line that names no entry
  // any more); true when it took the key and the list goes on. line counts from 1.
  std::function<bool(int key, int32_t line)> onKey;
  // What F1 shows.
  browser::HelpTopic help = browser::HelpTopic::kNodes;
};
