#include "menus/column_layout.h"

namespace menus {

void appendColumnCell(std::string& line, std::string_view text, int width, window::Align align) {
  if (width < 1) return;
  const size_t cellWidth = static_cast<size_t>(width);
  if (text.size() > cellWidth) text = text.substr(0, cellWidth);
  const size_t spare = cellWidth - text.size();
  size_t before = 0;
  if (align == window::Align::kRight) {
    before = spare;
  } else if (align == window::Align::kCentre) {
    before = spare / 2;
  }
  line.append(before, ' ');
  line.append(text);
  line.append(spare - before, ' ');
}

void appendColumnGap(std::string& line, int startCol, int previousEnd) {
  const long gap = static_cast<long>(startCol) - 1 - previousEnd;
  if (gap > 0) line.append(static_cast<size_t>(gap), ' ');
}

}  // namespace menus
