#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using WindowsTest = DesktopTest;

TEST_F(WindowsTest, ShadowDarkensRowBelowAndColumnRightKeepingCharacters) {
  desk->putTextDirect(1, 24, 0x07, std::string(80, 'x').c_str());
  const int id = desk->openWindow(1, 2, 78, 23);
  desk->showWindow(id);
  for (int c = 1; c <= 80; ++c) {
    const bool shadow = c >= 3 && c <= 79;
    EXPECT_EQ(attr(c, 24), shadow ? 0x08 : 0x07) << "row 24 col " << c;
    EXPECT_EQ(ch(c, 24), 'x');
  }
  for (int r = 1; r <= 25; ++r) {
    const bool shadow = r >= 3 && r <= 24;
    EXPECT_EQ(attr(79, r), shadow ? 0x08 : 0x07) << "col 79 row " << r;
  }
  EXPECT_EQ(attr(80, 12), 0x07);
}

TEST_F(WindowsTest, ShadowAtScreenEdgesStopsAtTheWindow) {
  const int id = desk->openWindow(60, 10, 80, 25);
  desk->showWindow(id);
  // Nothing below the last row or right of the last column: no shadow, and no wrap.
  EXPECT_EQ(attr(1, 11), 0x07);
  EXPECT_EQ(attr(59, 25), 0x07);
  EXPECT_EQ(ch(60, 10), 218);
  EXPECT_EQ(ch(80, 25), 217);
}

TEST_F(WindowsTest, FocusMovesFrameColoursAndHideRestoresEverything) {
  const int a = desk->openWindow(5, 5, 40, 15);
  desk->showWindow(a);
  desk->printAt(a, "under", 1, 1);
  const int b = desk->openWindow(10, 8, 50, 20);
  desk->showWindow(b);
  EXPECT_EQ(desk->activeWindow, b);
  EXPECT_EQ(attr(5, 5), 0x01);    // a's corner now inactive
  EXPECT_EQ(attr(5, 10), 0x01);   // a's left side
  EXPECT_EQ(attr(10, 8), 0x0B);   // b active
  EXPECT_EQ(attr(51, 12), 0x08);  // b's shadow
  EXPECT_EQ(attr(12, 21), 0x08);

  desk->hideWindow(b);
  EXPECT_EQ(desk->activeWindow, a);
  EXPECT_EQ(attr(5, 5), 0x0B);
  EXPECT_EQ(attr(40, 10), 0x0B);
  EXPECT_EQ(text(6, 6, 5), "under");
  // Every cell b and its shadow covered shows what was there before.
  EXPECT_EQ(ch(40, 12), 179);
  EXPECT_EQ(attr(41, 12), 0x08);  // a's own shadow, back again
  EXPECT_EQ(text(45, 18, 7), "       ");
  EXPECT_EQ(attr(51, 12), 0x07);
  EXPECT_EQ(attr(12, 21), 0x07);
}

TEST_F(WindowsTest, FixedAndFramelessWindowsKeepTheirFrameWhenFocusMoves) {
  const int fixed = desk->openFixedWindow(2, 2, 20, 8);
  desk->showWindow(fixed);
  const int other = desk->openWindow(30, 2, 50, 8);
  desk->showWindow(other);
  EXPECT_EQ(attr(2, 2), 0x0B);
  desk->hideWindow(other);
  EXPECT_EQ(attr(2, 2), 0x0B);
}

TEST_F(WindowsTest, HidingACoveredWindowRepaintsOnlyWhatItStillOwned) {
  const int low = desk->openWindow(5, 5, 30, 12);
  desk->showWindow(low);
  const int high = desk->openWindow(20, 8, 50, 16);
  desk->showWindow(high);
  desk->printAt(high, "top", 1, 1);
  desk->hideWindow(low);
  // The upper window is untouched, frame colour included.
  EXPECT_EQ(text(21, 9, 3), "top");
  EXPECT_EQ(ch(20, 8), 218);
  EXPECT_EQ(attr(20, 8), 0x0B);
  // What low owned alone is background again.
  EXPECT_EQ(text(5, 5, 15), std::string(15, ' '));
  EXPECT_EQ(attr(5, 5), 0x07);
  EXPECT_EQ(desk->activeWindow, high);
}

TEST_F(WindowsTest, AfterAHideTheHeadOfTheListIsActive) {
  const int a = desk->openWindow(2, 2, 10, 5);
  const int b = desk->openWindow(12, 2, 20, 5);
  const int c = desk->openWindow(22, 2, 30, 5);
  desk->showWindow(a);
  desk->showWindow(b);
  desk->showWindow(c);
  desk->hideWindow(b);
  EXPECT_EQ(desk->activeWindow, c);
  desk->hideWindow(c);
  EXPECT_EQ(desk->activeWindow, a);
  EXPECT_EQ(attr(2, 2), 0x0B);
}

struct TitleCase {
  const char* title;
  window::Align align;
  const char* top;  // the top row from x1 to x2
};

TEST_F(WindowsTest, TitleAndFooterPlacement) {
  const std::vector<TitleCase> cases = {
      {"", window::Align::kLeft, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"},
      {"ab", window::Align::kLeft,
       "\xDA"
       "ab\xC4\xC4\xC4\xC4\xC4\xC4\xBF"},
      {"ab", window::Align::kRight,
       "\xDA\xC4\xC4\xC4\xC4\xC4\xC4"
       "ab\xBF"},
      // Free space 5 is odd: the extra piece goes left.
      {"abc", window::Align::kCentre,
       "\xDA\xC4\xC4\xC4"
       "abc\xC4\xC4\xBF"},
      {"ab", window::Align::kCentre,
       "\xDA\xC4\xC4\xC4"
       "ab\xC4\xC4\xC4\xBF"},
      // Too long for the room between the corners: cut there.
      {"abcdefghijkl", window::Align::kLeft,
       "\xDA"
       "abcdefgh\xBF"},
  };
  for (const TitleCase& t : cases) {
    make();
    const int id = desk->openTitledWindow(11, 3, 20, 6, t.title, t.align, t.title, t.align);
    desk->showWindow(id);
    std::string bottom = t.top;
    bottom.front() = static_cast<char>(192);
    bottom.back() = static_cast<char>(217);
    EXPECT_EQ(text(11, 3, 10), t.top) << t.title << " align " << static_cast<int>(t.align);
    EXPECT_EQ(text(11, 6, 10), bottom) << t.title << " align " << static_cast<int>(t.align);
    EXPECT_EQ(ch(21, 3), ' ');
    if (*t.title != '\0') {
      EXPECT_EQ(attr(11 + static_cast<int>(std::string(t.top).find(t.title[0])), 3), 0x1E);
    }
  }
}

TEST_F(WindowsTest, OpeningDrawsNothingAndUnshownWindowsTakeNoCells) {
  const std::string before = text(1, 10, 80);
  const int hidden = desk->openWindow(1, 5, 80, 20);
  EXPECT_EQ(text(1, 10, 80), before);
  const int shown = desk->openWindow(10, 8, 30, 12);
  desk->showWindow(shown);
  desk->hideWindow(shown);
  EXPECT_EQ(text(1, 10, 80), before);
  desk->printAt(hidden, "invisible", 1, 1);
  EXPECT_EQ(text(2, 6, 9), std::string(9, ' '));
}

TEST_F(WindowsTest, IdsGrowAndAreNeverReused) {
  const int a = desk->openWindow(1, 1, 5, 5);
  const int b = desk->openWindow(1, 1, 5, 5);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(desk->closeWindow(b), 0);
  EXPECT_EQ(desk->openWindow(1, 1, 5, 5), b + 1);
}

TEST_F(WindowsTest, AnIdThatNamesNoWindowChangesNothing) {
  const int bg = desk->backgroundWindow;
  g_window before;
  ASSERT_TRUE(desk->findWindow(bg, before));
  const uint32_t count = desk->windowCount();
  const int missing = 999;
  desk->setTextAttr(missing, 0x4F);
  desk->setFrameAttr(missing, 0x4F);
  desk->setFillChar(missing, 'Z');
  desk->setShadow(missing, 1);
  desk->setFrameStyle(missing, 1);
  desk->setFixedFrame(missing);
  EXPECT_EQ(desk->showWindow(missing), 0);
  desk->hideWindow(missing);
  desk->printAt(missing, "lost", 1, 1);
  desk->closeWindow(missing);
  g_window after;
  ASSERT_TRUE(desk->findWindow(bg, after));
  EXPECT_EQ(after.textAttr, before.textAttr);
  EXPECT_EQ(after.fillChar, before.fillChar);
  EXPECT_EQ(after.shadow, before.shadow);
  EXPECT_EQ(after.frameStyle, before.frameStyle);
  EXPECT_EQ(after.fixedFrame, before.fixedFrame);
  EXPECT_EQ(desk->windowCount(), count);
  EXPECT_EQ(text(1, 1, 4), "    ");
}

TEST_F(WindowsTest, WindowIdsBeyond255StayApartFromTheBackground) {
  while (desk->nextWindowId < 256) desk->closeWindow(desk->openWindow(1, 1, 5, 5));
  // Its low 8 bits equal the background's id 0.
  const int late = desk->openWindow(10, 5, 30, 10);
  ASSERT_EQ(late, 256);
  desk->showWindow(late);
  // Text for the background must not leak into the late window's cells.
  desk->printAt(desk->backgroundWindow, "leak", 15, 7);
  EXPECT_EQ(text(15, 7, 4), std::string(4, '\0'));  // a new window's fill is the empty cell
  desk->hideWindow(late);
  EXPECT_EQ(text(15, 7, 4), "leak");
}

TEST_F(WindowsTest, WindowsReachingOffTheScreenAreClippedPerCell) {
  const std::vector<std::vector<int>> rects = {{-5, -3, 10, 6},        {70, 20, 200, 90},
                                               {-100, -100, 300, 300}, {79, 24, 81, 26},
                                               {30, 10, 20, 5},        {5, 5, 5, 5}};
  for (const auto& r : rects) {
    make();
    const int id = desk->openTitledWindow(r[0], r[1], r[2], r[3], "title", window::Align::kCentre,
                                          "foot", window::Align::kRight);
    desk->showWindow(id);
    desk->printAt(id, "some text that is long", 1, 1);
    desk->drawSeparator(id, 2);
    desk->drawActiveShadow();
    desk->hideWindow(id);
    EXPECT_EQ(text(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(text(1, 25, 80), std::string(80, ' '));
    desk->closeWindow(id);
  }
  // Primitives with wild coordinates stay inside the buffer.
  desk->putCells(75, 25, 100, 0x07, 'a');
  desk->setRowAttr(-10, 25, 500, 0x07);
  desk->putColumn(80, 20, 100, 0x07, 'b');
  desk->setColumnAttr(81, -5, 100, 0x4F);
  desk->setColumnAttr(80, -5, 100, 0x07);
  desk->putTextDirect(78, 25, 0x07, "overflowing");
  desk->fillRect(-5, -5, 500, 500, 0x07, ' ');
  EXPECT_EQ(desk->readScreenChar(0, 0), 0);
  EXPECT_EQ(desk->readScreenChar(81, 25), 0);
  EXPECT_EQ(text(1, 25, 80), std::string(80, ' '));
}

TEST_F(WindowsTest, AWindowHangingOffTheTopLeftDrawsOnlyItsOwnCells) {
  for (int r = 1; r <= 25; ++r) desk->fillCells(desk->backgroundWindow, 1, r, 80, 0x07, '.');
  // Corners at (-5, -3) and (10, 6): only the right side and the bottom row are on screen.
  const int id = desk->openTitledWindow(-5, -3, 10, 6, "title", window::Align::kCentre, "foot",
                                        window::Align::kRight);
  desk->showWindow(id);
  const std::string bottom = std::string(5, static_cast<char>(196)) + "foot" + "\xD9";
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 14; ++c) {
      int wantCh = '.';
      int wantAttr = 0x07;
      if (r <= 5 && c <= 9) {
        wantCh = 0;  // interior
      } else if (r <= 5 && c == 10) {
        wantCh = 179;
        wantAttr = 0x0B;
      } else if (r == 6 && c <= 10) {
        wantCh = static_cast<uint8_t>(bottom[static_cast<size_t>(c - 1)]);
        wantAttr = c >= 6 && c <= 9 ? 0x1E : 0x0B;
      } else if ((r == 7 && c <= 11) || (c == 11 && r <= 7)) {
        wantAttr = 0x08;  // shadow
      }
      EXPECT_EQ(ch(c, r), wantCh) << "col " << c << " row " << r;
      EXPECT_EQ(attr(c, r), wantAttr) << "col " << c << " row " << r;
    }
  }
  desk->hideWindow(id);
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(text(1, r, 14), std::string(14, '.')) << "row " << r;
}

// A window covered by another and uncovered again shows each of its cells as it was,
// wherever it stands: with text that differs in every cell, a row kept one cell off or cut
// short shows.
TEST_F(WindowsTest, AnUncoveredWindowShowsEachOfItsCellsAgain) {
  const std::vector<std::vector<int>> rects = {
      {10, 5, 40, 15}, {60, 18, 90, 30}, {-5, 20, 20, 40}, {1, 1, 80, 25}, {-3, -2, 12, 8}};
  for (const auto& r : rects) {
    SCOPED_TRACE(testing::Message() << r[0] << "," << r[1] << " " << r[2] << "," << r[3]);
    make();
    const int under = desk->openTitledWindow(r[0], r[1], r[2], r[3], "title",
                                             window::Align::kCentre, "foot", window::Align::kRight);
    desk->showWindow(under);
    for (int row = 1; row <= 30; ++row) {
      std::string line;
      for (int c = 1; c <= 90; ++c) line += static_cast<char>('!' + (c * 7 + row * 3) % 90);
      desk->printAt(under, line.c_str(), 1, row);
    }
    std::vector<std::string> before;
    for (int row = 1; row <= 25; ++row) before.push_back(text(1, row, 80));
    // Covering it dims its frame and keeps what it shows; uncovering lights the frame again.
    const int over = desk->openWindow(1, 1, 80, 25);
    desk->showWindow(over);
    desk->hideWindow(over);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(text(1, row, 80), before[row - 1]) << row;
    desk->closeWindow(over);
    desk->closeWindow(under);
  }
}

TEST_F(WindowsTest, RedisplayShowsTheKeptImage) {
  const int id = desk->openWindow(5, 5, 20, 10);
  desk->showWindow(id);
  desk->printAt(id, "kept", 2, 2);
  desk->hideWindow(id);
  EXPECT_EQ(text(7, 7, 4), "    ");
  EXPECT_EQ(desk->redisplayWindow(id), 1);
  EXPECT_EQ(text(7, 7, 4), "kept");
  EXPECT_EQ(attr(5, 5), 0x0B);
  EXPECT_EQ(desk->redisplayWindow(id), 0);
  desk->hideWindow(id);
  desk->showWindow(id);
  EXPECT_EQ(text(7, 7, 4), std::string(4, '\0'));
}

}  // namespace
