#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using DesktopStyleTest = DesktopTest;

TEST_F(DesktopStyleTest, MiddleRow) {
  const std::vector<std::vector<int>> cases = {{0, 25, 10}, {1, 50, 23}, {2, 25, 12}, {3, 25, 10}};
  for (const auto& c : cases) {
    make(c[0], 80, c[1]);
    EXPECT_EQ(desk->middleRow(), c[2]) << "style " << c[0] << " rows " << c[1];
  }
}

TEST_F(DesktopStyleTest, BackgroundsByStyle) {
  make(0);
  EXPECT_EQ(text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(attr(40, 12), 0x07);
  g_window bg;
  ASSERT_TRUE(desk->findWindow(desk->backgroundWindow, bg));
  EXPECT_EQ(bg.shadow, 0);
  EXPECT_EQ(bg.frameStyle, 2);
  EXPECT_EQ(bg.x2, 80);
  EXPECT_EQ(bg.y2, 25);

  make(2);
  EXPECT_EQ(text(1, 2, 80), std::string(80, static_cast<char>(205)));
  EXPECT_EQ(attr(1, 2), 0x01);
  EXPECT_EQ(text(1, 24, 80), std::string(80, static_cast<char>(196)));
  EXPECT_EQ(attr(80, 24), 0x01);
  EXPECT_EQ(text(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(attr(1, 25), 0x07);

  make(3);
  EXPECT_EQ(ch(1, 1), 218);
  EXPECT_EQ(ch(80, 4), 217);
  EXPECT_EQ(attr(1, 1), 0x71);
  EXPECT_EQ(attr(40, 2), 0x71);
  EXPECT_EQ(text(1, 24, 80), std::string(80, static_cast<char>(196)));
  EXPECT_EQ(attr(1, 24), 0x01);
  EXPECT_EQ(attr(1, 25), 0x07);
  ASSERT_TRUE(desk->findWindow(desk->backgroundWindow, bg));
  EXPECT_EQ(bg.y1, 5);
  EXPECT_EQ(desk->activeWindow, desk->backgroundWindow);
}

TEST_F(DesktopStyleTest, SizeComesFromTheTerminalAndASmallOneShowsOnlyTheNotice) {
  struct Case {
    int columns, rows, deskColumns, deskRows;
    bool tooSmall;
  };
  const Case cases[] = {{80, 25, 80, 25, false},
                        {132, 50, 132, 50, false},
                        {40, 10, 80, 25, true},
                        {100, 20, 100, 25, true},
                        {79, 60, 80, 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    make(1, c.columns, c.rows);
    EXPECT_EQ(desk->columns, c.deskColumns);
    EXPECT_EQ(desk->rows, c.deskRows);
    EXPECT_EQ(desk->terminalTooSmall(), c.tooSmall);
    desk->printAt(desk->backgroundWindow, "corner", 1, 1);
    desk->flush();
    const std::string notice = g_desktop::tooSmallNotice(c.columns, c.rows);
    const std::string middle = term->rowText((c.rows - 1) / 2);
    if (c.tooSmall) {
      // One centred line (cut to what fits) and nothing else of the screens.
      const std::string shown = notice.substr(0, static_cast<size_t>(c.columns));
      const size_t at = static_cast<size_t>(c.columns - static_cast<int>(shown.size())) / 2;
      EXPECT_EQ(middle.substr(at, shown.size()), shown);
      EXPECT_EQ(term->screenUtf8().find("corner"), std::string::npos);
    } else {
      EXPECT_EQ(term->text(0, 0, 6), "corner");
    }
  }
  EXPECT_EQ(g_desktop::tooSmallNotice(60, 20), "Tessary needs at least 80x25 (now 60x20)");
}

TEST_F(DesktopStyleTest, RestoresTheScreenOnce) {
  make(1);
  const int id = desk->openTitledWindow(10, 5, 40, 12, " x ", window::Align::kCentre, "",
                                        window::Align::kLeft);
  desk->showWindow(id);
  desk->setCursorShape(id, 0);
  desk->restoreScreen();
  desk->restoreScreen();
  EXPECT_EQ(desk->restored, 1);
  EXPECT_EQ(term->restoreCount(), 1);
  EXPECT_EQ(term->rowText(5), std::string(80, ' '));
  EXPECT_EQ(term->cursor().col, 0);
  EXPECT_EQ(term->cursor().row, 0);
  EXPECT_EQ(term->cursor().shape, platform::CursorShape::kUnderline);
}

// Notes when the terminal is given back, so a test can see the order of events.
std::string g_events;

class ReportingTerminal : public platform::HeadlessTerminal {
 public:
  void restore() override { g_events += "[terminal restored]"; }
};

int g_failCode = 0;
bool failCode(int code) { return code == g_failCode; }

void failOn(int code) {
  g_failCode = code;
  g_desktop::setAllocationProbe(&failCode);
}

// Runs body as the run does: a memory stop of the library unwinds to here, where the message
// is added to the events. The code of the stop, or -1 when body came back.
template <class Body>
int stopCode(Body body) {
  g_events.clear();
  int code = -1;
  try {
    body();
  } catch (const window_failure::OutOfMemory& failure) {
    code = failure.code();
    g_events += window_failure::message(code);
  }
  g_desktop::setAllocationProbe(nullptr);
  return code;
}

bool eventsMatch(const std::string& pattern) {
  return std::regex_search(g_events, std::regex(pattern));
}

TEST(DesktopAllocation, FailureRestoresThenReportsTheCodeAndUnwindsToTheRun) {
  for (int code : {2, 3}) {
    // During construction only what was already captured is restored.
    EXPECT_EQ(stopCode([&] {
                failOn(code);
                g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
              }),
              code);
    EXPECT_TRUE(eventsMatch("\\[terminal restored\\]\nMemory allocation failure\nExit code " +
                            std::to_string(code) + "\nCoreleft [0-9]+\n"))
        << code << ": " << g_events;
  }
  EXPECT_EQ(stopCode([] {
              g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
              failOn(4);
              desk.openTitledWindow(1, 1, 10, 10, "t", window::Align::kLeft, "f",
                                    window::Align::kLeft);
            }),
            4);
  EXPECT_TRUE(eventsMatch("\\[terminal restored\\]\nMemory allocation failure\nExit code 4\n"))
      << g_events;
  EXPECT_EQ(stopCode([] {
              g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
              const int id = desk.openWindow(1, 1, 10, 10);
              desk.showWindow(id);
              failOn(1);
              desk.printAt(id, "x", 1, 1);
            }),
            1);
  EXPECT_TRUE(eventsMatch("Exit code 1\n")) << g_events;
  EXPECT_EQ(stopCode([] {
              failOn(0);
              g_desktop::allocationFailure(nullptr, 5);
            }),
            5);
  EXPECT_TRUE(eventsMatch("^\nMemory allocation failure\nExit code 5\n")) << g_events;
  // What the run lets go of on the way out (the nodelist's busy file) goes after the terminal
  // is back and before the message; the windows' owners close them on an emptied desktop.
  EXPECT_EQ(stopCode([] {
              g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
              struct Guard {
                g_desktop& desk;
                int window;
                ~Guard() {
                  desk.closeWindow(window);
                  g_events += "[cleaned up]";
                }
              } guard{desk, desk.openWindow(1, 1, 10, 10)};
              failOn(4);
              desk.openTitledWindow(1, 1, 10, 10, "t", window::Align::kLeft, "f",
                                    window::Align::kLeft);
            }),
            4);
  EXPECT_TRUE(eventsMatch(
      "\\[terminal restored\\]\\[cleaned up\\]\nMemory allocation failure\nExit code 4\n"))
      << g_events;
}

}  // namespace
