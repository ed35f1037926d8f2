/*
 * Checks how a DOS attribute byte becomes a curses look: a colour pair with bold, blink and
 * reverse flags. The tests run with 16, 8 and 0 colours, since what the pair cannot express has to
 * move into the flags.
 */
#include "platform/terminal/color_map.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The two numberings swap bits 0 and 2 and keep the brightness bit: 3 (binary 011) becomes 6
// (110), and 9 (1001) becomes 12 (1100).
TEST(ColorMap, DosColoursSwapRedAndBlueForCurses) {
  // dos -> curses (curses: 1 red, 2 green, 4 blue)
  const int table[16][2] = {{0, 0},  {1, 4},   {2, 2},   {3, 6},  {4, 1},   {5, 5},
                            {6, 3},  {7, 7},   {8, 8},   {9, 12}, {10, 10}, {11, 14},
                            {12, 9}, {13, 13}, {14, 11}, {15, 15}};
  for (const auto& row : table) EXPECT_EQ(cursesColor(row[0]), row[1]) << row[0];
}

TEST(ColorMap, EveryAttributeGetsAPairWithItsOwnColours) {
  for (int colors : {16, 8}) {
    for (int attr = 0; attr < 256; ++attr) {
      const CursesLook look = cursesLook(static_cast<uint8_t>(attr), colors);
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, pairCount(colors));
      // No expected colour is negative, so a value that pairColors leaves unset fails the checks
      // below.
      int fg = -1;
      int bg = -1;
      pairColors(look.pair, colors, fg, bg);
      const int wantFg = cursesColor(attr & 0x0F);
      // With 8 colours the pair holds the dark form: attribute 0x0C maps to curses 9, and 9 & 7
      // leaves 1, with bold carrying the brightness.
      EXPECT_EQ(fg, colors == 16 ? wantFg : (wantFg & 7)) << attr;
      // The background has three bits, because bit 7 of the attribute means blink.
      EXPECT_EQ(bg, cursesColor((attr >> 4) & 7)) << attr;
      // Bright needs bold only where the terminal has no bright colours of its own.
      EXPECT_EQ(look.bold, colors == 8 && (attr & 0x08) != 0) << attr;
      EXPECT_EQ(look.blink, (attr & 0x80) != 0) << attr;
    }
  }
  // Light grey on black is pair 0, which the terminal setup makes exactly that.
  EXPECT_EQ(cursesLook(0x07, 16).pair, 0);
  EXPECT_EQ(cursesLook(0x07, 8).pair, 0);
}

TEST(ColorMap, MonochromeReversesOnlyWhereTheBackgroundIsLighter) {
  struct Case {
    uint8_t attr;
    bool reverse, bold;
  };
  // Blue on green (0x21) reverses, while white on cyan (0x3F) does not and turns bold instead.
  const Case cases[] = {
      {0x07, false, false}, {0x0F, false, true}, {0x08, false, false},  // shadow: not bold
      {0x70, true, false},  {0x30, true, false}, {0x21, true, false},  {0x71, true, false},
      {0x1F, false, true},  {0x1B, false, true}, {0x1E, false, true},  {0x17, false, false},
      {0x4F, false, true},  {0x3F, false, true}, {0x60, true, false},  {0xF0, true, false},
  };
  for (const Case& c : cases) {
    const CursesLook look = cursesLook(c.attr, 0);
    // The cast to int matters: a uint8_t would be printed as a character.
    EXPECT_EQ(look.reverse, c.reverse) << std::hex << int{c.attr};
    EXPECT_EQ(look.bold, c.bold) << std::hex << int{c.attr};
    EXPECT_EQ(look.pair, 0) << std::hex << int{c.attr};
  }
  EXPECT_TRUE(cursesLook(0xF0, 0).blink);
}

}  // namespace
}  // namespace platform
