#include "platform/terminal/color_map.h"

namespace platform {
namespace {

// Lightness of the DOS colours as a VGA shows them (luma of their RGB, 0-255).
constexpr int kLightness[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                85, 104, 185, 204, 136, 155, 236, 255};
constexpr int kDarkGrey = 8;

}  // namespace

int cursesColor(int dosColor) {
  const int d = dosColor & 0x0F;
  return ((d & 1) << 2) | (d & 2) | ((d & 4) >> 2) | (d & 8);
}

// Pair numbers are bg * width + (fg ^ 7): light grey on black lands on pair 0, which the
// terminal setup makes exactly that.
CursesLook cursesLook(uint8_t attr, int colors) {
  CursesLook look;
  const int fg = cursesColor(attr & 0x0F);
  const int bg = cursesColor((attr >> 4) & 0x07);
  look.blink = (attr & 0x80) != 0;
  if (colors >= 16) {
    look.pair = bg * 16 + (fg ^ 7);
  } else if (colors >= 8) {
    look.pair = bg * 8 + ((fg & 7) ^ 7);
    look.bold = (fg & 8) != 0;
  } else {
    const int dosFg = attr & 0x0F;
    const int dosBg = (attr >> 4) & 0x07;
    look.bold = dosFg > kDarkGrey;
    look.reverse = kLightness[dosBg] > kLightness[dosFg];
  }
  return look;
}

void pairColors(int pair, int colors, int& fg, int& bg) {
  const int width = colors >= 16 ? 16 : 8;
  bg = pair / width;
  fg = (pair % width) ^ 7;
}

int pairCount(int colors) {
  if (colors >= 16) return 128;
  if (colors >= 8) return 64;
  return 0;
}

}  // namespace platform
