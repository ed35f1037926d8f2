#pragma once
// One window record as the desktop keeps it in its list. Callers never hold one for long:
// they copy it out by id, read or change it, and write it back.
#include <cstdint>

#include "platform/terminal/terminal.h"
#include "window/align.h"

using g_cell = platform::Cell;

// A window's outer rectangle in 1-based screen cells.
struct g_rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const g_rect&) const = default;
};

struct g_window {
  g_window() = default;
  g_window(int left, int top, int right, int bottom)
      : x1(static_cast<int16_t>(left)),
        y1(static_cast<int16_t>(top)),
        x2(static_cast<int16_t>(right)),
        y2(static_cast<int16_t>(bottom)) {}

  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t cursorCol = 0, cursorRow = 0;
  int16_t frameStyle = 0;  // 0 single, 1 double, 2 none
  // Views of buffers the desktop owns for as long as the window is open: every copy of the
  // record shares them, and none frees them.
  g_cell* image = nullptr;
  void* reserved = nullptr;
  const char* title = nullptr;
  const char* footer = nullptr;
  window::Align titleAlign = window::Align::kLeft;
  window::Align footerAlign = window::Align::kLeft;
  int16_t textAttr = 0;
  int16_t frameAttr = 0;
  int16_t inactiveFrameAttr = 0;
  int16_t titleAttr = 0;
  int16_t fillChar = 0;
  int16_t shown = 0;
  int32_t id = 0;  // 16-bit in the owner map; never reused
  int16_t shadow = 0;
  int16_t fixedFrame = 0;
  int16_t cursorStart = 0, cursorEnd = 0;

  bool framed() const { return frameStyle != 2; }
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  // Image rows hold the shadow column too, so the stride grows by one with a shadow.
  int stride() const { return width() + (shadow != 0 ? 1 : 0); }
  // Cells the image was allocated with; offsets beyond it are never touched.
  int imageColumns() const { return width() + 2; }
  int imageRows() const { return height() + 2; }
  long imageCells() const { return static_cast<long>(imageColumns()) * imageRows(); }
  // The image cell at 0-based offsets, or null when the offset lies outside the image.
  g_cell* imageCell(int colOffset, int rowOffset) const {
    if (image == nullptr || colOffset < 0 || rowOffset < 0 || colOffset >= stride()) {
      return nullptr;
    }
    const long at = static_cast<long>(rowOffset) * stride() + colOffset;
    if (at >= imageCells()) return nullptr;
    return image + at;
  }
};

// Windows match on their id alone.
inline int g_listMatch(const g_window& element, const g_window& key) {
  return element.id == key.id ? 0 : 1;
}
