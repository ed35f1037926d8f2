#pragma once
// Cutting and aligning one column's text, shared by the scroll menu's lines and its title
// row. Lines are built in growing strings, so no column position is out of reach.
#include <cstdint>
#include <string>
#include <string_view>

#include "window/align.h"

namespace menus {

// Appends the column's cell to line: the text cut to width characters, then placed left,
// right or centred (the odd blank after it) in width cells. A width below 1 gives an empty
// cell.
void appendColumnCell(std::string& line, std::string_view text, int width, window::Align align);

// Appends the blanks in front of a column: startCol - 1 - previousEnd when positive, so a
// column that touches or overlaps the previous one starts right after its cell.
void appendColumnGap(std::string& line, int startCol, int previousEnd);

}  // namespace menus
