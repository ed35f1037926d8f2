#include "window/desktop.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "multitask/multitasker.h"
#include "platform/free_memory.h"

namespace {

bool (*g_allocationProbe)(int) = nullptr;

}  // namespace

void g_desktop::setAllocationProbe(bool (*probe)(int code)) { g_allocationProbe = probe; }

bool g_desktop::allocationRefused(int code) {
  return g_allocationProbe != nullptr && g_allocationProbe(code);
}

g_desktop::g_desktop(int styleArg, int frameStyleArg, int fillCharArg,
                     std::unique_ptr<platform::Terminal> terminal)
    : terminal_(std::move(terminal)) {
  style = static_cast<int16_t>(styleArg);
  frameStyle = static_cast<int16_t>(frameStyleArg);
  fillChar = static_cast<int16_t>(fillCharArg);

  // The alternate screen starts empty with the cursor at the top left; the terminal puts
  // the real screen and cursor back when it is given back.
  savedCursorCol = 0;
  savedCursorRow = 0;

  videoMode = 3;
  columns = static_cast<int16_t>(std::clamp(terminal_->columns(), kMinColumns, kMaxColumns));
  rows = static_cast<int16_t>(std::clamp(terminal_->rows(), kMinRows, kMaxRows));
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);

  // The screen buffer stands for the video memory that is simply there on a PC; running out
  // for it counts with the saved copy.
  constexpr g_cell kBlank{' ', 0x07};
  if (!reserveCells(ownerMap, cells, uint16_t{0}, window_failure::kOwnerMap)) {
    allocationFailure(this, window_failure::kOwnerMap);
  }
  if (!reserveCells(savedScreen, cells, kBlank, window_failure::kSavedScreen) ||
      !reserveCells(screen, cells, kBlank, window_failure::kSavedScreen)) {
    savedScreen.clear();
    allocationFailure(this, window_failure::kSavedScreen);
  }

  multitasker = static_cast<int16_t>(detectMultitasker());
  buildBackground();
}

g_desktop::~g_desktop() { releaseDesktop(); }

void g_desktop::releaseDesktop() {
  restoreScreen();
  windows.clear();
  windowBuffers_.clear();
}

void g_desktop::restoreScreen() {
  if (restored != 0) return;
  restored = 1;
  // Only what was captured goes back: a failure while building the desktop may come
  // before the saved screen exists.
  if (!savedScreen.empty() && savedScreen.size() == screen.size()) {
    screen = savedScreen;
    cursor_ = HardwareCursor{savedCursorCol + 1, savedCursorRow + 1, 6, 7};
    flush();
  }
  if (terminal_) terminal_->restore();
}

int g_desktop::middleRow() const { return (rows - 4) / 2 + (style == 2 ? 2 : 0); }

void g_desktop::flush() {
  if (!terminal_ || screen.empty()) return;
  platform::CursorShape shape = platform::CursorShape::kUnderline;
  if (cursor_.start >= 32) {
    shape = platform::CursorShape::kHidden;
  } else if (cursor_.end - cursor_.start >= 3) {
    shape = platform::CursorShape::kBlock;
  }
  if (terminalTooSmall()) {
    presentTooSmall();
    return;
  }
  terminal_->setCursor(cursor_.col - 1, cursor_.row - 1, shape);
  const int tc = terminal_->columns();
  const int tr = terminal_->rows();
  if (tc == columns && tr == rows) {
    terminal_->present(screen, columns, rows);
  } else {
    // Show the part of the desktop that fits; the rest of a larger terminal stays blank.
    std::vector<g_cell> view(
        static_cast<size_t>(std::max(tc, 0)) * static_cast<size_t>(std::max(tr, 0)),
        g_cell{' ', 0x07});
    for (int r = 0; r < std::min<int>(tr, rows); ++r) {
      for (int c = 0; c < std::min<int>(tc, columns); ++c) {
        view[static_cast<size_t>(r) * static_cast<size_t>(tc) + static_cast<size_t>(c)] =
            cellAt(c + 1, r + 1);
      }
    }
    terminal_->present(view, tc, tr);
  }
  presentedColumns_ = tc;
  presentedRows_ = tr;
}

void g_desktop::redrawAll() { flush(); }

void g_desktop::allocationFailure(g_desktop* desktop, int code) {
  // Released here, not by the unwinding: the screen must be back before anyone prints, and
  // the destructors on the way out then find no window left to draw.
  if (desktop != nullptr) desktop->releaseDesktop();
  throw window_failure::OutOfMemory(code);
}

std::string window_failure::message(int code) {
  char text[96];
  std::snprintf(text, sizeof text,
                "\nMemory allocation failure\nExit code %i\nCoreleft %" PRIu64 "\n", code,
                platform::freeMemoryBytes());
  return text;
}

void g_desktop::buildBackground() {
  const int top = style == 3 ? 5 : 1;
  backgroundWindow = openWindow(1, top, columns, rows);
  setShadow(backgroundWindow, 0);
  setFillChar(backgroundWindow, fillChar);
  setFrameStyle(backgroundWindow, 2);

  switch (style) {
    case 1: {
      g_window bg;
      if (findWindow(backgroundWindow, bg)) {
        for (int r = 1; r <= rows; ++r) {
          for (int c = 1; c <= columns; ++c) {
            if (g_cell* cell = bg.imageCell(c - 1, r - 1)) *cell = cellAt(c, r);
          }
        }
      }
      redisplayWindow(backgroundWindow);
      break;
    }
    case 2: {
      showWindow(backgroundWindow);
      g_window bg;
      findWindow(backgroundWindow, bg);
      drawJoinedLine(backgroundWindow, 1, 2, columns, titleLineAttr, 1);
      drawJoinedLine(backgroundWindow, 1, rows - 1, columns, statusLineAttr, 0);
      fillCells(backgroundWindow, 1, 1, columns, statusAttr, ' ');
      fillCells(backgroundWindow, 1, rows, columns, statusAttr, ' ');
      break;
    }
    case 3: {
      const int header = openWindow(1, 1, columns, 4);
      setShadow(header, 0);
      setFrameAttr(header, headerFrameAttr);
      setTextAttr(header, headerTextAttr);
      showWindow(header);
      setFixedFrame(header);
      showWindow(backgroundWindow);
      drawStatusRows();
      break;
    }
    default:
      showWindow(backgroundWindow);
      break;
  }
}

void g_desktop::dumpOwnerMap() {
  char text[16];
  for (int r = 1; r <= std::min<int>(24, rows); ++r) {
    for (int c = 1; c <= std::min<int>(80, columns); ++c) {
      std::snprintf(text, sizeof text, "%i", static_cast<int>(ownerAt(c, r)));
      putTextDirect(c, r, 0x07, text);
    }
  }
}

void g_desktop::showCoreleft() {
  char text[64];
  std::snprintf(text, sizeof text, " Beta Coreleft [ %" PRIu64 " ] ", platform::freeMemoryBytes());
  putTextDirect(4, rows - 3, window_attr::kCoreleft, text);
}
