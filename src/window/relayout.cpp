// Following the terminal's size: every window is placed again for the new screen, bottom to
// top, as if it were shown anew, so no cell of the old layout survives.
#include <algorithm>
#include <string>
#include <vector>

#include "window/desktop.h"

namespace {

// Moves a rectangle back onto a screen it would stick out of, keeping its size.
g_rect keptOnScreen(g_rect r, int columns, int rows) {
  if (r.x2 > columns) {
    r.x1 -= r.x2 - columns;
    r.x2 = columns;
  }
  if (r.y2 > rows) {
    r.y1 -= r.y2 - rows;
    r.y2 = rows;
  }
  if (r.x1 < 1) {
    r.x2 += 1 - r.x1;
    r.x1 = 1;
  }
  if (r.y1 < 1) {
    r.y2 += 1 - r.y1;
    r.y1 = 1;
  }
  return r;
}

}  // namespace

void g_desktop::setPlacement(int id, Placement placement) {
  const auto it = windowBuffers_.find(id);
  if (it != windowBuffers_.end()) it->second.placement = std::move(placement);
}

void g_desktop::setRedraw(int id, std::function<void()> redraw) {
  const auto it = windowBuffers_.find(id);
  if (it != windowBuffers_.end()) it->second.redraw = std::move(redraw);
}

bool g_desktop::terminalTooSmall() const {
  return terminal_ && (terminal_->columns() < kMinColumns || terminal_->rows() < kMinRows);
}

std::string g_desktop::tooSmallNotice(int columns, int rows) {
  // CP437 has no multiplication sign.
  return "Tessary needs at least " + std::to_string(kMinColumns) + "x" + std::to_string(kMinRows) +
         " (now " + std::to_string(columns) + "x" + std::to_string(rows) + ")";
}

void g_desktop::presentTooSmall() {
  const int tc = std::max(terminal_->columns(), 1);
  const int tr = std::max(terminal_->rows(), 1);
  std::vector<g_cell> view(static_cast<size_t>(tc) * static_cast<size_t>(tr), g_cell{' ', 0x07});
  std::string notice = tooSmallNotice(tc, tr);
  if (static_cast<int>(notice.size()) > tc) notice.resize(static_cast<size_t>(tc));
  const int row = (tr - 1) / 2;
  const int col = (tc - static_cast<int>(notice.size())) / 2;
  for (size_t i = 0; i < notice.size(); ++i) {
    view[static_cast<size_t>(row) * static_cast<size_t>(tc) + static_cast<size_t>(col) + i] =
        g_cell{static_cast<uint8_t>(notice[i]), 0x07};
  }
  terminal_->setCursor(0, 0, platform::CursorShape::kHidden);
  terminal_->present(view, tc, tr);
}

void g_desktop::followTerminalSize() {
  if (!terminal_ || terminalTooSmall()) return;
  const int tc = std::min(terminal_->columns(), kMaxColumns);
  const int tr = std::min(terminal_->rows(), kMaxRows);
  if (tc != columns || tr != rows) relayout(tc, tr);
}

void g_desktop::relayout(int newColumns, int newRows) {
  const size_t cells = static_cast<size_t>(newColumns) * static_cast<size_t>(newRows);
  constexpr g_cell kBlank{' ', 0x07};
  // Both made before either is taken, so a failure leaves the old screen whole.
  std::vector<uint16_t> owners;
  std::vector<g_cell> shown;
  if (!reserveCells(owners, cells, uint16_t{0}, window_failure::kOwnerMap)) {
    allocationFailure(this, window_failure::kOwnerMap);
  }
  if (!reserveCells(shown, cells, kBlank, window_failure::kSavedScreen)) {
    allocationFailure(this, window_failure::kSavedScreen);
  }
  ownerMap.swap(owners);
  screen.swap(shown);
  columns = static_cast<int16_t>(newColumns);
  rows = static_cast<int16_t>(newRows);

  // Bottom to top: each window is shown over the ones below it, as when they were opened.
  std::vector<int32_t> order;
  for (auto* node = windows.tail; node != nullptr; node = node->prev) {
    order.push_back(node->value.id);
  }
  for (const int32_t id : order) {
    g_window w;
    const auto it = windowBuffers_.find(id);
    if (!findWindow(id, w) || it == windowBuffers_.end()) continue;
    WindowBuffers& buffers = it->second;

    g_rect r;
    if (buffers.placement) {
      r = buffers.placement(columns, rows);
    } else if (id == backgroundWindow) {
      r = g_rect{1, w.y1, columns, rows};
    } else {
      // Measured from where it would sit on 80 x 25, so a window opened on one size and
      // moved to another sits where one opened there would.
      const int dx = (columns - kMinColumns) / 2 - (buffers.openedColumns - kMinColumns) / 2;
      const int dy = (rows - kMinRows) / 2 - (buffers.openedRows - kMinRows) / 2;
      r = g_rect{buffers.opened.x1 + dx, buffers.opened.y1 + dy, buffers.opened.x2 + dx,
                 buffers.opened.y2 + dy};
    }
    r = keptOnScreen(r, columns, rows);
    const bool sameSize = r.x2 - r.x1 + 1 == w.width() && r.y2 - r.y1 + 1 == w.height();

    g_window placed = w;
    placed.x1 = static_cast<int16_t>(r.x1);
    placed.y1 = static_cast<int16_t>(r.y1);
    placed.x2 = static_cast<int16_t>(r.x2);
    placed.y2 = static_cast<int16_t>(r.y2);
    const long imageCells = std::max(placed.imageCells(), 1L);
    std::unique_ptr<g_cell[]> image =
        allocate<g_cell>(static_cast<size_t>(imageCells), window_failure::kWindowImage);
    std::fill_n(image.get(), imageCells, g_cell{0, 0});
    placed.image = image.get();
    if (sameSize) {
      // Same size, same stride: the window's own cells move with it, shadow cells do not.
      for (int row = 0; row < w.height(); ++row) {
        for (int col = 0; col < w.width(); ++col) {
          const g_cell* from = w.imageCell(col, row);
          g_cell* to = placed.imageCell(col, row);
          if (from != nullptr && to != nullptr) *to = *from;
        }
      }
    }
    buffers.image = std::move(image);
    storeWindow(placed);
    if (placed.shown == 0) continue;

    claimCells(placed);
    if (sameSize) {
      refreshCells(placed, 0, 0, placed.width() - 1, placed.height() - 1);
    } else if (placed.framed()) {
      fillRect(placed.x1 + 1, placed.y1 + 1, placed.x2 - 1, placed.y2 - 1, placed.textAttr,
               placed.fillChar);
      drawFrame(placed);
      if (id != activeWindow && placed.fixedFrame == 0) {
        setFrameRowsAttr(placed, placed.inactiveFrameAttr);
      }
    } else {
      fillRect(placed.x1, placed.y1, placed.x2, placed.y2, placed.textAttr, placed.fillChar);
    }
    drawShadow(placed);
    saveToImage(placed);
    storeWindow(placed);
    if (!sameSize && buffers.redraw) {
      // Copied: the redraw may replace itself.
      const std::function<void()> redraw = buffers.redraw;
      redraw();
    }
  }
  g_window active;
  if (findWindow(activeWindow, active) && active.shown != 0) applyCursor(active);
}
