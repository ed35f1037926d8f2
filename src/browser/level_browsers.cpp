#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/aka_list.h"
#include "browser/fd_tessary.h"
#include "browser/search_text.h"
#include "menus/scroll_menu.h"
#include "nodelist/front_door_node.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEnter;
using window::keys::kEsc;
using window::keys::kLeft;
using window::keys::kRight;
using window::keys::kTab;

constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kTitleCentred = 1;  // window title and footer alignment
// runListScreen's answer when the list stayed empty.
constexpr int kNothingFound = -1;
constexpr char kLeftArrow[] = "\x1b";
constexpr char kRightArrow[] = "\x1a";

struct Column {
  const char* title;
  int start;
  int end;
  int align;
};

struct LegendItem {
  int col;
  const char* text;
  bool keyName;
};

// Enter, Tab and Esc with their words, from the column of "Enter".
std::vector<LegendItem> commonLegend(int enterCol) {
  return {{enterCol, "Enter", true},    {enterCol + 5, "-Select", false},
          {enterCol + 14, "Tab", true}, {enterCol + 17, "-Verbose", false},
          {enterCol + 27, "Esc", true}, {enterCol + 30, "-Abort", false}};
}

std::string number(unsigned value) { return std::to_string(value); }

std::string text(const char* value) { return value != nullptr ? value : ""; }

}  // namespace

struct FDTessary::ListScreen {
  int level = 0;
  std::string title;
  uint16_t arrowAttr = 0;
  std::vector<Column> columns;
  std::vector<LegendItem> legend;
  bool endsOnLeft = false;
  bool endsOnRight = false;
  bool mouseStaysOn = false;
  // A node's own entry alone is no point list.
  bool needsPoint = false;
  std::function<void()> firstSearch;
  std::function<std::vector<std::string>()> lineTexts;
  // Fills the menu and the addresses itself instead of walking the cursor.
  std::function<void(g_scrollmenu&, AKAList&)> fill;
};

int FDTessary::runListScreen(const ListScreen& screen, int32_t* position) {
  const int rows = desktop->rows;
  const int window = desktop->openFixedTitledWindow(1, 2, 78, rows - 2, screen.title.c_str(),
                                                    kTitleCentred, " Esc to Exit ", kTitleCentred);
  colourWindow(window, kFrameColour);

  int key = kNothingFound;
  AKAList addresses;
  {
    g_scrollmenu menu(desktop, window, 1, rows - 7, 0, colours[kTextColour], colours[kBarColour],
                      colours[kFrameColour], screen.arrowAttr, colours[kTextColour]);
    for (const Column& c : screen.columns) menu.addColumn(c.title, c.start, c.end, c.align);

    // Line n must always be address n: stop at the first entry that cannot be kept whole,
    // and at the first step that fails.
    bool anyPoint = false;
    if (screen.fill) {
      screen.fill(menu, addresses);
    } else {
      screen.firstSearch();
    }
    while (!screen.fill && cursor.done == 0) {
      const std::vector<std::string> texts = screen.lineTexts();
      const AKA address = cursor.address();
      if (addresses.add(address) == 0) break;
      std::vector<std::string_view> views(texts.begin(), texts.end());
      if (menu.addLine(std::span<const std::string_view>(views)) == 0) break;
      if (address.point != 0) anyPoint = true;
      FrontDoorNode* owner = cursor.database != nullptr ? cursor.database : database;
      if (owner->findNext(cursor) != 0) break;
    }
    desktop->hideWindow(busyWindow);

    const bool empty = screen.needsPoint ? !anyPoint : menu.lineCount == 0;
    if (empty) {
      showNothingFound(screen.level);
    } else {
      desktop->showWindow(window);
      desktop->drawSeparator(window, rows - 6);
      for (const LegendItem& item : screen.legend) {
        desktop->printAtAttr(window, item.text, item.col, rows - 5,
                             colours[item.keyName ? kKeyNameColour : kTextColour]);
      }
      desktop->enableMouse();

      int32_t start = position != nullptr && *position != 0 ? *position : g_scrollmenu::kFirstLine;
      AKAListIterator at(addresses);
      for (;;) {
        key = menu.run(start);
        at.restart();
        start = menu.currentLine;
        currentAddress = *at.goTo(static_cast<uint32_t>(start));
        if (position != nullptr) *position = start;
        if (key == kTab && showDetails() == 1) key = kEnter;
        if (key == kEnter || key == kEsc || (key == kLeft && screen.endsOnLeft) ||
            (key == kRight && screen.endsOnRight)) {
          break;
        }
      }
      if (!screen.mouseStaysOn) desktop->disableMouse();
    }
    desktop->hideWindow(window);
    desktop->closeWindow(window);
  }
  addresses.clear();
  return key;
}

void FDTessary::browseUsers(const std::string& searchName) {
  ListScreen s;
  s.level = browser::kLevelUsers;
  s.title = " Userlist Browser ";
  s.arrowAttr = colours[kUserArrowColour];
  // The third column starts right after the second: they share column 48.
  s.columns = {{"Name", 2, 22, kAlignLeft},
               {"Address", 24, 48, kAlignLeft},
               {"System Name", 48, 74, kAlignLeft}};
  s.legend = commonLegend(21);
  const std::string pattern = searchName + "_";
  s.firstSearch = [&] { database->findUser(cursor, pattern.c_str()); };
  s.lineTexts = [&] {
    std::string address = browser::addressText(cursor.address());
    std::string sysop = text(cursor.sysopName());
    return std::vector<std::string>{sysop, address, text(cursor.systemName())};
  };

  const int key = runListScreen(s, nullptr);
  outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
}

void FDTessary::browseZones() {
  ListScreen s;
  s.level = browser::kLevelZones;
  s.title = " Zones ";
  s.arrowAttr = colours[kBarColour];
  s.columns = {
      {"Zone", 2, 6, kAlignLeft}, {"ZC", 8, 35, kAlignLeft}, {"Zone Name", 37, 74, kAlignLeft}};
  s.legend = commonLegend(16);
  s.legend.push_back({55, kRightArrow, true});
  s.legend.push_back({57, "-Nets", false});
  s.endsOnRight = true;
  s.firstSearch = [&] { database->findZones(cursor); };
  s.lineTexts = [&] {
    std::string sysop = text(cursor.sysopName());
    return std::vector<std::string>{number(cursor.zone), sysop, text(cursor.systemName())};
  };

  const int key = runListScreen(s, &zoneListPosition);
  if (key == kRight) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelNets;
  } else {
    outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
  }
}

void FDTessary::browseNets() {
  ListScreen s;
  s.level = browser::kLevelNets;
  s.title = " Nets in zone " + number(currentAddress.zone) + " ";
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Net", 2, 6, kAlignLeft},
               {"NC", 8, 35, kAlignLeft},
               {"Net Name", 37, 65, kAlignLeft},
               {"Status", 68, 75, kAlignRight}};
  s.legend = commonLegend(10);
  s.legend.push_back({49, kLeftArrow, true});
  s.legend.push_back({51, "-Zones", false});
  s.legend.push_back({60, kRightArrow, true});
  s.legend.push_back({62, "-Nodes", false});
  s.endsOnLeft = true;
  s.endsOnRight = true;
  s.mouseStaysOn = true;
  const uint16_t zone = currentAddress.zone;
  s.firstSearch = [&] { database->findNets(cursor, zone); };
  s.lineTexts = [&] {
    std::string sysop = text(cursor.sysopName());
    std::string system = text(cursor.systemName());
    return std::vector<std::string>{number(cursor.net), sysop, system, statusText(cursor)};
  };

  const int key = runListScreen(s, &netListPosition);
  if (key == kRight) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelNodes;
  } else if (key == kLeft) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelZones;
    currentAddress.net = 0;
    netListPosition = 0;
  } else {
    outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
  }
}

void FDTessary::browseNodes() {
  ListScreen s;
  s.level = browser::kLevelNodes;
  s.title = " Nodes in net " + number(currentAddress.zone) + ":" + number(currentAddress.net) + " ";
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Node", 2, 6, kAlignLeft},
               {"Sysop", 8, 35, kAlignLeft},
               {"System Name", 37, 66, kAlignLeft},
               {"Status", 68, 75, kAlignRight}};
  s.legend = commonLegend(10);
  s.legend.push_back({49, kLeftArrow, true});
  s.legend.push_back({51, "-Nets", false});
  s.legend.push_back({59, kRightArrow, true});
  s.legend.push_back({61, "-Points", false});
  s.endsOnLeft = true;
  s.endsOnRight = true;
  const AKA scope = currentAddress;
  s.firstSearch = [&] { database->findNodes(cursor, scope.zone, scope.net); };
  s.lineTexts = [&] {
    std::string sysop = text(cursor.sysopName());
    std::string system = text(cursor.systemName());
    return std::vector<std::string>{number(cursor.node), sysop, system, statusText(cursor)};
  };

  const int key = runListScreen(s, &nodeListPosition);
  if (key == kRight) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelPoints;
  } else if (key == kLeft) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelNets;
    currentAddress.node = 0;
    nodeListPosition = 0;
  } else {
    outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
  }
}

void FDTessary::browsePoints() {
  ListScreen s;
  s.level = browser::kLevelPoints;
  s.title = " Points in node " + number(currentAddress.zone) + ":" + number(currentAddress.net) +
            "/" + number(currentAddress.node) + " ";
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Point", 2, 6, kAlignLeft},
               {"Sysop", 8, 35, kAlignLeft},
               {"System Name", 37, 74, kAlignLeft}};
  s.legend = commonLegend(16);
  s.legend.push_back({55, kLeftArrow, true});
  s.legend.push_back({57, "-Nodes", false});
  s.endsOnLeft = true;
  s.mouseStaysOn = true;
  s.needsPoint = true;
  const AKA scope = currentAddress;
  s.firstSearch = [&] { database->findPoints(cursor, scope.zone, scope.net, scope.node); };
  s.lineTexts = [&] {
    std::string sysop = text(cursor.sysopName());
    return std::vector<std::string>{number(cursor.point), sysop, text(cursor.systemName())};
  };

  const int key = runListScreen(s, nullptr);
  if (key == kNothingFound || key == kLeft) {
    // Nothing to show: back to the node list, on the line it was left on.
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelNodes;
    currentAddress.point = 0;
  } else {
    outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
  }
}

void FDTessary::browseText(const std::string& text) {
  ListScreen s;
  // Nothing found is told like an empty node list.
  s.level = browser::kLevelNodes;
  constexpr size_t kShownText = 50;
  s.title = " Entries with \"" + text.substr(0, kShownText) + "\" ";
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Address", 2, 16, kAlignLeft},
               {"System Name", 18, 41, kAlignLeft},
               {"Location", 43, 58, kAlignLeft},
               {"Sysop", 60, 75, kAlignLeft}};
  s.legend = commonLegend(21);
  s.fill = [&](g_scrollmenu& menu, AKAList& addresses) {
    std::vector<FrontDoorNode::TextMatch> matches;
    database->findText(text, matches);
    for (const FrontDoorNode::TextMatch& m : matches) {
      if (addresses.add(m.address) == 0) break;
      if (menu.addLine(browser::addressText(m.address), m.systemName, m.location, m.sysopName) == 0)
        break;
    }
  };

  const int key = runListScreen(s, nullptr);
  outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
}

void FDTessary::showNothingFound(int level) {
  static constexpr const char* kMessages[] = {"No Users Found", "No Zones Found", "No Nets Found",
                                              "No Nodes Found", "No Points Found"};
  const int middle = desktop->middleRow();
  messageWindow = desktop->openTitledWindow(25, middle - 2, 53, middle + 2, "", kAlignLeft,
                                            " Press a key ", kTitleCentred);
  colourWindow(messageWindow, kTextColour);
  desktop->showWindow(messageWindow);
  if (level >= 1 && level <= 5) desktop->printCentred(messageWindow, kMessages[level - 1], 2);
  desktop->getKey(0);
  desktop->closeWindow(messageWindow);
}

const char* FDTessary::statusText(const FDNFind& entry) {
  switch (entry.entryStatus) {
    case 2:
      return "(Region)";
    case 4:
      return "(Hub)";
    case 5:
      return "(Pvt)";
    case 6:
      return "(Hold)";
    case 7:
      return "(Down)";
    default:
      return "";
  }
}
