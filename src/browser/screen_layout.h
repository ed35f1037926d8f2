#pragma once
// How the screens grow from the 80 x 25 they were drawn for: list columns that share the
// extra width, windows that keep their place relative to the centre.
#include <vector>

#include "window/window.h"

namespace browser {

inline constexpr int kBaseColumns = 80;
inline constexpr int kBaseRows = 25;

// What a list column does on a wider screen.
enum class Grow {
  kNone,       // keeps its width (numbers, addresses) and moves along
  kText,       // shares the extra width with the other text columns
  kRightEdge,  // keeps its width and its distance to the right edge (the status)
};

struct ListColumn {
  const char* title;
  int start;  // interior columns at 80 columns
  int end;
  window::Align align;
  Grow grow = Grow::kNone;
  // Characters of a text shown at 80 columns at most: the lists give the whole texts, and
  // at 80 columns they are cut to the record's widths as they always were. 0: no limit.
  int cutAt80 = 0;
};

// Whether a screen this many columns wide shows the raw list's texts whole.
inline bool showsWholeTexts(int columns) { return columns > kBaseColumns; }

// The columns for a window `extra` cells wider than at 80 columns: the text columns get
// the extra cells in proportion to their widths, the last text column what rounding left;
// every column after a widened one moves along. extra <= 0 gives the columns unchanged.
std::vector<ListColumn> widenedColumns(const std::vector<ListColumn>& base, int extra);

// A window of fixed size placed at80 on 80 x 25, kept where it is relative to the centre
// of a screen of columns x rows.
g_rect centred(const g_rect& at80, int columns, int rows);

}  // namespace browser
