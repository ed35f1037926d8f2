/*
 * Writes character cells at two levels. One group of methods puts cells straight on the screen, in
 * columns and rows counted from 1, without asking which window owns them. The other writes into a
 * window's image, at offsets counted from 0, and leaves the screen alone. refreshCells joins the
 * two: it copies image cells to the screen where the owner map names that window, so an image
 * write shows only after it.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "window/desktop.h"

// Every primitive clips cell by cell: no coordinate, however wild, reaches outside the
// cell buffer or the owner map.

namespace {

// The steps i in [0, count) for which start + i lies in 1..limit; cells off the screen are
// skipped where they are: moving the start onto the screen would draw a window's frame over
// its own interior or outside it.
struct OnScreen {
  int first;
  int end;
};
// A start of -2 with count 5 and limit 80 gives first = 3 and end = 5, so only cells 1 and 2 are
// touched. The sums are in long long because 1 - start can overflow an int.
OnScreen onScreen(int start, int count, int limit) {
  const long long steps = std::max(count, 0);
  const long long first = std::clamp(1LL - start, 0LL, steps);
  const long long end = std::min(steps, static_cast<long long>(limit) - start + 1);
  // A start of 90 with limit 80 makes end -9; raising it to first leaves an empty range.
  return {static_cast<int>(first), static_cast<int>(std::max(end, first))};
}

}  // namespace

void g_desktop::putCells(int col, int row, int count, int attr, int ch) {
  if (row < 1 || row > rows) return;
  const OnScreen span = onScreen(col, count, columns);
  for (int i = span.first; i < span.end; ++i) {
    cellAt(col + i, row) = g_cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
  }
}

void g_desktop::setRowAttr(int col, int row, int count, int attr) {
  if (row < 1 || row > rows) return;
  const OnScreen span = onScreen(col, count, columns);
  for (int i = span.first; i < span.end; ++i) {
    cellAt(col + i, row).attr = static_cast<uint8_t>(attr);
  }
}

void g_desktop::putColumn(int col, int row, int count, int attr, int ch) {
  if (col < 1 || col > columns) return;
  const OnScreen span = onScreen(row, count, rows);
  for (int i = span.first; i < span.end; ++i) {
    cellAt(col, row + i) = g_cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
  }
}

void g_desktop::setColumnAttr(int col, int row, int count, int attr) {
  if (col < 1 || col > columns) return;
  const OnScreen span = onScreen(row, count, rows);
  for (int i = span.first; i < span.end; ++i) {
    cellAt(col, row + i).attr = static_cast<uint8_t>(attr);
  }
}

// Both corners are inclusive. The edges themselves can be clipped here because every cell gets the
// same content; a rectangle off the screen or with swapped corners ends up with a lower bound
// above the upper one and draws nothing.
void g_desktop::fillRect(int col1, int row1, int col2, int row2, int attr, int ch) {
  col1 = std::max(col1, 1);
  row1 = std::max(row1, 1);
  col2 = std::min<int>(col2, columns);
  row2 = std::min<int>(row2, rows);
  for (int r = row1; r <= row2; ++r) {
    for (int c = col1; c <= col2; ++c) {
      cellAt(c, r) = g_cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
    }
  }
}

void g_desktop::putTextDirect(int col, int row, int attr, const char* text) {
  if (text == nullptr) return;
  for (int i = 0; text[i] != '\0'; ++i) {
    // A skipped character still takes up its column, so text that starts left of the screen
    // appears with its beginning cut off.
    if (inScreen(col + i, row)) {
      cellAt(col + i, row) = g_cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
    }
  }
}

// Returns 0 off the screen, which is no line piece, so drawJoinedLine and drawJoinedColumn find no
// neighbour there.
int g_desktop::readScreenChar(int col, int row) const {
  return inScreen(col, row) ? cellAt(col, row).ch : 0;
}

int g_desktop::readScreenAttr(int col, int row) const {
  return inScreen(col, row) ? cellAt(col, row).attr : 0;
}

void g_desktop::writeToImage(g_window& window, int colOffset, int rowOffset, int attr,
                             const char* text) {
  if (text == nullptr) return;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (g_cell* cell = window.imageCell(colOffset + i, rowOffset)) {
      *cell = g_cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
    }
  }
}

void g_desktop::writeColumnCells(g_window& window, int colOffset, int rowOffset,
                                 const uint8_t* cells) {
  if (cells == nullptr) return;
  // The cells are pairs of character and attribute. A zero character ends the list; a zero
  // attribute does not.
  for (std::size_t i = 0; cells[2 * i] != 0; ++i) {
    if (g_cell* cell = window.imageCell(colOffset, rowOffset + static_cast<int>(i))) {
      *cell = g_cell{cells[2 * i], cells[2 * i + 1]};
    }
  }
}

void g_desktop::writeColumnText(g_window& window, int colOffset, int rowOffset, const char* text,
                                int attr) {
  if (text == nullptr) return;
  for (int i = 0; text[i] != '\0' && i < 199; ++i) {
    if (g_cell* cell = window.imageCell(colOffset, rowOffset + i)) {
      *cell = g_cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
    }
  }
}

void g_desktop::writeRowCells(g_window& window, int colOffset, int rowOffset,
                              const uint8_t* cells) {
  if (cells == nullptr) return;
  for (std::size_t i = 0; cells[2 * i] != 0; ++i) {
    if (g_cell* cell = window.imageCell(colOffset + static_cast<int>(i), rowOffset)) {
      *cell = g_cell{cells[2 * i], cells[2 * i + 1]};
    }
  }
}

void g_desktop::writeRowText(g_window& window, int colOffset, int rowOffset, const char* text,
                             int attr) {
  if (text == nullptr) return;
  for (int i = 0; text[i] != '\0' && i < 199; ++i) {
    if (g_cell* cell = window.imageCell(colOffset + i, rowOffset)) {
      *cell = g_cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
    }
  }
}

// The corners are inclusive image offsets, with offset 0 on the window's top-left cell: with x1 =
// 10, offset 3 lands on column 13.
void g_desktop::refreshCells(const g_window& window, int colFrom, int rowFrom, int colTo,
                             int rowTo) {
  const auto id = static_cast<uint16_t>(window.id);
  colTo = std::min(colTo, window.stride() - 1);
  rowTo = std::min(rowTo, window.imageRows() - 1);
  for (int r = std::max(rowFrom, 0); r <= rowTo; ++r) {
    for (int c = std::max(colFrom, 0); c <= colTo; ++c) {
      const int col = window.x1 + c;
      const int row = window.y1 + r;
      // Cells owned by another window are left alone, so a partly covered window can be refreshed
      // without painting over what covers it.
      if (!inScreen(col, row) || ownerAt(col, row) != id) continue;
      if (const g_cell* cell = window.imageCell(c, r)) cellAt(col, row) = *cell;
    }
  }
}
