#include "menus/scroll_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "menu_screen.h"
#include "platform/terminal/key_codes.h"

namespace menus {
namespace {

namespace k = platform::keys;
using testing::MenuScreen;
using window::Align;

constexpr uint16_t kLine = 0x07;
constexpr uint16_t kBar = 0x70;
constexpr uint16_t kTrack = 0x03;
constexpr uint16_t kArrow = 0x0B;
constexpr uint16_t kHeader = 0x1E;

struct Position {
  int32_t current;
  int32_t top;
  bool operator==(const Position&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "{current " << p.current << ", top " << p.top << "}";
}

// Records the position after every pass and every line change the hooks report.
class RecordingMenu : public g_scrollmenu {
 public:
  using g_scrollmenu::g_scrollmenu;
  int onKey() override {
    passes.push_back({currentLine, topLine});
    return 0;
  }
  int onLineChange() override {
    ++lineChanges;
    return 0;
  }
  int onOtherKey() override {
    otherKeys.push_back(lastKey);
    return 0;
  }
  int onKeyNoMouse() override {
    ++keysWithoutMouse;
    return 0;
  }
  std::vector<Position> passes;
  std::vector<uint16_t> otherKeys;
  int lineChanges = 0;
  int keysWithoutMouse = 0;
};

// A framed window (1,1)-(78,22): list rows 1-20 are screen rows 2-21, the scroll bar lies
// in column 78 with its arrows on rows 2 and 21 and its track on rows 3-20.
struct ScrollFixture : ::testing::Test {
  void open(int lines, int firstRow = 1, int lastRow = 20, int headerRow = 0) {
    window = screen.desktop->openWindow(1, 1, 78, 22);
    screen.desktop->showWindow(window);
    menu = std::make_unique<RecordingMenu>(screen.desktop.get(), window, firstRow, lastRow,
                                           headerRow, kLine, kBar, kTrack, kArrow, kHeader);
    menu->addColumn("Number", 2, 8, Align::kRight);
    menu->addColumn("Name", 10, 40, Align::kLeft);
    for (int i = 1; i <= lines; ++i) {
      menu->addLine(std::to_string(i), "Line " + std::to_string(i));
    }
  }
  Position at() const { return {menu->currentLine, menu->topLine}; }

  MenuScreen screen;
  int window = 0;
  std::unique_ptr<RecordingMenu> menu;
};

TEST(ScrollMenuLines, ColumnsAreCutAlignedAndJoined) {
  MenuScreen screen;
  const int window = screen.desktop->openWindow(1, 1, 78, 22);
  g_scrollmenu menu(screen.desktop.get(), window, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
  menu.addColumn("", 2, 6, Align::kLeft);
  menu.addColumn("", 8, 35, Align::kLeft);
  menu.addColumn("", 37, 74, Align::kLeft);
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  menu.addLine("2:280", thirty, "Somewhere");
  const std::string line = menu.lineText(1);
  // One blank, 5, one blank, 28, one blank, 38, then blanks to the interior width of 76.
  const std::string expected = " 2:280 " + thirty.substr(0, 28) + " " + "Somewhere" +
                               std::string(29, ' ') + std::string(2, ' ');
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.size(), 76u);

  struct Case {
    std::vector<std::pair<int, int>> spans;  // startCol, endCol
    Align align;
    std::vector<std::string> texts;
    std::string start;  // the line begins so
  };
  const std::vector<Case> cases = {
      // Overlapping columns: the later one follows the earlier cell.
      {{{1, 4}, {3, 6}}, Align::kLeft, {"abcdef", "xy"}, "abcdxy  "},
      {{{1, 6}}, Align::kRight, {"ab"}, "    ab"},
      {{{1, 7}}, Align::kCentre, {"ab"}, "  ab   "},
      {{{1, 3}}, Align::kCentre, {"abcdef"}, "abc"},
      // A missing text counts as empty; a column ending before it starts is empty.
      {{{3, 4}, {6, 5}, {8, 9}}, Align::kLeft, {"ab"}, "  ab     "},
  };
  for (const Case& c : cases) {
    g_scrollmenu m(screen.desktop.get(), window, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
    for (auto [from, to] : c.spans) m.addColumn("", from, to, c.align);
    std::vector<std::string_view> texts(c.texts.begin(), c.texts.end());
    ASSERT_EQ(m.addLine(texts), 1);
    EXPECT_EQ(m.lineText(1).substr(0, c.start.size()), c.start);
    EXPECT_EQ(m.lineText(1).size(), 76u);
  }
}

TEST(ScrollMenuLines, LinesLongerThanTheInteriorStayWhole) {
  MenuScreen screen;
  const int window = screen.desktop->openWindow(1, 1, 30, 10);
  g_scrollmenu menu(screen.desktop.get(), window, 1, 5, 0, kLine, kBar, kTrack, kArrow, kHeader);
  menu.addColumn("", 200, 260, Align::kRight);
  menu.addLine("far");
  EXPECT_EQ(menu.lineText(1), std::string(257, ' ') + "far");
}

TEST_F(ScrollFixture, HeaderRowShowsAlignedTitlesOnlyWhenAsked) {
  open(30, 2, 20, 1);
  menu->run(g_scrollmenu::kFirstLine);
  EXPECT_EQ(screen.textAt(2, 2, 13), "  Number Name");
  EXPECT_EQ(screen.attrAt(4, 2), kHeader);
  EXPECT_EQ(screen.textAt(2, 3, 15), "       1 Line 1");
  EXPECT_EQ(screen.attrAt(2, 3), kBar);

  MenuScreen other;
  const int window2 = other.desktop->openWindow(1, 1, 78, 22);
  other.desktop->showWindow(window2);
  g_scrollmenu plain(other.desktop.get(), window2, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
  plain.addColumn("Number", 2, 8, Align::kRight);
  plain.addLine("1");
  plain.run(g_scrollmenu::kFirstLine);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(other.rowText(row).find("Number"), std::string::npos) << row;
  }
}

TEST_F(ScrollFixture, ShortListHasNoScrollBarAndStaysOnItsLines) {
  open(5);
  screen.keys({k::kPgDn, k::kEnd, k::kPgUp, k::kDown, k::kHome, k::kUp, k::kPgUp, k::kCtrlPgDn});
  EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), 27);
  EXPECT_EQ(menu->visibleRows, 5);
  EXPECT_EQ(menu->scrollBarShown, 0);
  const std::vector<Position> expected = {{1, 1}, {5, 1}, {5, 1}, {5, 1}, {1, 1},
                                          {1, 1}, {1, 1}, {5, 1}, {5, 1}};
  EXPECT_EQ(menu->passes, expected);
  EXPECT_EQ(menu->lineChanges, 4);  // the start, End, Home, Ctrl+PgDn
  EXPECT_EQ(menu->keysWithoutMouse, 0);
  // The right frame column keeps its frame.
  for (int row = 2; row <= 21; ++row) EXPECT_EQ(screen.charAt(78, row), 179) << row;
  EXPECT_EQ(screen.attrAt(2, 6), kBar);
  EXPECT_EQ(screen.textAt(2, 6, 15), "       5 Line 5");
}

TEST_F(ScrollFixture, StartLinesAreClampedAndCentred) {
  struct Case {
    int lines;
    int32_t start;
    Position before;  // position left by an earlier run
    Position expected;
  };
  const std::vector<Case> cases = {
      {100, g_scrollmenu::kFirstLine, {50, 40}, {1, 1}},
      {100, g_scrollmenu::kLastLine, {1, 1}, {100, 81}},
      {100, g_scrollmenu::kKeepPosition, {50, 40}, {50, 40}},
      {100, 45, {50, 40}, {45, 40}},  // on the page: the page stays
      {100, 21, {1, 1}, {21, 11}},    // just below the page: centred on it
      {100, 95, {1, 1}, {95, 81}},    // centring would run past the end
      {100, 3, {50, 40}, {3, 1}},
      {100, 150, {1, 1}, {100, 81}},  // remembered from a longer list
      {30, 150, {1, 1}, {30, 11}},
      {100, 0, {50, 40}, {1, 1}},
      {100, -7, {50, 40}, {1, 1}},
      {100, 70000, {1, 1}, {100, 81}},  // beyond 16 bits
  };
  for (const Case& c : cases) {
    MenuScreen s;
    const int w = s.desktop->openWindow(1, 1, 78, 22);
    s.desktop->showWindow(w);
    RecordingMenu m(s.desktop.get(), w, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
    m.addColumn("", 1, 10, Align::kLeft);
    for (int i = 1; i <= c.lines; ++i) m.addLine(std::to_string(i));
    m.currentLine = c.before.current;
    m.topLine = c.before.top;
    s.keys({k::kEnter});
    EXPECT_EQ(m.run(c.start), 13) << c.start;
    EXPECT_EQ((Position{m.currentLine, m.topLine}), c.expected) << "start " << c.start;
    // The chosen line is the highlighted one on the screen.
    const int barRow = 1 + 1 + (m.currentLine - m.topLine);
    EXPECT_EQ(s.attrAt(2, barRow), kBar) << c.start;
    EXPECT_EQ(s.textAt(2, barRow, 10),
              (std::to_string(m.currentLine) + "          ").substr(0, 10));
  }
}

TEST_F(ScrollFixture, PagingKeepsTheBarsRowOnThePage) {
  open(100);
  menu->run(g_scrollmenu::kLastLine);
  screen.keys({k::kPgUp});
  menu->run(g_scrollmenu::kKeepPosition);
  EXPECT_EQ(at(), (Position{80, 61}));

  struct Case {
    Position from;
    uint16_t key;
    Position expected;
  };
  const std::vector<Case> cases = {
      {{75, 70}, k::kPgDn, {86, 81}},
      {{24, 5}, k::kPgUp, {20, 1}},
      {{90, 81}, k::kPgDn, {90, 81}},  // last page
      {{7, 1}, k::kPgUp, {7, 1}},      // first page
      {{30, 21}, k::kPgDn, {50, 41}},
      {{65, 60}, k::kPgDn, {85, 80}},  // lands one short of the last page: no cut
      {{50, 41}, k::kPgUp, {30, 21}},
      {{100, 81}, k::kDown, {100, 81}},
      {{1, 1}, k::kUp, {1, 1}},
      {{20, 1}, k::kDown, {21, 2}},
      {{30, 30}, k::kUp, {29, 29}},
      {{45, 40}, k::kHome, {40, 40}},
      {{45, 40}, k::kEnd, {59, 40}},
      {{45, 40}, k::kCtrlPgUp, {1, 1}},
      {{45, 40}, k::kCtrlPgDn, {100, 81}},
  };
  for (const Case& c : cases) {
    menu->currentLine = c.from.current;
    menu->topLine = c.from.top;
    menu->passes.clear();
    screen.keys({c.key});
    menu->run(g_scrollmenu::kKeepPosition);
    ASSERT_FALSE(menu->passes.empty());
    EXPECT_EQ(menu->passes.front(), c.expected) << "from " << c.from << " key " << c.key;
  }
}

TEST_F(ScrollFixture, KeysThatEndTheRunAreReturnedUnchanged) {
  open(100);
  const std::vector<std::pair<uint16_t, int>> cases = {
      {k::kTab, 9},     {k::kEnter, 13},    {k::kEsc, 27},         {0x1E61, 'a'},
      {k::kF1, 0x3B00}, {k::kLeft, 0x4B00}, {k::kShiftTab, 0x0F00}};
  for (auto [word, code] : cases) {
    screen.keys({k::kDown, k::kUp, k::kPgDn, k::kPgUp, k::kHome, k::kEnd, k::kCtrlPgDn,
                 k::kCtrlPgUp, word});
    menu->passes.clear();
    menu->otherKeys.clear();
    EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), code);
    EXPECT_EQ(menu->passes.size(), 9u) << code;
    EXPECT_EQ(menu->otherKeys, std::vector<uint16_t>{static_cast<uint16_t>(code)});
    EXPECT_EQ(menu->lastKey, code);
  }
}

TEST_F(ScrollFixture, ScrollBarAndThumbStayOnTheTrack) {
  open(100);
  screen.keys({k::kEnter});
  menu->run(g_scrollmenu::kFirstLine);
  EXPECT_EQ(menu->scrollBarShown, 1);
  EXPECT_EQ(screen.charAt(78, 2), 24);
  EXPECT_EQ(screen.attrAt(78, 2), kArrow);
  EXPECT_EQ(screen.charAt(78, 21), 25);
  // Line 1 of 100 on an 18-cell track: position 0.
  EXPECT_EQ(screen.charAt(78, 3), 219);
  EXPECT_EQ(screen.attrAt(78, 3), kLine);
  for (int row = 4; row <= 20; ++row) {
    EXPECT_EQ(screen.charAt(78, row), 177) << row;
    EXPECT_EQ(screen.attrAt(78, row), kTrack) << row;
  }

  // On the last line the thumb takes the lowest track cell, never the arrow; the old
  // thumb cell goes back to track.
  screen.keys({k::kCtrlPgDn, k::kEnter});
  menu->run(g_scrollmenu::kKeepPosition);
  EXPECT_EQ(screen.charAt(78, 3), 177);
  EXPECT_EQ(screen.charAt(78, 20), 219);
  EXPECT_EQ(screen.charAt(78, 21), 25);
  EXPECT_EQ(menu->thumbRow, 17);

  // In between, the thumb stands at line * 18 / 100 and is the only thumb cell.
  for (auto [line, position] : {std::pair{6, 1}, std::pair{50, 9}}) {
    screen.keys({k::kEnter});
    menu->run(line);
    for (int row = 3; row <= 20; ++row) {
      EXPECT_EQ(screen.charAt(78, row), row == 3 + position ? 219 : 177) << line << " " << row;
    }
  }
}

TEST_F(ScrollFixture, WindowTooSmallForAScrollBarGetsNone) {
  open(10, 1, 2);
  screen.keys({k::kDown, k::kDown, k::kPgDn, k::kEnter});
  EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), 13);
  EXPECT_EQ(menu->scrollBarShown, 0);
  EXPECT_EQ(screen.charAt(78, 2), 179);
  EXPECT_EQ(screen.charAt(78, 3), 179);
  EXPECT_EQ(at(), (Position{5, 4}));
}

TEST_F(ScrollFixture, ClicksMoveTheBarAndASecondClickChooses) {
  open(100);
  // A first click on a line moves the bar there; the second on it is Enter.
  screen.click(20, 6);
  screen.click(20, 6);
  EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), 13);
  EXPECT_EQ(at(), (Position{5, 1}));
  EXPECT_EQ(menu->passes.size(), 2u);

  struct Case {
    int col, row;
    Position expected;
  };
  const std::vector<Case> cases = {
      {78, 20, {100, 81}},  // lowest track position: the last line
      {78, 3, {5, 1}},      // highest: 100 * 1 / 18
      {78, 11, {50, 40}},   // 100 * 9 / 18
      {78, 21, {46, 41}},   // down arrow
      {78, 2, {44, 41}},    // up arrow
      {1, 6, {45, 41}},     // left frame: nothing but a new pass
      {40, 23, {45, 41}},   // outside the window
  };
  menu->currentLine = 45;
  menu->topLine = 41;
  Position from{45, 41};
  for (const Case& c : cases) {
    menu->currentLine = from.current;
    menu->topLine = from.top;
    menu->passes.clear();
    screen.click(c.col, c.row);
    EXPECT_EQ(menu->run(g_scrollmenu::kKeepPosition), 27);
    ASSERT_FALSE(menu->passes.empty());
    EXPECT_EQ(menu->passes.front(), c.expected) << c.col << "," << c.row;
  }

  // A right click ends the run like Esc.
  screen.rightClick(20, 6);
  screen.keys({k::kEnter});
  EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), 27);
}

TEST_F(ScrollFixture, TrackClicksNearTheEndKeepTheBarOnThePage) {
  open(36);
  // 36 lines on an 18-cell track: the cell p chooses line 2p; line 16 is the last one whose
  // page is centred on it, from line 17 on the page is the last.
  struct Case {
    int row;
    Position expected;
  };
  for (const Case& c : std::vector<Case>{{10, {16, 6}}, {11, {18, 17}}}) {
    menu->passes.clear();
    screen.click(78, c.row);
    menu->run(g_scrollmenu::kFirstLine);
    ASSERT_FALSE(menu->passes.empty());
    EXPECT_EQ(menu->passes.front(), c.expected) << c.row;
  }
}

TEST_F(ScrollFixture, ClicksBesideAShortListSelectNothing) {
  open(5);
  // Below the last line, and the right frame where no scroll bar is drawn.
  for (auto [col, row] :
       {std::pair{20, 7}, std::pair{20, 21}, std::pair{78, 20}, std::pair{78, 21}}) {
    menu->passes.clear();
    screen.click(col, row);
    screen.keys({k::kEnter});
    EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), 13);
    EXPECT_EQ(menu->passes.front(), (Position{1, 1})) << col << "," << row;
    EXPECT_EQ(at(), (Position{1, 1})) << col << "," << row;
  }
}

TEST_F(ScrollFixture, ClickAfterAKeyIsNotTakenAgain) {
  open(100);
  // The click moves the bar to line 5; Enter then chooses line 5, not a second click.
  screen.click(20, 6);
  screen.keys({k::kDown, k::kEnter});
  EXPECT_EQ(menu->run(g_scrollmenu::kFirstLine), 13);
  EXPECT_EQ(menu->currentLine, 6);
}

TEST_F(ScrollFixture, TheWheelScrollsThreeLinesUnderThePointerAndNeverEndsTheRun) {
  struct Case {
    int lines;
    Position from;
    int col, row;
    bool down;
    Position expected;
  };
  const std::vector<Case> cases = {
      {100, {1, 1}, 20, 6, true, {4, 4}},  // page and bar move together
      {100, {10, 5}, 20, 6, true, {13, 8}},
      {100, {13, 8}, 20, 6, false, {10, 5}},
      {100, {90, 80}, 20, 6, true, {93, 81}},   // the page reaches the end, the bar goes on
      {100, {99, 81}, 20, 6, true, {100, 81}},  // never past the last line
      {100, {5, 2}, 20, 6, false, {2, 1}},
      {100, {2, 1}, 20, 6, false, {1, 1}},
      {100, {50, 40}, 78, 11, true, {53, 43}},  // over the scroll bar: still the window
      {100, {50, 40}, 1, 22, true, {53, 43}},   // the bottom-left frame corner
      {100, {50, 40}, 40, 23, true, {50, 40}},  // below the window: not this list
      {100, {50, 40}, 79, 11, true, {50, 40}},
      {5, {1, 1}, 20, 3, true, {4, 1}},  // a short list: only the bar can move
      {5, {4, 1}, 20, 3, true, {5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " lines from " << c.from << " at " << c.col
                                      << "," << c.row << (c.down ? " down" : " up"));
    if (menu) {
      menu.reset();
      screen.desktop->closeWindow(window);
    }
    open(c.lines);
    menu->run(c.from.current);  // the first run settles the page; Esc ends it
    menu->currentLine = c.from.current;
    menu->topLine = c.from.top;
    menu->passes.clear();
    menu->otherKeys.clear();
    screen.wheel(c.col, c.row, c.down);
    screen.keys({k::kEnter});
    EXPECT_EQ(menu->run(g_scrollmenu::kKeepPosition), 13);
    EXPECT_EQ(at(), c.expected);
    // The pass after the notch drew the page where it says.
    ASSERT_EQ(menu->passes.size(), 2u);
    EXPECT_EQ(menu->passes.front(), c.expected);
    EXPECT_EQ(menu->otherKeys, std::vector<uint16_t>{13});
    const int barRow = 2 + c.expected.current - c.expected.top;
    EXPECT_EQ(screen.attrAt(20, barRow), kBar);
    EXPECT_EQ(screen.textAt(11, 2, 10),
              ("Line " + std::to_string(c.expected.top) + "     ").substr(0, 10));
  }
}

TEST(ScrollMenuRun, WithoutAMouseEveryKeyReachesItsHook) {
  MenuScreen screen(80, 25, false);
  const int window = screen.desktop->openWindow(1, 1, 78, 22);
  screen.desktop->showWindow(window);
  RecordingMenu menu(screen.desktop.get(), window, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
  menu.addColumn("", 1, 10, Align::kLeft);
  for (int i = 1; i <= 30; ++i) menu.addLine(std::to_string(i));
  // The press never arrives as a click without a mouse.
  screen.click(5, 3);
  screen.keys({k::kDown, k::kEnter});
  EXPECT_EQ(menu.run(g_scrollmenu::kFirstLine), 13);
  EXPECT_EQ(menu.currentLine, 2);
  EXPECT_EQ(menu.keysWithoutMouse, 2);
}

TEST(ScrollMenuRun, EmptyMenuEndsAtOnce) {
  MenuScreen screen;
  const int window = screen.desktop->openWindow(1, 1, 78, 22);
  g_scrollmenu menu(screen.desktop.get(), window, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
  screen.keys({k::kEnter});
  EXPECT_EQ(menu.run(g_scrollmenu::kFirstLine), 27);
  EXPECT_EQ(screen.terminal->pendingEvents(), 1u);
}

}  // namespace
}  // namespace menus

namespace menus {
namespace {

// A list window that follows the screen: a resize while the menu runs re-lays it, the bar on
// the same line and in sight, no rows past the end, the name column as wide as the window.
TEST(ScrollMenuRelayout, AResizeKeepsTheBarOnItsLineAndWidensTheColumns) {
  struct Case {
    int lines;
    int start;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {100, 40, {{80, 15}, {132, 60}, {80, 25}}},
      {100, 95, {{90, 40}, {80, 25}}},
      {30, 3, {{200, 60}, {80, 26}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines from " + std::to_string(c.start));
    MenuScreen screen(80, 25, false);
    g_desktop& desk = *screen.desktop;
    auto place = [](int columns, int rows) { return g_rect{1, 1, columns - 2, rows - 3}; };
    const int window = desk.openWindow(1, 1, 78, 22);
    desk.setPlacement(window, place);
    desk.showWindow(window);
    g_scrollmenu menu(&desk, window, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
    auto columns = [&] {
      menu.addColumn("Number", 2, 8, Align::kRight);
      menu.addColumn("Name", 10, desk.columns - 5, Align::kLeft);
    };
    columns();
    for (int i = 1; i <= c.lines; ++i) {
      menu.addLine(std::to_string(i), "Line " + std::to_string(i) +
                                          " with a name longer than eighty columns " +
                                          std::string(60, '.') + "end");
    }
    desk.setRedraw(window, [&] {
      menu.clearColumns();
      columns();
      menu.relayout(desk.rows - 5);
      menu.redraw();
    });
    for (const auto& [columnCount, rowCount] : c.sizes) {
      screen.terminal->pushResize(columnCount, rowCount);
    }
    screen.keys({k::kEsc});
    ASSERT_EQ(menu.run(c.start), 27);  // Esc
    EXPECT_EQ(menu.currentLine, c.start);
    const int rows = desk.rows - 5;
    EXPECT_EQ(menu.visibleRows, std::min(rows, c.lines));
    EXPECT_LE(menu.topLine, c.start);
    EXPECT_LT(c.start, menu.topLine + menu.visibleRows);
    EXPECT_LE(menu.topLine + menu.visibleRows - 1, c.lines);
    const int barRow = 1 + (c.start - menu.topLine) + 1;
    EXPECT_EQ(screen.attrAt(3, barRow), kBar);
    EXPECT_NE(screen.rowText(barRow).find("Line " + std::to_string(c.start) + " with"),
              std::string::npos)
        << screen.rowText(barRow);
  }
}

// Wider: the line shows what 80 columns cut.
TEST(ScrollMenuRelayout, AWiderWindowShowsWhatWasCut) {
  MenuScreen screen(80, 25, false);
  g_desktop& desk = *screen.desktop;
  const int window = desk.openWindow(1, 1, 78, 22);
  desk.setPlacement(window, [](int columns, int rows) {
    return g_rect{1, 1, columns - 2, rows - 3};
  });
  desk.showWindow(window);
  g_scrollmenu menu(&desk, window, 1, 20, 0, kLine, kBar, kTrack, kArrow, kHeader);
  menu.addColumn("Name", 2, 40, Align::kLeft);
  const std::string name = "A system name much longer than forty-one cells, whole when wide";
  menu.addLine(name);
  desk.setRedraw(window, [&] {
    menu.clearColumns();
    menu.addColumn("Name", 2, 40 + desk.columns - 80, Align::kLeft);
    menu.relayout(desk.rows - 5);
    menu.redraw();
  });
  screen.terminal->pushResize(132, 40);
  screen.keys({k::kEsc});
  menu.run(g_scrollmenu::kFirstLine);
  EXPECT_EQ(screen.textAt(3, 2, static_cast<int>(name.size())), name);
}

}  // namespace
}  // namespace menus
