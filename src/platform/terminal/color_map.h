#pragma once
// DOS text attributes to curses colours. DOS numbers red as bit 2 and blue as bit 0; curses
// the other way round.
#include <cstdint>

namespace platform {

// Curses colour number (bright colours +8) for a DOS colour number 0-15.
int cursesColor(int dosColor);

struct CursesLook {
  int pair = 0;  // colour pair (0 is light grey on black)
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// How a DOS attribute shows with 16 or 8 colours (bold stands for a bright foreground on 8),
// or 0 on a monochrome terminal: reverse where the background is lighter than the text (black
// on grey, black on cyan), bold for a bright text colour, else plain.
CursesLook cursesLook(uint8_t attr, int colors);

// Foreground and background of a pair made by cursesLook (for setting the pairs up).
void pairColors(int pair, int colors, int& fg, int& bg);

// Pairs cursesLook uses with this many colours (0 when it uses none).
int pairCount(int colors);

}  // namespace platform
