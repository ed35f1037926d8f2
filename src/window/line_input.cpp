#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ascii_case.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

constexpr int kMaxText = 255;
constexpr int kFieldFill = 176;
constexpr int kMaskChar = 254;

using window::keys::kBackspace;
using window::keys::kDel;
using window::keys::kEnd;
using window::keys::kEnter;
using window::keys::kEsc;
using window::keys::kHome;
using window::keys::kIns;
using window::keys::kLeft;
using window::keys::kRight;

// The mode's filter on a typed key; 0 drops it.
uint16_t filterKey(int mode, uint16_t key) {
  switch (mode) {
    case 1:
      if (key == ' ') return '_';
      if (key < 0x80) return static_cast<uint16_t>(platform::asciiUpper(static_cast<char>(key)));
      return key;
    case 2:
      return (key == kEnter || key == kEsc || (key >= 46 && key <= 58)) ? key : 0;
    case 4:
      return key == ' ' ? '_' : key;
    default:
      return key;
  }
}

// Length of a caller's text, never looking past the longest text a field can hold.
int boundedLength(const char* text) {
  int n = 0;
  while (n < kMaxText && text[n] != '\0') ++n;
  return n;
}

}  // namespace

void g_desktop::editShow(int id, const char* text, int length, int firstVisible, int col, int row,
                         int width, int attr) {
  const int shown = std::clamp(length - firstVisible, 0, width);
  for (int i = 0; i < width; ++i) {
    const int ch = i < shown ? static_cast<uint8_t>(text[firstVisible + i]) : kFieldFill;
    putCharAttr(id, ch, col + i, row, attr);
  }
}

int g_desktop::editLine(int id, char* buffer, int col, int row, int mode, int width,
                        int maxLength) {
  return editLine(id, buffer, col, row, mode, width, maxLength, editAttr, editDoneAttr);
}

int g_desktop::editLine(int id, char* buffer, int col, int row, int mode, int width, int maxLength,
                        int fieldAttr, int doneAttr, const std::function<void(int key)>& otherKey) {
  if (buffer == nullptr || width <= 0) return kEsc;
  maxLength = std::clamp(maxLength, 0, kMaxText);
  setCursorShape(id, 1);

  std::string text(buffer, static_cast<size_t>(boundedLength(buffer)));
  int cursor = static_cast<int>(text.size());
  int fieldCol = 0;
  int firstVisible = 0;
  bool insert = false;
  {
    const int length = static_cast<int>(text.size());
    firstVisible = length > width ? length - width : 0;
    fieldCol = cursor - firstVisible;
  }

  uint16_t key = 0;
  for (;;) {
    const int length = static_cast<int>(text.size());
    firstVisible = cursor - fieldCol;
    editShow(id, text.c_str(), length, firstVisible, col, row, width, fieldAttr);
    moveCursor(id, col + fieldCol, row);

    key = getKey(0);
    if (key == kEnter || key == kEsc) break;
    switch (key) {
      case kIns:
        insert = !insert;
        setCursorShape(id, insert ? 0 : 1);
        continue;
      case kDel:
        if (cursor < length) {
          text.erase(static_cast<size_t>(cursor), 1);
          // With characters hidden on the left the view slides back, so the cursor keeps
          // its cell.
          if (firstVisible > 0) --cursor;
        }
        continue;
      case kBackspace:
        if (cursor == 0) continue;
        text.erase(static_cast<size_t>(cursor - 1), 1);
        --cursor;
        if (fieldCol > 0 && !(fieldCol == width && firstVisible > 0)) --fieldCol;
        continue;
      case kEnd:
        if (length > width && fieldCol == width - 1) {
          cursor = length;
          fieldCol = width;
        } else if (length <= width || firstVisible + width >= length) {
          cursor = length;
          fieldCol = cursor - firstVisible;
        } else {
          fieldCol = width - 1;
          cursor = firstVisible + fieldCol;
        }
        continue;
      case kHome:
        if (fieldCol > 0) {
          cursor = firstVisible;
          fieldCol = 0;
        } else {
          cursor = 0;
        }
        continue;
      case kLeft:
        if (fieldCol > 0) {
          --fieldCol;
          --cursor;
        } else if (firstVisible > 0) {
          --cursor;
        }
        continue;
      case kRight:
        if (cursor >= length) continue;
        ++cursor;
        if (fieldCol < width - 1) {
          ++fieldCol;
        } else if (cursor == length) {
          fieldCol = width;
        }
        continue;
      default:
        break;
    }
    if (key >= 256 && otherKey) otherKey(key);
    if (key == 0 || key >= 256) continue;
    const uint16_t typed = filterKey(mode, key);
    if (typed == 0) continue;
    const char c = static_cast<char>(typed);

    if (cursor >= length) {
      if (length >= maxLength) continue;
      text.push_back(c);
      ++cursor;
      if (fieldCol < width) ++fieldCol;
      if (cursor > width) fieldCol = width;
    } else if (fieldCol < width - 1) {
      if (insert) {
        if (length >= maxLength) continue;
        text.insert(static_cast<size_t>(cursor), 1, c);
      } else {
        text[static_cast<size_t>(cursor)] = c;
      }
      ++cursor;
      ++fieldCol;
    } else {
      if (insert) {
        if (length >= maxLength) continue;
        text.insert(static_cast<size_t>(cursor), 1, c);
        ++cursor;
      } else {
        text[static_cast<size_t>(cursor)] = c;
        ++cursor;
        if (cursor == static_cast<int>(text.size())) fieldCol = width;
      }
    }
  }

  if (key == kEnter) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  }
  const int length = boundedLength(buffer);
  fillCells(id, col, row, width, doneAttr, ' ');
  if (mode == 3) {
    fillCells(id, col, row, std::min(length, width), doneAttr, kMaskChar);
  } else {
    for (int i = 0; i < std::min(length, width); ++i) {
      putCharAttr(id, static_cast<uint8_t>(buffer[i]), col + i, row, doneAttr);
    }
  }
  setCursorShape(id, 2);
  return key;
}
