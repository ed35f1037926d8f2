#pragma once
// Cutting and aligning one column's text, shared by the scroll menu's lines and its title
// row. Lines are built in growing strings, so no column position is out of reach.
#include <cstdint>
#include <string>
#include <string_view>

namespace menus {

enum ColumnAlign : int16_t { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };

// Appends the column's cell to line: the text cut to width characters, then placed left,
// right or centred in width cells. A width below 1 gives an empty cell; an unknown align
// counts as left.
void appendColumnCell(std::string& line, std::string_view text, int width, int align);

// Appends the blanks in front of a column: startCol - 1 - previousEnd when positive, so a
// column that touches or overlaps the previous one starts right after its cell.
void appendColumnGap(std::string& line, int startCol, int previousEnd);

}  // namespace menus
