/*
 * Prints text and draws lines in windows found by id. Each call looks the window up into a local
 * g_window, writes into its image and then calls refreshCells, which brings the changed cells to
 * the screen where the window owns them. Printing goes through writeText, which starts at the
 * window's stored cursor, wraps, scrolls and stores the new cursor, so the methods that take a
 * position call moveCursor first. Line drawing instead reads the neighbouring cells from the
 * screen to choose pieces that join up.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "window/desktop.h"

namespace {

// Line pieces by style: horizontal, vertical, top-left, top-right, bottom-left,
// bottom-right, crossing, left tee, right tee, bottom tee, top tee.
enum Piece { kH, kV, kTL, kTR, kBL, kBR, kCross, kLeftTee, kRightTee, kBottomTee, kTopTee };
// The columns follow the order of Piece, so the two must change together.
constexpr uint8_t kPieces[2][11] = {
    {196, 179, 218, 191, 192, 217, 197, 195, 180, 193, 194},
    {205, 186, 201, 187, 200, 188, 206, 204, 185, 202, 203},
};

// Style 1 takes the second row; every other value falls back to the first.
const uint8_t* piecesFor(int lineStyle) { return kPieces[lineStyle == 1 ? 1 : 0]; }

// Compares with the pieces of one style only, so a line does not join onto a line of the other
// style.
bool isOneOf(int ch, const uint8_t* p, std::initializer_list<Piece> which) {
  for (Piece w : which) {
    if (ch == p[w]) return true;
  }
  return false;
}

// Without the two border columns: a framed window from x1 = 10 to x2 = 29 has 18 interior columns.
int interiorWidth(const g_window& w) { return w.framed() ? w.x2 - w.x1 - 1 : w.width(); }
int interiorHeight(const g_window& w) { return w.framed() ? w.y2 - w.y1 - 1 : w.height(); }
// Image offset of interior column or row 1.
int interiorInset(const g_window& w) { return w.framed() ? 0 : -1; }

}  // namespace

// The position is in interior columns and rows from 1 and is pulled into that range, so callers
// may pass a computed column that is zero, negative or too large. An interior without any room
// still gives 1.
void g_desktop::moveCursor(int id, int col, int row) {
  g_window w;
  if (!findWindow(id, w)) return;
  col = std::max(col, 1);
  row = std::max(row, 1);
  col = std::min(col, std::max(interiorWidth(w), 1));
  row = std::min(row, std::max(interiorHeight(w), 1));
  w.cursorCol = static_cast<int16_t>(col);
  w.cursorRow = static_cast<int16_t>(row);
  storeWindow(w);
  // A start of 32 with an end of 0 marks the hidden cursor; the new position is then stored but
  // not applied.
  if (id == activeWindow && !(w.cursorStart == 32 && w.cursorEnd == 0)) applyCursor(w);
}

// Shapes other than 0 and 1 hide the cursor. Unlike moveCursor, this applies the hidden state too,
// as otherwise the old shape would stay on the screen.
void g_desktop::setCursorShape(int id, int shape) {
  g_window w;
  if (!findWindow(id, w)) return;
  switch (shape) {
    case 0:
      w.cursorStart = 0;
      w.cursorEnd = 7;
      break;
    case 1:
      w.cursorStart = 6;
      w.cursorEnd = 7;
      break;
    default:
      w.cursorStart = 32;
      w.cursorEnd = 0;
      break;
  }
  storeWindow(w);
  if (id == activeWindow) applyCursor(w);
}

// Cuts the text into segments that each fit on one row and writes them one by one. With useAttr
// false, attr is ignored and the window's own text attribute is used.
void g_desktop::writeText(int id, const char* text, int attr, bool useAttr) {
  g_window w;
  if (!findWindow(id, w) || text == nullptr) return;
  const int rowWidth = interiorWidth(w);
  const int lastRow = interiorHeight(w);
  if (rowWidth <= 0 || lastRow <= 0) return;
  const int inset = interiorInset(w);
  const uint8_t useAttrByte = static_cast<uint8_t>(useAttr ? attr : w.textAttr);
  // A segment holds at most one interior row, plus the terminator.
  auto segment = allocate<char>(static_cast<size_t>(rowWidth) + 1, window_failure::kWorkBuffer);

  size_t at = 0;
  const size_t length = std::strlen(text);
  while (at < length) {
    // Text below the last row scrolls the interior up, image and screen alike.
    while (w.cursorRow > lastRow) {
      // scrollContentsUp looks the window up by id, so the local state is stored before the call.
      storeWindow(w);
      scrollContentsUp(id);
      w.cursorRow = static_cast<int16_t>(w.cursorRow - 1);
    }
    // Kept because the cursor may already have moved to the next row by the time the segment is
    // written.
    const int startCol = w.cursorCol;
    const int startRow = w.cursorRow;
    int n = 0;
    while (at < length && text[at] != '\n' && w.cursorCol <= rowWidth) {
      segment[n++] = text[at++];
      w.cursorCol = static_cast<int16_t>(w.cursorCol + 1);
    }
    segment[n] = '\0';
    // Wrapping happens as soon as the last column is filled. A newline right after a full row
    // therefore moves down a second time and leaves a blank row. Text that ends in the last cell
    // of the last row leaves the cursor one row below the interior, and the scroll waits for the
    // next write.
    if (w.cursorCol > rowWidth) {
      w.cursorCol = 1;
      w.cursorRow = static_cast<int16_t>(w.cursorRow + 1);
    }
    if (at < length && text[at] == '\n') {
      ++at;
      w.cursorCol = 1;
      w.cursorRow = static_cast<int16_t>(w.cursorRow + 1);
    }
    if (n > 0) {
      writeToImage(w, startCol + inset, startRow + inset, useAttrByte, segment.get());
      refreshCells(w, startCol + inset, startRow + inset, startCol + inset + n - 1,
                   startRow + inset);
    }
  }
  storeWindow(w);
  if (id == activeWindow && !(w.cursorStart == 32 && w.cursorEnd == 0)) applyCursor(w);
}

void g_desktop::print(int id, const char* text) { writeText(id, text, 0, false); }

void g_desktop::printAttr(int id, const char* text, int attr) { writeText(id, text, attr, true); }

void g_desktop::printAt(int id, const char* text, int col, int row) {
  moveCursor(id, col, row);
  print(id, text);
}

void g_desktop::printAtAttr(int id, const char* text, int col, int row, int attr) {
  moveCursor(id, col, row);
  printAttr(id, text, attr);
}

// Prints at most maxLength characters, newlines included. The cursor is moved even when nothing is
// printed.
void g_desktop::printAtCut(int id, const char* text, int col, int row, int attr, int maxLength) {
  moveCursor(id, col, row);
  if (text == nullptr || maxLength <= 0) return;
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(maxLength));
  printAttr(id, std::string(text, n).c_str(), attr);
}

// Prints exactly width characters: "abc" with width 5 becomes "abc" and two spaces, and a null
// text gives width spaces, which clears the stretch.
void g_desktop::printPadded(int id, const char* text, int col, int row, int attr, int width) {
  moveCursor(id, col, row);
  if (width <= 0) return;
  // Works on a copy: the caller's text is never cut.
  auto padded = allocate<char>(static_cast<size_t>(width) + 2, window_failure::kWorkBuffer);
  const size_t n = text == nullptr ? 0 : std::min(std::strlen(text), static_cast<size_t>(width));
  if (n > 0) std::memcpy(padded.get(), text, n);
  std::memset(padded.get() + n, ' ', static_cast<size_t>(width) - n);
  padded[static_cast<size_t>(width)] = '\0';
  printAttr(id, padded.get(), attr);
}

// With a window width of 40 and 10 characters the text starts at column 20 - 5 = 15. A text too
// long for the window gives a column below 1, which moveCursor raises to 1.
void g_desktop::printCentred(int id, const char* text, int row) {
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  moveCursor(id, windowWidth(id) / 2 - length / 2, row);
  print(id, text);
}

void g_desktop::printCentredAttr(int id, const char* text, int row, int attr) {
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  moveCursor(id, windowWidth(id) / 2 - length / 2, row);
  printAttr(id, text, attr);
}

void g_desktop::printCentredOnDesktop(const char* text, int row, int attr) {
  const int length = text == nullptr ? 0 : static_cast<int>(std::strlen(text));
  printAtAttr(backgroundWindow, text, columns / 2 - length / 2, row, attr);
}

// Writes over the top border, where col is an image offset and 0 is the corner. The window's
// cursor is neither used nor moved.
void g_desktop::printInFrame(int id, const char* text, int col, int attr) {
  g_window w;
  if (!findWindow(id, w) || !w.framed() || text == nullptr) return;
  const int n = static_cast<int>(std::strlen(text));
  writeToImage(w, col, 0, attr, text);
  refreshCells(w, col, 0, col + n - 1, 0);
  storeWindow(w);
}

void g_desktop::printInBottomFrame(int id, const char* text, int col, int attr) {
  g_window w;
  if (!findWindow(id, w) || !w.framed() || text == nullptr) return;
  const int n = static_cast<int>(std::strlen(text));
  // Image offset of the bottom border: rows 5 to 14 give offset 9.
  const int bottom = w.y2 - w.y1;
  writeToImage(w, col, bottom, attr, text);
  refreshCells(w, col, bottom, col + n - 1, bottom);
  storeWindow(w);
}

void g_desktop::putChar(int id, int ch, int col, int row) {
  g_window w;
  if (!findWindow(id, w)) return;
  putCharAttr(id, ch, col, row, w.textAttr);
}

void g_desktop::putCharAttr(int id, int ch, int col, int row, int attr) {
  fillCells(id, col, row, 1, attr, ch);
}

// Takes interior coordinates but works apart from the cursor: nothing wraps or scrolls, and cells
// for which imageCell gives null are skipped.
void g_desktop::fillCells(int id, int col, int row, int count, int attr, int ch) {
  g_window w;
  if (!findWindow(id, w) || count <= 0) return;
  const int inset = interiorInset(w);
  for (int i = 0; i < count; ++i) {
    if (g_cell* cell = w.imageCell(col + inset + i, row + inset)) {
      *cell = g_cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
    }
  }
  refreshCells(w, col + inset, row + inset, col + inset + count - 1, row + inset);
}

// Column 1 is the window's own left edge, border included, while row counts interior rows. The
// pieces depend on what the screen shows above and below each cell, so a window that is not shown
// is left alone.
void g_desktop::drawJoinedLine(int id, int col, int row, int length, int attr, int lineStyle) {
  g_window w;
  if (!findWindow(id, w) || w.shown == 0 || length <= 0) return;
  const int screenRow = w.framed() ? w.y1 + row : w.y1 + row - 1;
  if (screenRow < w.y1 || screenRow > w.y2) return;
  const uint8_t* p = piecesFor(lineStyle);
  for (int j = 0; j < length; ++j) {
    const int screenCol = w.x1 + col - 1 + j;
    // Looks for pieces with an arm pointing down at this cell. On the window's top row nothing is
    // looked up, since the cell above lies outside the window.
    const bool up =
        screenRow != w.y1 && isOneOf(readScreenChar(screenCol, screenRow - 1), p,
                                     {kRightTee, kV, kTR, kTL, kTopTee, kLeftTee, kCross});
    const bool down =
        screenRow != w.y2 && isOneOf(readScreenChar(screenCol, screenRow + 1), p,
                                     {kRightTee, kV, kBR, kBL, kBottomTee, kLeftTee, kCross});
    const bool first = j == 0;
    const bool last = j == length - 1;
    uint8_t piece = p[kH];
    // A line across a framed window finds the border above and below its first and last cells and
    // gets a left tee and a right tee there; cells with no neighbour keep the plain horizontal
    // piece. With length 1 the cell counts as the first.
    if (up && down) {
      piece = first ? p[kLeftTee] : last ? p[kRightTee] : p[kCross];
    } else if (up) {
      piece = first ? p[kBL] : last ? p[kBR] : p[kBottomTee];
    } else if (down) {
      piece = first ? p[kTL] : last ? p[kTR] : p[kTopTee];
    }
    if (g_cell* cell = w.imageCell(col - 1 + j, screenRow - w.y1)) {
      *cell = g_cell{piece, static_cast<uint8_t>(attr)};
    }
  }
  // Refreshes from the line's first cell to the window's right edge; cells beyond the line are
  // copied from the image unchanged.
  refreshCells(w, col - 1, screenRow - w.y1, w.width() - 1, screenRow - w.y1);
  storeWindow(w);
}

// The counterpart of drawJoinedLine with the axes exchanged: row 1 is the window's top edge,
// border included, while col counts interior columns.
void g_desktop::drawJoinedColumn(int id, int col, int row, int length, int attr, int lineStyle) {
  g_window w;
  if (!findWindow(id, w) || w.shown == 0 || length <= 0) return;
  const int screenCol = w.framed() ? w.x1 + col : w.x1 + col - 1;
  if (screenCol < w.x1 || screenCol > w.x2) return;
  const uint8_t* p = piecesFor(lineStyle);
  for (int j = 0; j < length; ++j) {
    const int screenRow = w.y1 + row - 1 + j;
    const bool left =
        screenCol != w.x1 && isOneOf(readScreenChar(screenCol - 1, screenRow), p,
                                     {kLeftTee, kH, kTL, kBL, kTopTee, kBottomTee, kCross});
    // Looks for pieces with an arm pointing left at this cell.
    const bool right =
        screenCol != w.x2 && isOneOf(readScreenChar(screenCol + 1, screenRow), p,
                                     {kRightTee, kH, kTR, kBR, kTopTee, kBottomTee, kCross});
    const bool first = j == 0;
    const bool last = j == length - 1;
    uint8_t piece = p[kV];
    if (left && right) {
      piece = first ? p[kTopTee] : last ? p[kBottomTee] : p[kCross];
    } else if (left) {
      piece = first ? p[kTR] : last ? p[kBR] : p[kRightTee];
    } else if (right) {
      piece = first ? p[kTL] : last ? p[kBL] : p[kLeftTee];
    }
    if (g_cell* cell = w.imageCell(screenCol - w.x1, row - 1 + j)) {
      *cell = g_cell{piece, static_cast<uint8_t>(attr)};
    }
  }
  refreshCells(w, screenCol - w.x1, row - 1, screenCol - w.x1, w.height() - 1);
  storeWindow(w);
}

// Runs from edge to edge in the frame's own style, so it ends in tees on the side borders.
void g_desktop::drawSeparator(int id, int row) {
  g_window w;
  if (!findWindow(id, w)) return;
  drawJoinedLine(id, 1, row, w.width(), w.frameAttr, w.frameStyle);
}

void g_desktop::drawLine(int id, int row, int attr, int lineStyle) {
  g_window w;
  if (!findWindow(id, w)) return;
  // A line in the frame's style may run onto the borders and join them. The pieces have no form
  // that mixes styles, so any other line stays between the borders: with a width of 20 it covers
  // columns 2 to 19.
  if (lineStyle == w.frameStyle || !w.framed()) {
    drawJoinedLine(id, 1, row, w.width(), attr, lineStyle);
  } else {
    drawJoinedLine(id, 2, row, w.width() - 2, attr, lineStyle);
  }
}

void g_desktop::drawHorizontalLine(int id, int col, int row, int length) {
  g_window w;
  if (!findWindow(id, w)) return;
  drawJoinedLine(id, col, row, length, w.frameAttr, w.frameStyle);
}

void g_desktop::drawVerticalSeparator(int id, int col) {
  g_window w;
  if (!findWindow(id, w)) return;
  drawJoinedColumn(id, col, 1, w.height(), w.frameAttr, w.frameStyle);
}

void g_desktop::drawVerticalLine(int id, int col, int row, int length) {
  g_window w;
  if (!findWindow(id, w)) return;
  drawJoinedColumn(id, col, row, length, w.frameAttr, w.frameStyle);
}

// Lays plain horizontal pieces over the top border without looking at neighbours, so it can
// restore cells that printInFrame wrote on. As there, col 0 is the corner.
void g_desktop::drawTopFrameLine(int id, int col, int length) {
  g_window w;
  if (!findWindow(id, w) || !w.framed() || length <= 0) return;
  const uint8_t piece = piecesFor(w.frameStyle)[kH];
  for (int i = 0; i < length; ++i) {
    if (g_cell* cell = w.imageCell(col + i, 0)) {
      *cell = g_cell{piece, static_cast<uint8_t>(w.frameAttr)};
    }
  }
  refreshCells(w, col, 0, col + length - 1, 0);
  storeWindow(w);
}

// Each '^' switches between the normal and the highlight attribute and is not printed: "^F1^ Help"
// shows F1 highlighted and the rest normal, 7 characters in all.
void g_desktop::printHighlighted(const char* text, int id, int row) {
  g_window w;
  if (!findWindow(id, w) || text == nullptr) return;
  moveCursor(id, 1, row);
  int attr = window_attr::kText;
  int printed = 0;
  std::string run;
  for (const char* p = text;; ++p) {
    if (*p == '^' || *p == '\0') {
      // A run is printed when its attribute ends, which is at a '^' or at the end of the text; two
      // marks in a row give an empty run.
      if (!run.empty()) printAttr(id, run.c_str(), attr);
      printed += static_cast<int>(run.size());
      run.clear();
      if (*p == '\0') break;
      attr = attr == window_attr::kText ? window_attr::kHighlight : window_attr::kText;
    } else {
      run.push_back(*p);
    }
  }
  // Pad to the end of the line, one short of the screen's width as before, but never with
  // a negative count and never past the row the text ends on.
  findWindow(id, w);
  // After 7 characters from column 1 in an 80-column interior the cursor is at 8 and 73 cells are
  // left. On an 80-column screen the pad is min(72, 73) = 72, which ends at column 79, so the row
  // is not filled and the cursor does not wrap.
  const int roomOnRow = interiorWidth(w) - w.cursorCol + 1;
  const int pad = std::min(columns - printed - 1, roomOnRow);
  // The padding uses the window's text attribute, not the one the last run had.
  if (pad > 0) print(id, std::string(static_cast<size_t>(pad), ' ').c_str());
}

void g_desktop::printStatusLine(const char* text) {
  printHighlighted(text, backgroundWindow, rows);
}

// Moves the interior up by one row and leaves the frame and the stored cursor alone; writeText
// lowers its own cursor row after the call.
void g_desktop::scrollContentsUp(int id) {
  g_window w;
  if (!findWindow(id, w)) return;
  const int inset = interiorInset(w);
  const int width = interiorWidth(w);
  const int height = interiorHeight(w);
  // From top to bottom, so that each row is copied before it is overwritten. The last row has no
  // source and gets the fill character.
  for (int r = 1; r <= height; ++r) {
    for (int c = 1; c <= width; ++c) {
      g_cell* to = w.imageCell(c + inset, r + inset);
      if (to == nullptr) continue;
      const g_cell* from = r < height ? w.imageCell(c + inset, r + 1 + inset) : nullptr;
      *to = from != nullptr
                ? *from
                : g_cell{static_cast<uint8_t>(w.fillChar), static_cast<uint8_t>(w.textAttr)};
    }
  }
  refreshCells(w, 1 + inset, 1 + inset, width + inset, height + inset);
}

void g_desktop::scrollContentsDown(int id) {
  g_window w;
  if (!findWindow(id, w)) return;
  const int inset = interiorInset(w);
  const int width = interiorWidth(w);
  const int height = interiorHeight(w);
  // From bottom to top, for the same reason as in scrollContentsUp but in the other direction;
  // here row 1 is the one that gets filled.
  for (int r = height; r >= 1; --r) {
    for (int c = 1; c <= width; ++c) {
      g_cell* to = w.imageCell(c + inset, r + inset);
      if (to == nullptr) continue;
      const g_cell* from = r > 1 ? w.imageCell(c + inset, r - 1 + inset) : nullptr;
      *to = from != nullptr
                ? *from
                : g_cell{static_cast<uint8_t>(w.fillChar), static_cast<uint8_t>(w.textAttr)};
    }
  }
  refreshCells(w, 1 + inset, 1 + inset, width + inset, height + inset);
}

// Goes straight to the screen's last two rows, past the window images and the owner map.
void g_desktop::drawStatusRows() {
  putCells(1, rows - 1, columns, statusLineAttr, 196);
  putCells(1, rows, columns, statusAttr, ' ');
}

// Recolours the row below the window and the column to its right, each shifted by one cell. A
// window on columns 10 to 29 and rows 5 to 14 has its shadow row at 15 from column 11 and its
// shadow column at 30 from row 6.
void g_desktop::drawActiveShadow() {
  g_window w;
  if (!findWindow(activeWindow, w) || w.shadow == 0 || !w.framed()) return;
  // Only attributes change, so the characters under the shadow stay readable. The images are not
  // touched, and refreshing a window below brings its own colours back.
  setRowAttr(w.x1 + 1, w.y2 + 1, w.width(), window_attr::kShadow);
  setColumnAttr(w.x2 + 1, w.y1 + 1, w.height(), window_attr::kShadow);
}
