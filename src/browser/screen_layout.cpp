#include "browser/screen_layout.h"

namespace browser {

std::vector<ListColumn> widenedColumns(const std::vector<ListColumn>& base, int extra) {
  if (extra <= 0) return base;
  int textWidth = 0;
  size_t lastText = base.size();
  for (size_t i = 0; i < base.size(); ++i) {
    if (base[i].grow == Grow::kText) {
      textWidth += base[i].end - base[i].start + 1;
      lastText = i;
    }
  }
  std::vector<ListColumn> widened = base;
  int given = 0;
  int shift = 0;
  for (size_t i = 0; i < widened.size(); ++i) {
    ListColumn& c = widened[i];
    if (c.grow == Grow::kRightEdge) {
      c.start += extra;
      c.end += extra;
      continue;
    }
    c.start += shift;
    c.end += shift;
    if (c.grow == Grow::kText && textWidth > 0) {
      const int width = base[i].end - base[i].start + 1;
      const int more = i == lastText ? extra - given : extra * width / textWidth;
      given += more;
      c.end += more;
      shift += more;
    }
  }
  return widened;
}

g_rect centred(const g_rect& at80, int columns, int rows) {
  const int dx = (columns - kBaseColumns) / 2;
  const int dy = (rows - kBaseRows) / 2;
  return g_rect{at80.x1 + dx, at80.y1 + dy, at80.x2 + dx, at80.y2 + dy};
}

}  // namespace browser
