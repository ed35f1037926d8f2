#pragma once
// Text broken into lines for a window of a given width.
#include <cstddef>
#include <string>
#include <vector>

namespace browser {

// Splits at blanks into pieces of at most width characters; a longer word is cut.
std::vector<std::string> wrappedText(const std::string& text, size_t width);

}  // namespace browser
