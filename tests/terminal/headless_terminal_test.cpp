/*
 * Drives the in-memory terminal from both ends: input events are queued and read back in order,
 * and cell buffers are presented and read back as text, attributes and cursor state. What happens
 * once the queue is empty depends on a setting, so the tests cover the default Esc as well as
 * nothing and quit. Presenting is also checked for change counts and for buffers that do not match
 * the screen size.
 */
#include "platform/terminal/headless_terminal.h"

#include <gtest/gtest.h>

#include "platform/terminal/key_codes.h"

namespace platform {
namespace {

using Kind = InputEvent::Kind;

std::vector<Cell> filled(int columns, int rows, uint8_t ch, uint8_t attr) {
  return std::vector<Cell>(static_cast<size_t>(columns * rows), Cell{ch, attr});
}

TEST(HeadlessTerminal, ProgramModeAnswersEveryWaitWithEsc) {
  HeadlessTerminal t;
  EXPECT_EQ(t.columns(), 80);
  EXPECT_EQ(t.rows(), 25);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(t.waitInput(-1));
    InputEvent e = t.readInput();
    EXPECT_EQ(e.kind, Kind::kKey);
    EXPECT_EQ(e.key, keys::kEsc);
  }
}

TEST(HeadlessTerminal, ScriptPlaysInOrderThenFallsBack) {
  HeadlessTerminal t;
  t.pushKey(keys::kUp);
  t.pushMousePress(5, 7, 1);
  t.pushTimeout();
  t.pushResize(100, 30);
  t.pushQuit();
  t.setWhenEmpty(HeadlessTerminal::WhenEmpty::kNothing);

  ASSERT_TRUE(t.waitInput(-1));
  EXPECT_EQ(t.readInput().key, keys::kUp);
  // One wait can be followed by several reads: the mouse press is taken here without waiting
  // again.
  InputEvent m = t.readInput();
  EXPECT_EQ(m.kind, Kind::kMousePress);
  EXPECT_EQ(m.button, 1);
  EXPECT_EQ(m.col, 5);
  EXPECT_EQ(m.row, 7);
  // The timeout step is for a wait; a read before it sees nothing and leaves it there.
  EXPECT_EQ(t.readInput().kind, Kind::kNone);
  // This wait uses up the timeout step and reports no input, so the next wait reaches the resize
  // behind it.
  EXPECT_FALSE(t.waitInput(1000));
  EXPECT_EQ(t.lastWaitTimeout(), 1000);
  ASSERT_TRUE(t.waitInput(1000));
  EXPECT_EQ(t.readInput().kind, Kind::kResize);
  EXPECT_EQ(t.columns(), 100);
  EXPECT_EQ(t.rows(), 30);
  EXPECT_EQ(t.readInput().kind, Kind::kQuit);
  // The script is used up, so under kNothing both the wait and the read come back empty.
  EXPECT_FALSE(t.waitInput(0));
  EXPECT_EQ(t.readInput().kind, Kind::kNone);

  t.setWhenEmpty(HeadlessTerminal::WhenEmpty::kQuit);
  EXPECT_TRUE(t.waitInput(0));
  EXPECT_EQ(t.readInput().kind, Kind::kQuit);
}

TEST(HeadlessTerminal, PushTextGivesKeyboardKeyWords) {
  HeadlessTerminal t;
  // The zero byte is appended separately because a string built from a literal stops at the first
  // zero.
  t.pushText(std::string("aZ1\r\x1b\t\x08\x7f\x81") + '\0');
  // The high byte is the scan code and the low byte the character: 'a' is 0x1E with 0x61. Byte
  // 0x81 has no scan code here, so its high byte is 0.
  const std::vector<uint16_t> expected = {0x1E61, 0x2C5A, 0x0231, 0x1C0D, 0x011B,
                                          0x0F09, 0x0E08, 0x0E08, 0x0081};
  ASSERT_EQ(t.pendingEvents(), expected.size());  // byte 0 types nothing
  for (uint16_t k : expected) EXPECT_EQ(t.readInput().key, k);
}

TEST(HeadlessTerminal, PresentShowsCellsAndCursorAndCountsChanges) {
  HeadlessTerminal t(10, 3);
  std::vector<Cell> cells = filled(10, 3, ' ', 0x07);
  cells[0] = Cell{'H', 0x1E};
  cells[1] = Cell{'i', 0x1E};
  cells[2] = Cell{0xC4, 0x01};  // box line: UTF-8 only when read back as text
  t.setCursor(4, 2, CursorShape::kBlock);
  EXPECT_EQ(t.cursor().shape, CursorShape::kHidden);  // applied at the next present
  t.present(cells, 10, 3);
  // The other 27 of the 30 cells are spaces in 0x07 and count as unchanged, so a new screen must
  // already hold exactly that.
  EXPECT_EQ(t.changedCellsAtLastPresent(), 3);
  EXPECT_EQ(t.rowText(0), "Hi\xC4       ");
  EXPECT_EQ(t.rowUtf8(0), "Hi\u2500       ");
  EXPECT_EQ(t.attr(1, 0), 0x1E);
  EXPECT_EQ(t.rowAttrs(0)[2], 0x01);
  EXPECT_EQ(t.cursor(), (HeadlessTerminal::CursorState{4, 2, CursorShape::kBlock}));
  t.present(cells, 10, 3);
  EXPECT_EQ(t.changedCellsAtLastPresent(), 0);
  EXPECT_EQ(t.presentCount(), 2);
}

TEST(HeadlessTerminal, PresentOfAnotherSizeShowsOnlyTheOverlap) {
  HeadlessTerminal t(4, 2);
  t.present(filled(80, 25, 'x', 0x07), 80, 25);
  EXPECT_EQ(t.screenUtf8(), "xxxx\nxxxx");
  HeadlessTerminal wide(6, 2);
  wide.present(filled(3, 1, 'y', 0x07), 3, 1);
  EXPECT_EQ(wide.screenUtf8(), "yyy   \n      ");
  // A buffer shorter than it claims is read only as far as it goes.
  wide.present(filled(2, 1, 'z', 0x07), 6, 2);
  // Two cells are supplied where 6 x 2 = 12 are claimed. Both z cells replace a y, and the third
  // column keeps the y of the previous present.
  EXPECT_EQ(wide.rowText(0), "zzy   ");
  EXPECT_EQ(wide.cell(-1, 0), Cell{});
  EXPECT_EQ(wide.cell(6, 0), Cell{});
}

}  // namespace
}  // namespace platform
