#pragma once
// The walk both backends make when they present a screen: only the overlap of the caller's
// buffer and the terminal's own is shown, and a short buffer shows what it has.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/terminal/terminal.h"

namespace platform {

// visit(row, col, cell, shown) for each cell of the overlap, 0-based, row by row: cell from
// the caller's columns x rows buffer, shown the backend's own copy of that screen cell in its
// shownColumns x shownRows buffer.
template <class Visit>
void forEachOverlapCell(const std::vector<Cell>& cells, int columns, int rows,
                        std::vector<Cell>& shown, int shownColumns, int shownRows, Visit visit) {
  const int w = std::min(columns, shownColumns);
  const int h = std::min(rows, shownRows);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const std::size_t from = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                               static_cast<std::size_t>(c);
      if (from >= cells.size()) break;
      visit(r, c, cells[from],
            shown[static_cast<std::size_t>(r) * static_cast<std::size_t>(shownColumns) +
                  static_cast<std::size_t>(c)]);
    }
  }
}

}  // namespace platform
