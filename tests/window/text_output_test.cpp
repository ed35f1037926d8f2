/*
 * Checks what printing, padding, lines, fills and the cursor do inside desktop windows. The tests
 * open and show a window, draw into it and read the screen back with the fixture's text(), ch()
 * and attr(), which flush first. Drawing uses positions relative to the window and reading uses
 * 1-based screen cells: column c of a framed window whose left edge is x1 appears at screen column
 * x1 + c, and rows work the same way. Cells of a new window that were never written read as
 * character 0, not as a space.
 */
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using TextOutputTest = DesktopTest;

TEST_F(TextOutputTest, CursorClampsToTheLastInteriorCell) {
  // The interior is 76 x 20, at screen columns 2 to 77 and rows 3 to 22. Row 21 is therefore
  // pulled back to 20, column 90 to 76, and -4,0 to 1,1.
  const int id = desk->openWindow(1, 2, 78, 23);
  desk->showWindow(id);
  desk->printAtAttr(id, "R", 1, 21, 0x07);  // one row below the interior
  EXPECT_EQ(ch(2, 22), 'R');
  desk->printAtAttr(id, "C", 90, 3, 0x07);  // far right of a 78-wide window
  EXPECT_EQ(ch(77, 5), 'C');
  desk->printAtAttr(id, "Z", -4, 0, 0x4E);
  EXPECT_EQ(ch(2, 3), 'Z');
  EXPECT_EQ(attr(2, 3), 0x4E);
}

TEST_F(TextOutputTest, WrapsAtTheRowEndAndANewlineAfterAFullRowLeavesAnEmptyRow) {
  const int id = desk->openWindow(1, 1, 7, 6);  // interior 5 x 4
  desk->showWindow(id);
  desk->printAt(id, "abcdefg", 1, 1);
  EXPECT_EQ(text(2, 2, 5), "abcde");
  EXPECT_EQ(text(2, 3, 2), "fg");
  // Filling the fifth cell already moves the cursor to row 2, and the newline then moves it to row
  // 3. X lands there, and row 2 keeps its earlier text.
  desk->printAt(id, "12345\nX", 1, 1);
  EXPECT_EQ(text(2, 2, 5), "12345");
  EXPECT_EQ(text(2, 3, 2), "fg");  // skipped, not cleared
  EXPECT_EQ(ch(2, 4), 'X');
  g_window w;
  desk->findWindow(id, w);
  EXPECT_EQ(w.cursorCol, 2);
  EXPECT_EQ(w.cursorRow, 3);
}

TEST_F(TextOutputTest, TextBelowTheLastRowScrollsTheInterior) {
  const int id = desk->openWindow(1, 1, 7, 4);  // interior 5 x 2
  desk->showWindow(id);
  // Three lines in two rows: the second newline pushes the first line out, and the row that comes
  // in is empty before the last word is printed.
  desk->printAt(id, "one\ntwo\nthree", 1, 1);
  EXPECT_EQ(text(2, 2, 5), std::string("two") + std::string(2, '\0'));
  EXPECT_EQ(text(2, 3, 5), "three");
  EXPECT_EQ(ch(1, 4), 192);  // the frame stays
  // The image scrolled too: a redisplay shows the same.
  desk->hideWindow(id);
  desk->redisplayWindow(id);
  EXPECT_EQ(text(2, 3, 5), "three");
}

TEST_F(TextOutputTest, PaddedAndCentredPrints) {
  const int id = desk->openWindow(1, 1, 51, 10);
  desk->showWindow(id);
  // A short text is filled with spaces to 8 cells and a long one is cut there, without touching
  // the caller's string. The bar in column 9 marks where the 8 cells end.
  desk->printPadded(id, "abcde", 1, 1, 0x07, 8);
  desk->printAt(id, "|", 9, 1);
  EXPECT_EQ(text(2, 2, 9), "abcde   |");
  const char* longText = "abcdefghijkl";
  desk->printPadded(id, longText, 1, 2, 0x07, 8);
  desk->printAt(id, "|", 9, 2);
  EXPECT_EQ(text(2, 3, 9), "abcdefgh|");
  EXPECT_STREQ(longText, "abcdefghijkl");
  desk->printCentred(id, "abcd", 3);  // column 51/2 - 4/2 = 23
  EXPECT_EQ(text(24, 4, 4), "abcd");
  desk->printCentredAttr(id, "abc", 4, 0x1F);  // column 25 - 1 = 24
  EXPECT_EQ(text(25, 5, 3), "abc");
  EXPECT_EQ(attr(25, 5), 0x1F);
}

TEST_F(TextOutputTest, WritingIntoACoveredWindowShowsOnlyAfterTheTopOneGoes) {
  const int low = desk->openWindow(5, 5, 30, 12);
  desk->showWindow(low);
  const int high = desk->openWindow(3, 3, 40, 15);
  desk->showWindow(high);
  desk->printAt(low, "hidden", 1, 1);
  // The upper window covers this spot, so its own empty cells show. The print went into the lower
  // window's image and appears once the upper one is hidden.
  EXPECT_EQ(text(6, 6, 6), std::string(6, '\0'));
  desk->hideWindow(high);
  EXPECT_EQ(text(6, 6, 6), "hidden");
}

TEST_F(TextOutputTest, PrintHighlightedSwitchesAtCaretsAndPadsWhatFits) {
  // The carets switch between 0x0E and 0x07 and take no cell themselves, so 9 characters print as
  // 7.
  desk->printStatusLine("^ab^cdefg");
  EXPECT_EQ(text(1, 25, 7), "abcdefg");
  EXPECT_EQ(attr(1, 25), 0x0E);
  EXPECT_EQ(attr(2, 25), 0x0E);
  EXPECT_EQ(attr(3, 25), 0x07);
  // 7 printed, then columns - 8 spaces: column 80 is left alone.
  desk->putTextDirect(80, 25, 0x07, "#");
  desk->putTextDirect(79, 25, 0x07, "#");
  // 7 letters and 80 - 8 = 72 spaces reach column 79: the mark there is wiped and the one in
  // column 80 stays.
  desk->printStatusLine("^ab^cdefg");
  EXPECT_EQ(ch(79, 25), ' ');
  EXPECT_EQ(ch(80, 25), '#');

  // A full-width line pads nothing and leaves the row above alone.
  desk->printAt(desk->backgroundWindow, "above", 1, 24);
  desk->printStatusLine(std::string(80, 'x').c_str());
  EXPECT_EQ(text(1, 25, 80), std::string(80, 'x'));
  EXPECT_EQ(text(1, 24, 5), "above");
}

TEST_F(TextOutputTest, PrintHighlightedOnAWideScreen) {
  make(0, 200, 30);
  ASSERT_EQ(desk->columns, 200);
  desk->printStatusLine("^F1^ help");
  EXPECT_EQ(text(1, 30, 7), "F1 help");
  // The padding follows the real width: 200 - 8 = 192 spaces, up to column 199.
  EXPECT_EQ(text(8, 30, 192), std::string(192, ' '));
  EXPECT_EQ(attr(150, 30), 0x07);
}

TEST_F(TextOutputTest, SeparatorsJoinTheFrameAndCrossLines) {
  const int id = desk->openWindow(10, 5, 20, 12);
  desk->showWindow(id);
  desk->drawSeparator(id, 3);
  // The separator spans the whole window, frame included: two junctions and nine line cells for
  // columns 10 to 20.
  EXPECT_EQ(text(10, 8, 11), "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(attr(10, 8), 0x0B);
  desk->drawVerticalSeparator(id, 4);
  // Where lines meet, the cell takes a joining character instead of the newer line's own, so the
  // order of drawing matters to what is already there.
  EXPECT_EQ(ch(14, 5), 194);  // meets the top frame
  EXPECT_EQ(ch(14, 8), 197);  // crosses the separator
  EXPECT_EQ(ch(14, 12), 193);

  const int dbl = desk->openWindow(30, 5, 40, 10);
  desk->setFrameStyle(dbl, 1);
  desk->setShadow(dbl, 1);
  desk->showWindow(dbl);
  desk->drawSeparator(dbl, 2);
  EXPECT_EQ(ch(30, 7), 204);
  EXPECT_EQ(ch(35, 7), 205);
  EXPECT_EQ(ch(40, 7), 185);
  // A line of another style stays inside the frame.
  desk->drawLine(dbl, 3, 0x07, 0);
  EXPECT_EQ(ch(30, 8), 186);
  EXPECT_EQ(ch(31, 8), 196);
  EXPECT_EQ(ch(39, 8), 196);
}

TEST_F(TextOutputTest, CharactersAndFillsGoWhereTheyAreToldWithoutTheCursor) {
  const int id = desk->openWindow(1, 1, 20, 5);
  desk->showWindow(id);
  // Parks the cursor away from the calls below, so that a move made by one of them would show in
  // the check.
  desk->moveCursor(id, 3, 2);
  desk->fillCells(id, 1, 1, 4, 0x2A, '*');
  desk->putCharAttr(id, 'Q', 10, 3, 0x1F);
  desk->printInFrame(id, "[hub]", 5, 0x1E);
  EXPECT_EQ(text(2, 2, 4), "****");
  EXPECT_EQ(attr(2, 2), 0x2A);
  EXPECT_EQ(ch(11, 4), 'Q');
  EXPECT_EQ(text(6, 1, 5), "[hub]");
  g_window w;
  desk->findWindow(id, w);
  EXPECT_EQ(w.cursorCol, 3);
  EXPECT_EQ(w.cursorRow, 2);
  // Past the window's own cells: dropped, never wrapped onto another row or window.
  desk->fillCells(id, 15, 1, 1000, 0x07, '#');
  // Unlike a print, this is not pulled back to column 1; if it were, the # would show at screen
  // cell 2,3.
  desk->putCharAttr(id, '#', -50, 2, 0x07);
  EXPECT_EQ(ch(22, 2), ' ');
  EXPECT_EQ(ch(2, 3), 0);
  EXPECT_EQ(ch(1, 3), 179);
}

TEST_F(TextOutputTest, CursorShapeAndPositionFollowTheActiveWindow) {
  const int id = desk->openWindow(10, 5, 30, 10);
  desk->showWindow(id);
  desk->setCursorShape(id, 0);
  desk->moveCursor(id, 4, 2);
  desk->flush();
  EXPECT_EQ(term->cursor().shape, platform::CursorShape::kBlock);
  // Column 4 and row 2 in a window at 10,5 are screen cell 14,7, which the terminal counts from 0
  // as 13,6.
  EXPECT_EQ(term->cursor().col, 13);
  EXPECT_EQ(term->cursor().row, 6);
  desk->setCursorShape(id, 1);
  desk->flush();
  EXPECT_EQ(term->cursor().shape, platform::CursorShape::kUnderline);
  desk->setCursorShape(id, 2);
  desk->flush();
  EXPECT_EQ(term->cursor().shape, platform::CursorShape::kHidden);
}

}  // namespace
