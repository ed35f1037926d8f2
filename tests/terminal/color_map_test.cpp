#include "platform/terminal/color_map.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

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
      int fg = -1;
      int bg = -1;
      pairColors(look.pair, colors, fg, bg);
      const int wantFg = cursesColor(attr & 0x0F);
      EXPECT_EQ(fg, colors == 16 ? wantFg : (wantFg & 7)) << attr;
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

TEST(ColorMap, MonochromeUsesBoldAndReverse) {
  EXPECT_TRUE(cursesLook(0x70, 0).reverse);
  EXPECT_FALSE(cursesLook(0x70, 0).bold);
  EXPECT_TRUE(cursesLook(0x0F, 0).bold);
  EXPECT_FALSE(cursesLook(0x07, 0).reverse);
  EXPECT_EQ(cursesLook(0x1E, 0).pair, 0);
}

}  // namespace
}  // namespace platform
