#include <algorithm>
#include <cstring>

#include "window/desktop.h"

namespace {

struct FramePieces {
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

constexpr FramePieces kFrames[2] = {
    {218, 196, 191, 179, 192, 217},
    {201, 205, 187, 186, 200, 188},
};

size_t textLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

}  // namespace

bool g_desktop::findWindow(int id, g_window& out) {
  g_window key;
  key.id = id;
  const g_window* found = windows.find(key);
  // A miss returns the shared empty record, whose id 0 is also the first real window's.
  if (found == g_DoubleList<g_window>::emptyElement()) {
    out = g_window{};
    return false;
  }
  out = *found;
  return true;
}

void g_desktop::storeWindow(const g_window& window) { windows.replace(window, window); }

int g_desktop::openWindowWith(int x1, int y1, int x2, int y2, const char* title,
                              window::Align titleAlign, const char* footer,
                              window::Align footerAlign, bool titled, bool fixed) {
  g_window w(x1, y1, x2, y2);
  w.cursorCol = 1;
  w.cursorRow = 1;
  w.frameStyle = frameStyle;
  w.textAttr = windowTextAttr;
  w.frameAttr = windowFrameAttr;
  w.inactiveFrameAttr = windowInactiveFrameAttr;
  w.titleAttr = titled ? windowTitleAttr : int16_t{0};
  w.shadow = 1;
  w.fixedFrame = fixed ? 1 : 0;
  w.cursorStart = 32;
  w.cursorEnd = 0;
  if (titled) {
    w.titleAlign = titleAlign;
    w.footerAlign = footerAlign;
  }
  WindowBuffers buffers;
  const long cells = std::max(w.imageCells(), 1L);
  buffers.image = allocate<g_cell>(static_cast<size_t>(cells), window_failure::kWindowImage);
  std::fill_n(buffers.image.get(), cells, g_cell{0, 0});
  auto copyText = [this](const char* text) {
    const size_t n = textLength(text);
    std::unique_ptr<char[]> copy = allocate<char>(n + 1, window_failure::kWindowImage);
    std::memcpy(copy.get(), text, n + 1);
    return copy;
  };
  if (titled && title != nullptr) buffers.title = copyText(title);
  if (titled && footer != nullptr) buffers.footer = copyText(footer);
  w.image = buffers.image.get();
  w.title = buffers.title.get();
  w.footer = buffers.footer.get();
  w.id = nextWindowId++;
  buffers.opened = g_rect{x1, y1, x2, y2};
  buffers.openedColumns = columns;
  buffers.openedRows = rows;
  // The buffers go into the desktop's keeping before the record goes into the list, so a
  // failure at either step leaves nothing the desktop's release would miss.
  try {
    windowBuffers_.emplace(w.id, std::move(buffers));
  } catch (const std::bad_alloc&) {
    allocationFailure(this, window_failure::kWindowImage);
  }
  if (windows.add(w) == 0) allocationFailure(this, window_failure::kWindowImage);
  return w.id;
}

void g_desktop::setTitle(int id, const char* title) {
  g_window w;
  const auto buffers = windowBuffers_.find(id);
  if (!findWindow(id, w) || w.titleAttr == 0 || buffers == windowBuffers_.end()) return;
  const size_t n = textLength(title);
  std::unique_ptr<char[]> copy = allocate<char>(n + 1, window_failure::kWindowImage);
  if (n != 0) std::memcpy(copy.get(), title, n);
  copy[n] = '\0';
  buffers->second.title = std::move(copy);
  w.title = buffers->second.title.get();
  storeWindow(w);
}

int g_desktop::openWindow(int x1, int y1, int x2, int y2) {
  return openWindowWith(x1, y1, x2, y2, nullptr, window::Align::kLeft, nullptr,
                        window::Align::kLeft, false, false);
}

int g_desktop::openTitledWindow(int x1, int y1, int x2, int y2, const char* title,
                                window::Align titleAlign, const char* footer,
                                window::Align footerAlign) {
  return openWindowWith(x1, y1, x2, y2, title, titleAlign, footer, footerAlign, true, false);
}

int g_desktop::openFixedWindow(int x1, int y1, int x2, int y2) {
  return openWindowWith(x1, y1, x2, y2, nullptr, window::Align::kLeft, nullptr,
                        window::Align::kLeft, false, true);
}

int g_desktop::openFixedTitledWindow(int x1, int y1, int x2, int y2, const char* title,
                                     window::Align titleAlign, const char* footer,
                                     window::Align footerAlign) {
  return openWindowWith(x1, y1, x2, y2, title, titleAlign, footer, footerAlign, true, true);
}

void g_desktop::claimCells(const g_window& w) {
  const int extra = w.shadow != 0 ? 1 : 0;
  const auto id = static_cast<uint16_t>(w.id);
  for (int r = w.y1; r <= w.y2 + extra; ++r) {
    for (int c = w.x1; c <= w.x2 + extra; ++c) {
      if (inScreen(c, r)) ownerAt(c, r) = id;
    }
  }
}

void g_desktop::saveToImage(g_window& w) {
  const int extra = w.shadow != 0 ? 1 : 0;
  // Row by row, the stretch on the screen in one copy: image and screen both keep a row's
  // cells side by side.
  const int first = std::max<int>(w.x1, 1);
  const int last = std::min<int>(w.x2 + extra, columns);
  if (first > last) return;
  const int bottom = std::min<int>(w.y2 + extra, rows);
  for (int r = std::max<int>(w.y1, 1); r <= bottom; ++r) {
    g_cell* to = w.imageCell(first - w.x1, r - w.y1);
    if (to != nullptr && w.imageCell(last - w.x1, r - w.y1) != nullptr) {
      const g_cell* from = &cellAt(first, r);
      std::copy(from, from + (last - first + 1), to);
      continue;
    }
    for (int c = first; c <= last; ++c)
      if (g_cell* cell = w.imageCell(c - w.x1, r - w.y1)) *cell = cellAt(c, r);
  }
}

void g_desktop::setFrameRowsAttr(const g_window& w, int attr) {
  setRowAttr(w.x1, w.y1, w.width(), attr);
  setRowAttr(w.x1, w.y2, w.width(), attr);
  setColumnAttr(w.x1, w.y1 + 1, w.height() - 2, attr);
  setColumnAttr(w.x2, w.y1 + 1, w.height() - 2, attr);
}

void g_desktop::applyCursor(const g_window& w) {
  cursor_.start = w.cursorStart;
  cursor_.end = w.cursorEnd;
  if (w.cursorStart == 32 && w.cursorEnd == 0) return;
  const int inset = w.framed() ? 0 : -1;
  cursor_.col = w.x1 + w.cursorCol + inset;
  cursor_.row = w.y1 + w.cursorRow + inset;
}

int g_desktop::showWith(int id, bool fromImage) {
  g_window w;
  if (!findWindow(id, w) || w.shown != 0) return 0;
  w.shown = 1;
  claimCells(w);
  applyCursor(w);

  g_window previous;
  if (activeWindow != id && findWindow(activeWindow, previous) && previous.shown != 0 &&
      previous.fixedFrame == 0 && previous.framed()) {
    setFrameRowsAttr(previous, previous.inactiveFrameAttr);
    saveToImage(previous);
  }
  activeWindow = id;
  windows.remove(w);
  if (windows.addAtHead(w) == 0) allocationFailure(this, window_failure::kWindowImage);

  if (fromImage) {
    refreshCells(w, 0, 0, w.width() - 1, w.height() - 1);
  } else if (w.framed()) {
    fillRect(w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1, w.textAttr, w.fillChar);
    drawFrame(w);
  } else {
    fillRect(w.x1, w.y1, w.x2, w.y2, w.textAttr, w.fillChar);
  }

  drawShadow(w);
  saveToImage(w);
  storeWindow(w);
  return 1;
}

void g_desktop::drawShadow(const g_window& w) {
  if (w.shadow == 0) return;
  if (w.y2 != rows) {
    setRowAttr(w.x1 + 2, w.y2 + 1, w.x2 - w.x1 - (w.x2 == columns ? 1 : 0), window_attr::kShadow);
  }
  if (w.x2 != columns) {
    setColumnAttr(w.x2 + 1, w.y1 + 1, w.y2 - w.y1 + 1 - (w.y2 == rows ? 1 : 0),
                  window_attr::kShadow);
  }
}

int g_desktop::showWindow(int id) { return showWith(id, false); }

int g_desktop::redisplayWindow(int id) { return showWith(id, true); }

void g_desktop::releaseCells(const g_window& h) {
  const int hExtra = h.shadow != 0 ? 1 : 0;
  const int hx2 = h.x2 + hExtra;
  const int hy2 = h.y2 + hExtra;
  const auto hid = static_cast<uint16_t>(h.id);
  // Walk the windows below, top down, so each cell goes to the highest one covering it.
  bool below = false;
  for (auto* node = windows.head; node != nullptr; node = node->next) {
    const g_window& w = node->value;
    if (!below) {
      below = w.id == h.id;
      continue;
    }
    if (w.shown == 0) continue;
    const int extra = w.shadow != 0 ? 1 : 0;
    const int left = std::max<int>(h.x1, w.x1);
    const int top = std::max<int>(h.y1, w.y1);
    const int right = std::min(hx2, w.x2 + extra);
    const int bottom = std::min(hy2, w.y2 + extra);
    if (left > right || top > bottom) continue;
    const auto wid = static_cast<uint16_t>(w.id);
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        if (inScreen(c, r) && ownerAt(c, r) == hid) ownerAt(c, r) = wid;
      }
    }
    refreshCells(w, left - w.x1, top - w.y1, right - w.x1, bottom - w.y1);
  }
}

void g_desktop::hideWindow(int id) {
  g_window h;
  if (!findWindow(id, h) || h.shown == 0) return;
  releaseCells(h);
  windows.remove(h);
  h.shown = 0;
  if (windows.add(h) == 0) allocationFailure(this, window_failure::kWindowImage);

  g_window top;
  if (windows.head == nullptr) return;
  top = windows.head->value;
  activeWindow = top.id;
  if (top.shown != 0 && top.fixedFrame == 0 && top.framed()) {
    drawFrame(top);
    saveToImage(top);
    storeWindow(top);
  }
}

void g_desktop::hideActiveWindow() { hideWindow(activeWindow); }

int g_desktop::closeWindow(int id) {
  g_window w;
  if (!findWindow(id, w)) return 0;
  hideWindow(id);
  windows.remove(w);
  windowBuffers_.erase(id);
  return 0;
}

#define TESSARY_WINDOW_SETTER(name, field)  \
  void g_desktop::name(int id, int value) { \
    g_window w;                             \
    if (!findWindow(id, w)) return;         \
    w.field = static_cast<int16_t>(value);  \
    storeWindow(w);                         \
  }

TESSARY_WINDOW_SETTER(setTextAttr, textAttr)
TESSARY_WINDOW_SETTER(setFrameAttr, frameAttr)
TESSARY_WINDOW_SETTER(setInactiveFrameAttr, inactiveFrameAttr)
TESSARY_WINDOW_SETTER(setTitleAttr, titleAttr)
TESSARY_WINDOW_SETTER(setFillChar, fillChar)
TESSARY_WINDOW_SETTER(setShadow, shadow)
#undef TESSARY_WINDOW_SETTER

void g_desktop::setFrameStyle(int id, int styleValue) {
  g_window w;
  if (!findWindow(id, w)) return;
  w.frameStyle = static_cast<int16_t>(styleValue);
  if (styleValue == 2) w.shadow = 0;
  storeWindow(w);
}

void g_desktop::setFixedFrame(int id) {
  g_window w;
  if (!findWindow(id, w)) return;
  w.fixedFrame = 1;
  storeWindow(w);
}

void g_desktop::clearFixedFrame(int id) {
  g_window w;
  if (!findWindow(id, w)) return;
  w.fixedFrame = 0;
  storeWindow(w);
}

int g_desktop::windowWidth(int id) {
  g_window w;
  findWindow(id, w);
  return w.x2 - w.x1 + 1;
}

int g_desktop::windowHeight(int id) {
  g_window w;
  findWindow(id, w);
  return w.y2 - w.y1 + 1;
}

int32_t g_desktop::windowHalfWidth(int id) { return windowWidth(id) / 2; }

int32_t g_desktop::windowHalfHeight(int id) { return windowHeight(id) / 2; }

void g_desktop::drawFrameRow(const g_window& w, int row, const char* text, window::Align align,
                             int left, int horizontal, int right) {
  const int inner = w.x2 - w.x1 - 1;
  // A text longer than the room between the corners is cut there, never drawn past them.
  const int length = std::min(static_cast<int>(textLength(text)), std::max(inner, 0));
  if (length == 0) {
    putCells(w.x1 + 1, row, inner, w.frameAttr, horizontal);
  } else {
    const int free = inner - length;
    int leftRun = 0;
    if (align == window::Align::kCentre) {
      leftRun = free / 2 + free % 2;
    } else if (align == window::Align::kRight) {
      leftRun = free;
    }
    putCells(w.x1 + 1, row, leftRun, w.frameAttr, horizontal);
    for (int i = 0; i < length; ++i) {
      putCells(w.x1 + 1 + leftRun + i, row, 1, w.titleAttr, static_cast<uint8_t>(text[i]));
    }
    putCells(w.x1 + 1 + leftRun + length, row, free - leftRun, w.frameAttr, horizontal);
  }
  putCells(w.x1, row, 1, w.frameAttr, left);
  putCells(w.x2, row, 1, w.frameAttr, right);
}

void g_desktop::drawFrame(const g_window& w) {
  if (!w.framed()) return;
  const FramePieces& p = kFrames[w.frameStyle == 1 ? 1 : 0];
  drawFrameRow(w, w.y1, w.title, w.titleAlign, p.topLeft, p.horizontal, p.topRight);
  drawFrameRow(w, w.y2, w.footer, w.footerAlign, p.bottomLeft, p.horizontal, p.bottomRight);
  putColumn(w.x1, w.y1 + 1, w.y2 - w.y1 - 1, w.frameAttr, p.vertical);
  putColumn(w.x2, w.y1 + 1, w.y2 - w.y1 - 1, w.frameAttr, p.vertical);
}
