#pragma once
// Where a text sits in the cells it is given: a window's title and footer in its frame, the
// columns of a scroll menu.
#include <cstdint>

namespace window {

enum class Align : int16_t { kLeft, kCentre, kRight };

}  // namespace window
