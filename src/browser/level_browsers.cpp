#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/aka_list.h"
#include "browser/fd_tessary.h"
#include "browser/help_texts.h"
#include "browser/list_screen.h"
#include "browser/network_names.h"
#include "browser/node_status.h"
#include "browser/screen_layout.h"
#include "browser/search_text.h"
#include "menus/scroll_menu.h"
#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEnter;
using window::keys::kEsc;
using window::keys::kF1;
using window::keys::kLeft;
using window::keys::kRefresh;
using window::keys::kRight;
using window::keys::kTab;

// runListScreen's answer when the list stayed empty.
constexpr int kNothingFound = -1;
// In code page 437 the cells 0x1B and 0x1A show as arrows. Here they are glyphs to draw, not an
// escape sequence or a key.
constexpr char kLeftArrow[] = "\x1b";
constexpr char kRightArrow[] = "\x1a";
// Keys typed further apart than this start a new text to find.
constexpr int64_t kJumpPauseMs = 1000;

using browser::addColumns;
using browser::commonLegend;
using browser::Grow;
using browser::LegendItem;
using Column = browser::ListColumn;

std::string number(unsigned value) { return std::to_string(value); }

// The entry as the index gave it, with or without the database to read its record from.
void setIndexed(FDNFind& entry, const AKA& address, int16_t status, uint32_t recordRef,
                FrontDoorNode* database) {
  entry.zone = address.zone;
  entry.net = address.net;
  entry.node = address.node;
  entry.point = address.point;
  entry.entryStatus = status;
  entry.recordRef = recordRef;
  entry.database = database;
}
void setIndexed(FDNFind& entry, const FDNFind& from, FrontDoorNode* database) {
  setIndexed(entry, from.address(), from.entryStatus, from.recordRef, database);
}

// The number into text, keeping its room.
void assignNumber(std::string& text, uint16_t value) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.assign(digits, end);
}

// The record's widths, to which the whole texts are cut at 80 columns.
namespace node_record = nodelist::format::node_record;
constexpr int kSystemCut = static_cast<int>(node_record::width(node_record::kSystemName));
constexpr int kLocationCut = static_cast<int>(node_record::width(node_record::kLocation));
constexpr int kSysopCut = static_cast<int>(node_record::width(node_record::kSysop));

// The widest window a line drawn reads its record through: the first one a file opens,
// never grown. The lines of a page lie scattered over the net's stretch of the list (a hub's
// nodes follow the hub), so grown windows served a page of 18 with 258 KB read.
constexpr std::size_t kPageWindow = std::size_t{4} * 1024;

// The most lines whose room a listing takes at once; a longer one grows as it goes.
constexpr std::size_t kReservedLines = 4096;

// Rows of a list window below the list: the separator, the legend, the bottom frame.
constexpr int kRowsBelowList = 7;

g_rect listWindowAt(int columns, int rows) { return g_rect{1, 2, columns - 2, rows - 2}; }

}  // namespace

namespace {

bool sameParts(const AKA& a, const AKA& b, int parts) {
  // Parts count from the left, so a net matches only within the same zone. The zone is compared
  // even for 0 parts, which is why startLine tests backParts first.
  return a.zone == b.zone && (parts < 2 || a.net == b.net) && (parts < 3 || a.node == b.node);
}

bool beginsWith(std::string_view text, std::string_view typed) {
  if (text.size() < typed.size()) return false;
  for (size_t i = 0; i < typed.size(); ++i) {
    if (platform::asciiLower(text[i]) != platform::asciiLower(typed[i])) return false;
  }
  return true;
}

// Letters exclude blanks and digits, so typed letters can match a name only up to its first other
// character.
bool isJumpKey(int key, FDTessary::ListScreen::Jump jump) {
  using Jump = FDTessary::ListScreen::Jump;
  if (jump == Jump::kDigits) return key >= '0' && key <= '9';
  if (jump == Jump::kLetters) return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
  return false;
}

}  // namespace

namespace {

// The line of the address in a list read again; when it is gone, the first line after it
// (lists in address order) or the line at the same place.
int32_t lineAfterRefill(const std::vector<AKA>& lines, const AKA& address, int32_t oldLine,
                        bool inAddressOrder) {
  auto key = [](const AKA& a) {
    return (uint64_t{a.zone} << 48) | (uint64_t{a.net} << 32) | (uint64_t{a.node} << 16) | a.point;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == address) return static_cast<int32_t>(i + 1);
  }
  if (inAddressOrder) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (key(lines[i]) > key(address)) return static_cast<int32_t>(i + 1);
    }
  }
  const auto count = static_cast<int32_t>(lines.size());
  return std::clamp(oldLine, g_scrollmenu::kFirstLine, std::max(count, g_scrollmenu::kFirstLine));
}

}  // namespace

// Returns a line number counted from 1. An entry being returned from wins over the remembered
// position, and anything unknown falls back to the first line.
int32_t FDTessary::startLine(const ListScreen& screen, const std::vector<AKA>& lines,
                             const int32_t* position, const AKA* positionScope) const {
  if (goingBack && screen.backParts > 0) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (sameParts(lines[i], backFrom, screen.backParts)) return static_cast<int32_t>(i + 1);
    }
    return g_scrollmenu::kFirstLine;
  }
  // 0 stands for no remembered position; the browse methods store it when the user goes up a
  // level.
  if (position == nullptr || *position == 0) return g_scrollmenu::kFirstLine;
  // A position left in another net's list says nothing about this one.
  if (positionScope != nullptr && !(*positionScope == screen.scope)) {
    return g_scrollmenu::kFirstLine;
  }
  return *position;
}

// Writes the typed text into the bottom frame of the list and arranges for the frame to be put
// back. The frame cells are read before printing, since afterwards they would hold the note.
void FDTessary::showJumpText(int window, const std::string& typed) {
  constexpr int kNoteColumn = 2;
  g_window w;
  if (!desktop->findWindow(window, w)) return;
  // Keys held down pile up: the note keeps the last ones and leaves the corner alone.
  const std::string lead = " Go to ";
  // Cells left for typed text after the indent, two cells at the right end, the lead and the
  // closing blank. A window from column 1 to 78 leaves 78 - 2 - 2 - 7 - 1 = 66.
  const int room = (w.x2 - w.x1 + 1) - kNoteColumn - 2 - static_cast<int>(lead.size()) - 1;
  if (room <= 0) return;
  const size_t shown = std::min(typed.size(), static_cast<size_t>(room));
  // Takes the tail: with room for 3, "12345" shows as "345".
  const std::string note = lead + typed.substr(typed.size() - shown) + " ";
  // The frame under the note comes back with the next key.
  std::string under;
  int attr = colours[kFrameColour];
  for (int i = 0; i < static_cast<int>(note.size()); ++i) {
    const int col = w.x1 + kNoteColumn + i;
    // One attribute, that of the first cell, serves for the whole stretch when it is restored.
    if (i == 0) attr = desktop->readScreenAttr(col, w.y2);
    under.push_back(static_cast<char>(desktop->readScreenChar(col, w.y2)));
  }
  desktop->printInBottomFrame(window, note.c_str(), kNoteColumn, colours[kFrameColour]);
  // The texts are captured by value because the action runs after this method has returned.
  desktop->setNextKeyAction([this, window, under, attr] {
    desktop->printInBottomFrame(window, under.c_str(), kNoteColumn, attr);
  });
}

int FDTessary::runListScreen(const ListScreen& screen, int32_t* position, AKA* positionScope) {
  // After a thaw the list is read again, as the rebuilt nodelist has it: the bar stays on
  // its entry, or goes to the next one when that is gone.
  bool refilled = false;
  AKA barAddress;
  int32_t barLine = g_scrollmenu::kFirstLine;
  int key = kNothingFound;
  ++listScreens;
  for (;;) {
    listStale = false;
    key = kNothingFound;
    const int rows = desktop->rows;
    const g_rect place = listWindowAt(desktop->columns, rows);
    const int window = desktop->openFixedTitledWindow(place.x1, place.y1, place.x2, place.y2,
                                                      screen.title.c_str(), window::Align::kCentre,
                                                      " Esc to Exit ", window::Align::kCentre);
    desktop->setPlacement(window, listWindowAt);
    colourWindow(window, kFrameColour);

    // What a fill gives; a walk keeps its lines' addresses in lineAddresses alone.
    AKAList addresses;
    // The address of each line.
    std::vector<AKA> lineAddresses;
    // The status of each line's entry, to tell two entries of one address apart.
    std::vector<int16_t> lineStatuses;
    // Where each line's record lies, for lines read when they are drawn.
    struct LineRecord {
      FrontDoorNode* owner;
      uint32_t recordRef;
    };
    std::vector<LineRecord> lineRecords;
    {
      g_scrollmenu menu(desktop, window, 1, rows - kRowsBelowList, 0, colours[kTextColour],
                        colours[kBarColour], colours[kFrameColour], screen.arrowAttr,
                        colours[kTextColour]);
      std::vector<Column> columns = screen.columns;
      addColumns(menu, columns, desktop->columns);

      // Line n must always be address n: stop at the first entry that cannot be kept whole,
      // and at the first step that fails.
      bool anyPoint = false;
      const uint32_t changedBefore = database->changedRecordReads();
      if (screen.fill) {
        screen.fill(columns, menu, addresses);
        if (screen.fillStatuses != nullptr) lineStatuses = *screen.fillStatuses;
      } else {
        screen.firstSearch();
      }
      // One set of texts and views for every line.
      std::vector<std::string> texts;
      std::vector<std::string_view> views;
      // The entry as the index gives it, for a line whose record is read when it is drawn.
      FDNFind indexed;
      // The listing gives at most listingLeft more entries: room for that many lines (up to
      // a bound) is taken once, after the first shows how long a line's texts are.
      const std::size_t roomFor =
          std::min<std::size_t>(std::size_t{cursor.listingLeft} + 1, kReservedLines);
      // A quit signal ends the run within one entry, however long the listing.
      while (!screen.fill && cursor.done == 0 && !desktop->quitRequested()) {
        if (screen.keep && !screen.keep()) {
          FrontDoorNode* owner = cursor.database != nullptr ? cursor.database : database;
          if (owner->findNext(cursor) != 0) break;
          continue;
        }
        FrontDoorNode* owner = cursor.database != nullptr ? cursor.database : database;
        if (screen.readsWhenDrawn) {
          setIndexed(indexed, cursor, nullptr);
          screen.lineTexts(indexed, texts);
        } else {
          screen.lineTexts(cursor, texts);
        }
        const AKA address = cursor.address();
        views.assign(texts.begin(), texts.end());
        const std::span<const std::string_view> given(views);
        if (lineAddresses.empty()) {
          std::size_t bytes = 0;
          for (const std::string_view v : views) bytes += v.size() + sizeof(uint32_t);
          menu.reserveLines(roomFor, bytes);
          lineAddresses.reserve(roomFor);
          lineStatuses.reserve(roomFor);
          if (screen.readsWhenDrawn) lineRecords.reserve(roomFor);
        }
        if ((screen.readsWhenDrawn ? menu.addPendingLine(given) : menu.addLine(given)) == 0) break;
        if (address.point != 0) anyPoint = true;
        lineAddresses.push_back(address);
        lineStatuses.push_back(cursor.entryStatus);
        if (screen.readsWhenDrawn) lineRecords.push_back({owner, cursor.recordRef});
        if (owner->findNext(cursor) != 0) break;
      }
      if (screen.fill) {
        AKAListIterator each(addresses);
        const AKA* address = each.first();
        for (int32_t n = 0; n < menu.lineCount && address != nullptr; ++n, address = each.next()) {
          lineAddresses.push_back(*address);
        }
      }
      desktop->hideWindow(busyWindow);

      // Records are read as their lines are drawn, from the database as it was opened for
      // the listing: a frozen or reopened one gives none (a thaw reads the list again).
      const uint32_t listOpen = database->openCount;
      menu.lineSource = [&](int32_t line, std::vector<std::string>& lineTexts) {
        using Answer = g_scrollmenu::SourceAnswer;
        const auto at = static_cast<size_t>(line - 1);
        if (line < 1 || at >= lineRecords.size()) return Answer::kNotNow;
        const LineRecord& record = lineRecords[at];
        if (record.owner->isClosed() || record.owner->openCount != listOpen) return Answer::kNotNow;
        const uint32_t changed = database->changedRecordReads();
        setIndexed(indexed, lineAddresses[at], lineStatuses[at], record.recordRef, record.owner);
        record.owner->limitRecordWindows(kPageWindow);
        screen.lineTexts(indexed, lineTexts);
        record.owner->limitRecordWindows(0);
        return database->changedRecordReads() == changed ? Answer::kGiven : Answer::kListGone;
      };
      // A freeze lets go of the files: the lines not drawn yet are read just before, so the
      // list stays whole while it lasts (the thaw reads it again).
      class FreezeHook {
       public:
        explicit FreezeHook(FrontDoorNode& database)
            : database_(database), before_(database.beforeFreezeClose) {}
        FreezeHook(const FreezeHook&) = delete;
        FreezeHook& operator=(const FreezeHook&) = delete;
        ~FreezeHook() { database_.beforeFreezeClose = std::move(before_); }
        // The hook of a list further out, open under this one.
        void before() const {
          if (before_) before_();
        }

       private:
        FrontDoorNode& database_;
        std::function<void()> before_;
      } freezeHook(*database);
      if (screen.readsWhenDrawn) {
        database->beforeFreezeClose = [&menu, &freezeHook] {
          menu.takeAllTexts();
          freezeHook.before();
        };
      }
      int32_t start = g_scrollmenu::kFirstLine;
      if (menu.lineCount > 0) {
        start = refilled ? lineAfterRefill(lineAddresses, barAddress, barLine,
                                           screen.level != browser::kLevelUsers)
                         : startLine(screen, lineAddresses, position, positionScope);
        // The lines first in sight are read before the list is shown, and so are checked
        // with the rest of the listing.
        if (screen.readsWhenDrawn) menu.place(start);
      }

      const bool empty = screen.needsPoint ? !anyPoint : menu.lineCount == 0;
      if (desktop->quitRequested()) {
        key = kEsc;
      } else if (database->changedRecordReads() != changedBefore) {
        // Lines read from a list copied over the indexed one would be other nodes': the list
        // is not shown at all.
        showMessage(database->changedFileMessage());
        key = kEsc;
      } else if (empty) {
        showNothingFound(screen.level);
      } else {
        desktop->showWindow(window);
        // The legend keeps its distance to the right edge.
        auto drawLegend = [&] {
          const int legendRow = desktop->rows - kRowsBelowList + 2;
          const int shift = std::max(desktop->columns - browser::kBaseColumns, 0);
          desktop->drawSeparator(window, legendRow - 1);
          for (const LegendItem& item : screen.legend) {
            desktop->printAtAttr(window, item.text, item.col + shift, legendRow,
                                 colours[item.keyName ? kKeyNameColour : kTextColour]);
          }
        };
        drawLegend();
        desktop->setRedraw(window, [&] {
          menu.clearColumns();
          addColumns(menu, columns, desktop->columns);
          menu.relayout(desktop->rows - kRowsBelowList);
          drawLegend();
          menu.redraw();
        });
        desktop->enableMouse();

        std::string typed;
        int64_t lastTyped = 0;
        for (;;) {
          key = menu.run(start);
          if (key == g_scrollmenu::kListGone) {
            // A line read on the way met a list copied over the indexed one.
            showMessage(database->changedFileMessage());
            key = kEsc;
            break;
          }
          start = menu.currentLine;
          currentAddress = start >= 1 && static_cast<size_t>(start) <= lineAddresses.size()
                               ? lineAddresses[static_cast<size_t>(start) - 1]
                               : AKA{};
          currentStatus = start >= 1 && static_cast<size_t>(start) <= lineStatuses.size()
                              ? lineStatuses[static_cast<size_t>(start) - 1]
                              : int16_t{-1};
          barLine = start;
          if (position != nullptr) *position = start;
          if (positionScope != nullptr) *positionScope = screen.scope;
          if (key == kRefresh) break;
          if (key == kF1) {
            showHelp(screen.help);
            continue;
          }
          if (screen.onKey && screen.onKey(key, start)) continue;
          if (isJumpKey(key, screen.jump)) {
            // Keys typed within a second of each other make one text.
            const int64_t now = platform::clock().steadyMilliseconds();
            if (now - lastTyped > kJumpPauseMs) typed.clear();
            lastTyped = now;
            typed.push_back(static_cast<char>(key));
            // Every line, drawn or not: the first column is kept as it was given.
            for (int32_t line = 1; line <= menu.lineCount; ++line) {
              if (beginsWith(menu.lineField(line, 0), typed)) {
                start = line;
                break;
              }
            }
            showJumpText(window, typed);
            continue;
          }
          if (key == kTab && showDetails() == 1) key = kEnter;
          // A thaw while the details were open: the list is read again first.
          if (listStale && key != kEnter) {
            key = kRefresh;
            break;
          }
          if (key == kEnter || key == kEsc || (key == kLeft && screen.endsOnLeft) ||
              (key == kRight && screen.endsOnRight)) {
            break;
          }
        }
        if (!screen.mouseStaysOn) desktop->disableMouse();
      }
      desktop->setNextKeyAction(nullptr);
      goingBack = false;
      desktop->hideWindow(window);
      desktop->closeWindow(window);
    }
    addresses.clear();
    if (key != kRefresh) break;
    refilled = true;
    barAddress = currentAddress;
  }
  --listScreens;
  return key;
}

void FDTessary::browseUsers(const std::string& searchName) {
  ListScreen s;
  s.level = browser::kLevelUsers;
  s.help = browser::HelpTopic::kUsers;
  s.title = " Userlist Browser ";
  s.arrowAttr = colours[kUserArrowColour];
  // The third column starts right after the second: they share column 48.
  s.columns = {{"Name", 2, 22, window::Align::kLeft, Grow::kText, kSysopCut},
               {"Address", 24, 48, window::Align::kLeft},
               {"System Name", 48, 66, window::Align::kLeft, Grow::kText, kSystemCut},
               {"Status", 68, 75, window::Align::kRight, Grow::kRightEdge}};
  s.legend = commonLegend(21);
  s.jump = ListScreen::Jump::kLetters;
  const std::string pattern = searchName + "_";
  s.firstSearch = [&] { database->findUser(cursor, pattern.c_str()); };
  s.lineTexts = [&](FDNFind& entry, std::vector<std::string>& texts) {
    texts.resize(4);
    entry.wholeSysopName(texts[0]);
    texts[1] = browser::addressText(entry.address());
    entry.wholeSystemName(texts[2]);
    texts[3] = statusText(entry);
  };

  const int key = runListScreen(s, nullptr, nullptr);
  outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
}

void FDTessary::browseZones() {
  ListScreen s;
  s.level = browser::kLevelZones;
  s.help = browser::HelpTopic::kZones;
  s.title = " Zones ";
  s.arrowAttr = colours[kBarColour];
  const nodelist::NetworkTable& networks = database->networks();
  const bool named = browser::showsNetworks(networks);
  if (named) {
    s.columns = {{"Zone", 2, 6, window::Align::kLeft},
                 {"Network", 8, 19, window::Align::kLeft},
                 {"ZC", 21, 44, window::Align::kLeft, Grow::kText, kSysopCut},
                 {"Zone Name", 46, 74, window::Align::kLeft, Grow::kText, kSystemCut}};
  } else {
    s.columns = {{"Zone", 2, 6, window::Align::kLeft},
                 {"ZC", 8, 35, window::Align::kLeft, Grow::kText, kSysopCut},
                 {"Zone Name", 37, 74, window::Align::kLeft, Grow::kText, kSystemCut}};
  }
  if (!zoneFilter.empty()) {
    s.keep = [&] {
      return std::find(zoneFilter.begin(), zoneFilter.end(), cursor.zone) != zoneFilter.end();
    };
  }
  s.legend = commonLegend(16);
  s.legend.push_back({55, kRightArrow, true});
  s.legend.push_back({57, "-Nets", false});
  s.endsOnRight = true;
  s.backParts = 1;
  s.jump = ListScreen::Jump::kDigits;
  s.firstSearch = [&] { database->findZones(cursor); };
  s.readsWhenDrawn = true;
  s.lineTexts = [&](FDNFind& entry, std::vector<std::string>& texts) {
    texts.resize(named ? 4 : 3);
    assignNumber(texts[0], entry.zone);
    size_t at = 1;
    if (named) texts[at++] = browser::networkNameOf(networks, entry.zone);
    entry.wholeSysopName(texts[at++]);
    entry.wholeSystemName(texts[at]);
  };

  const int key = runListScreen(s, &zoneListPosition, nullptr);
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
  s.help = browser::HelpTopic::kNets;
  s.title = " Nets in zone " + number(currentAddress.zone) + networkInTitle(currentAddress.zone);
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Net", 2, 6, window::Align::kLeft},
               {"NC", 8, 35, window::Align::kLeft, Grow::kText, kSysopCut},
               {"Net Name", 37, 65, window::Align::kLeft, Grow::kText, kSystemCut},
               {"Status", 68, 75, window::Align::kRight, Grow::kRightEdge}};
  s.legend = commonLegend(10);
  s.legend.push_back({49, kLeftArrow, true});
  s.legend.push_back({51, "-Zones", false});
  s.legend.push_back({60, kRightArrow, true});
  s.legend.push_back({62, "-Nodes", false});
  s.endsOnLeft = true;
  s.endsOnRight = true;
  s.mouseStaysOn = true;
  const uint16_t zone = currentAddress.zone;
  s.scope = AKA{zone, 0, 0, 0};
  s.backParts = 2;
  s.jump = ListScreen::Jump::kDigits;
  s.firstSearch = [&] { database->findNets(cursor, zone); };
  s.readsWhenDrawn = true;
  s.lineTexts = [&](FDNFind& entry, std::vector<std::string>& texts) {
    texts.resize(4);
    assignNumber(texts[0], entry.net);
    entry.wholeSysopName(texts[1]);
    entry.wholeSystemName(texts[2]);
    texts[3] = statusText(entry);
  };

  const int key = runListScreen(s, &netListPosition, &netListScope);
  if (key == kRight) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelNodes;
  } else if (key == kLeft) {
    goBackFrom(currentAddress);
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
  s.help = browser::HelpTopic::kNodes;
  s.title = " Nodes in net " + number(currentAddress.zone) + ":" + number(currentAddress.net) +
            networkInTitle(currentAddress.zone);
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Node", 2, 6, window::Align::kLeft},
               {"Sysop", 8, 35, window::Align::kLeft, Grow::kText, kSysopCut},
               {"System Name", 37, 66, window::Align::kLeft, Grow::kText, kSystemCut},
               {"Status", 68, 75, window::Align::kRight, Grow::kRightEdge}};
  s.legend = commonLegend(10);
  s.legend.push_back({49, kLeftArrow, true});
  s.legend.push_back({51, "-Nets", false});
  s.legend.push_back({59, kRightArrow, true});
  s.legend.push_back({61, "-Points", false});
  s.endsOnLeft = true;
  s.endsOnRight = true;
  const AKA scope = currentAddress;
  s.scope = AKA{scope.zone, scope.net, 0, 0};
  s.backParts = 3;
  s.jump = ListScreen::Jump::kDigits;
  s.firstSearch = [&] { database->findNodes(cursor, scope.zone, scope.net); };
  s.readsWhenDrawn = true;
  s.lineTexts = [&](FDNFind& entry, std::vector<std::string>& texts) {
    texts.resize(4);
    assignNumber(texts[0], entry.node);
    entry.wholeSysopName(texts[1]);
    entry.wholeSystemName(texts[2]);
    texts[3] = statusText(entry);
  };

  const int key = runListScreen(s, &nodeListPosition, &nodeListScope);
  if (key == kRight) {
    outcome = kOutcomeNextLevel;
    nextLevel = browser::kLevelPoints;
  } else if (key == kLeft) {
    goBackFrom(currentAddress);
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
  s.help = browser::HelpTopic::kPoints;
  s.title = " Points in node " + number(currentAddress.zone) + ":" + number(currentAddress.net) +
            "/" + number(currentAddress.node) + networkInTitle(currentAddress.zone);
  s.arrowAttr = colours[kBarColour];
  s.columns = {{"Point", 2, 6, window::Align::kLeft},
               {"Sysop", 8, 35, window::Align::kLeft, Grow::kText, kSysopCut},
               {"System Name", 37, 74, window::Align::kLeft, Grow::kText, kSystemCut}};
  s.legend = commonLegend(16);
  s.legend.push_back({55, kLeftArrow, true});
  s.legend.push_back({57, "-Nodes", false});
  s.endsOnLeft = true;
  s.mouseStaysOn = true;
  s.needsPoint = true;
  s.jump = ListScreen::Jump::kDigits;
  const AKA scope = currentAddress;
  s.firstSearch = [&] { database->findPoints(cursor, scope.zone, scope.net, scope.node); };
  s.readsWhenDrawn = true;
  s.lineTexts = [&](FDNFind& entry, std::vector<std::string>& texts) {
    texts.resize(3);
    assignNumber(texts[0], entry.point);
    entry.wholeSysopName(texts[1]);
    entry.wholeSystemName(texts[2]);
  };

  const int key = runListScreen(s, nullptr, nullptr);
  if (key == kNothingFound || key == kLeft) {
    // Back to the node list, on the node whose points these were.
    goBackFrom(AKA{scope.zone, scope.net, scope.node, 0});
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
  s.help = browser::HelpTopic::kText;
  constexpr size_t kShownText = 50;
  s.title = " Entries with \"" + text.substr(0, kShownText) + "\" ";
  s.arrowAttr = colours[kBarColour];
  s.legend = commonLegend(21);
  std::vector<int16_t> statuses;
  s.fillStatuses = &statuses;
  s.fill = [&](std::vector<Column>& columns, g_scrollmenu& menu, AKAList& addresses) {
    statuses.clear();
    std::vector<FrontDoorNode::TextMatch> matches;
    database->findText(text, matches);
    // A cut address names another entry: the address column takes what the widest needs
    // ("65535:65535/65535.65535" at most) from the system name.
    constexpr size_t kAddressCells = 15;
    size_t widest = kAddressCells;
    // Every network is searched: the address says whose each entry is.
    const nodelist::NetworkTable& networks = database->networks();
    for (const FrontDoorNode::TextMatch& m : matches) {
      widest = std::max(widest, browser::fullAddressText(networks, m.address).size());
    }
    const int addressEnd = 1 + static_cast<int>(widest);
    columns = {{"Address", 2, addressEnd, window::Align::kLeft},
               {"System Name", addressEnd + 2, 37, window::Align::kLeft, Grow::kText, kSystemCut},
               {"Location", 39, 50, window::Align::kLeft, Grow::kText, kLocationCut},
               {"Sysop", 52, 66, window::Align::kLeft, Grow::kText, kSysopCut},
               {"Status", 68, 75, window::Align::kRight, Grow::kRightEdge}};
    addColumns(menu, columns, desktop->columns);
    for (const FrontDoorNode::TextMatch& m : matches) {
      if (desktop->quitRequested()) break;
      if (addresses.add(m.address) == 0) break;
      if (menu.addLine(browser::fullAddressText(networks, m.address), m.wholeSystemName,
                       m.wholeLocation, m.wholeSysopName, browser::statusTag(m.entryStatus)) == 0)
        break;
      statuses.push_back(m.entryStatus);
    }
  };

  const int key = runListScreen(s, nullptr, nullptr);
  outcome = key == kEnter ? kOutcomeChosen : kOutcomeAbandoned;
}

std::string FDTessary::networkInTitle(uint16_t zone) const {
  const std::string name = browser::networkNameOf(database->networks(), zone);
  return name.empty() ? " " : " (" + name + ") ";
}

// Has an effect only if the next list sets backParts; that list clears the flag when it ends.
void FDTessary::goBackFrom(const AKA& address) {
  goingBack = true;
  backFrom = address;
}

void FDTessary::showNothingFound(int level) {
  static constexpr const char* kMessages[] = {"No Users Found", "No Zones Found", "No Nets Found",
                                              "No Nodes Found", "No Points Found"};
  const int middle = desktop->middleRow();
  const int shift = (desktop->columns - browser::kBaseColumns) / 2;
  messageWindow =
      desktop->openTitledWindow(25 + shift, middle - 2, 53 + shift, middle + 2, "",
                                window::Align::kLeft, " Press a key ", window::Align::kCentre);
  colourWindow(messageWindow, kTextColour);
  desktop->showWindow(messageWindow);
  if (level >= 1 && level <= 5) desktop->printCentred(messageWindow, kMessages[level - 1], 2);
  while (desktop->getKey(0) == kRefresh) {
  }
  desktop->closeWindow(messageWindow);
}

const char* FDTessary::statusText(const FDNFind& entry) {
  return browser::statusTag(entry.entryStatus);
}
