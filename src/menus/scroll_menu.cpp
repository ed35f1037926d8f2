#include "menus/scroll_menu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "menus/column_layout.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

// Bytes of the length in front of each text of a line's fields.
constexpr size_t kLengthBytes = sizeof(uint32_t);
// Room for the whole texts of the lines on a large screen, beside what reserveLines is told.
constexpr size_t kDrawnTextsRoom = size_t{16} * 1024;

// The layout of a line not composed yet: no layout is ever numbered so.
constexpr uint32_t kNeverComposed = UINT32_MAX;

// Lines one notch of the wheel scrolls, as terminal programs commonly do.
constexpr int32_t kWheelLines = 3;

bool isWheel(uint16_t key) {
  return key == window::keys::kWheelUp || key == window::keys::kWheelDown;
}

bool isNavigationKey(uint16_t key) {
  switch (key) {
    case window::keys::kUp:
    case window::keys::kDown:
    case window::keys::kPgUp:
    case window::keys::kPgDn:
    case window::keys::kHome:
    case window::keys::kEnd:
    case window::keys::kCtrlPgUp:
    case window::keys::kCtrlPgDn:
      return true;
    default:
      return false;
  }
}

}  // namespace

g_scrollmenu::g_scrollmenu(g_desktop* desktop_, int windowId_, int firstRow_, int lastRow_,
                           int headerRow_, uint16_t lineAttr_, uint16_t barAttr_,
                           uint16_t trackAttr_, uint16_t arrowAttr_, uint16_t headerAttr_)
    : lineAttr(lineAttr_),
      barAttr(barAttr_),
      trackAttr(trackAttr_),
      arrowAttr(arrowAttr_),
      headerAttr(headerAttr_),
      firstRow(static_cast<int16_t>(firstRow_)),
      lastRow(static_cast<int16_t>(lastRow_)),
      visibleRows(static_cast<int16_t>(lastRow_ - firstRow_ + 1)),
      headerRow(static_cast<int16_t>(headerRow_)),
      windowId(windowId_),
      desktop(desktop_) {}

int g_scrollmenu::addColumn(std::string_view title, int startCol, int endCol, window::Align align,
                            int textLimit) {
  g_scroll_cols column;
  column.textLimit = static_cast<int16_t>(std::max(textLimit, 0));
  column.startCol = static_cast<int16_t>(startCol);
  column.endCol = static_cast<int16_t>(endCol);
  column.align = align;
  column.title = std::string(title);
  const int added = columnList.add(column);
  if (added != 0) ++columnCount;
  return added;
}

int g_scrollmenu::addLine(std::span<const std::string_view> texts) {
  return storeLine(texts, false);
}

int g_scrollmenu::addPendingLine(std::span<const std::string_view> texts) {
  return storeLine(texts, true);
}

void g_scrollmenu::reserveLines(std::size_t lines, std::size_t fieldBytes) {
  try {
    lines_.reserve(lines_.size() + lines);
    // The lines drawn first add their whole texts: room for a large screen of them too.
    fields_.reserve(fields_.size() + lines * fieldBytes + kDrawnTextsRoom);
  } catch (const std::bad_alloc&) {
    // Only room asked ahead: the lines still grow their store as they come.
  }
}

int g_scrollmenu::storeLine(std::span<const std::string_view> texts, bool pending) {
  const size_t count = std::min<size_t>(texts.size(), static_cast<size_t>(columnCount));
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += kLengthBytes + texts[i].size();
  if (bytes > UINT32_MAX - fields_.size()) return 0;
  try {
    g_scroll_line line;
    line.fieldsAt = static_cast<uint32_t>(fields_.size());
    line.fieldsSize = static_cast<uint32_t>(bytes);
    // Composed when it is first drawn: a long list shows a page of it.
    line.layout = kNeverComposed;
    line.pending = pending;
    lines_.push_back(line);
    // Room for all texts at once, then each copied in behind its length.
    fields_.resize(fields_.size() + bytes);
    char* at = fields_.data() + lines_.back().fieldsAt;
    for (size_t i = 0; i < count; ++i) {
      const auto length = static_cast<uint32_t>(texts[i].size());
      std::memcpy(at, &length, kLengthBytes);
      at += kLengthBytes;
      if (length != 0) std::memcpy(at, texts[i].data(), length);
      at += length;
    }
  } catch (const std::bad_alloc&) {
    if (lines_.size() > static_cast<size_t>(lineCount)) lines_.pop_back();
    fields_.resize(lines_.empty() ? 0 : lines_.back().fieldsAt + lines_.back().fieldsSize);
    return 0;
  }
  ++lineCount;
  return 1;
}

std::string_view g_scrollmenu::lineField(int32_t line, int column) const {
  if (line < 1 || line > lineCount || column < 0) return {};
  const std::string_view fields = fieldsOf(lines_[static_cast<size_t>(line) - 1]);
  size_t at = 0;
  for (int i = 0; at + kLengthBytes <= fields.size(); ++i) {
    uint32_t length = 0;
    std::memcpy(&length, fields.data() + at, kLengthBytes);
    at += kLengthBytes;
    if (i == column) return fields.substr(at, length);
    at += length;
  }
  return {};
}

const std::string& g_scrollmenu::lineText(int32_t line) {
  static const std::string kNone;
  if (line < 1 || line > lineCount) return kNone;
  g_scroll_line& l = lines_[static_cast<size_t>(line) - 1];
  if (l.pending) takeTexts(l, line);
  // A line still waiting for its texts is laid out anew each time, so it never keeps a
  // layout of what it lacked.
  if (l.composedAt == g_scroll_line::kNotComposed || l.layout != layout_ || l.pending) compose(l);
  if (l.composedAt == g_scroll_line::kNotComposed) return kNone;
  return composed_[l.composedAt];
}

void g_scrollmenu::takeTexts(g_scroll_line& line, int32_t number) {
  if (!lineSource) return;
  for (std::string& text : sourceTexts_) text.clear();
  const SourceAnswer answer = lineSource(number, sourceTexts_);
  if (answer == SourceAnswer::kListGone) listGone_ = true;
  if (answer != SourceAnswer::kGiven) return;
  const size_t count = std::min<size_t>(sourceTexts_.size(), static_cast<size_t>(columnCount));
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += kLengthBytes + sourceTexts_[i].size();
  if (bytes > UINT32_MAX - fields_.size()) return;
  const size_t before = fields_.size();
  try {
    for (size_t i = 0; i < count; ++i) {
      const auto length = static_cast<uint32_t>(sourceTexts_[i].size());
      fields_.append(reinterpret_cast<const char*>(&length), kLengthBytes);
      fields_.append(sourceTexts_[i]);
    }
  } catch (const std::bad_alloc&) {
    // Drawn as it was added, and asked again next time.
    fields_.resize(before);
    return;
  }
  line.fieldsAt = static_cast<uint32_t>(before);
  line.fieldsSize = static_cast<uint32_t>(bytes);
  line.pending = false;
  line.layout = kNeverComposed;
}

bool g_scrollmenu::place(int32_t startLine) {
  if (lineCount < 1) return true;
  if (visibleRows > lineCount) visibleRows = static_cast<int16_t>(lineCount);
  placeStart(startLine);
  for (int i = 0; i < visibleRows && topLine + i <= lineCount; ++i) lineText(topLine + i);
  return !listGone_;
}

bool g_scrollmenu::takeAllTexts() {
  for (int32_t line = 1; line <= lineCount && !listGone_; ++line) {
    g_scroll_line& l = lines_[static_cast<size_t>(line) - 1];
    if (l.pending) takeTexts(l, line);
  }
  return !listGone_;
}

void g_scrollmenu::compose(g_scroll_line& line) {
  if (line.composedAt == g_scroll_line::kNotComposed) {
    try {
      composed_.emplace_back();
    } catch (const std::bad_alloc&) {
      return;
    }
    line.composedAt = static_cast<uint32_t>(composed_.size() - 1);
  }
  std::string& composed = composed_[line.composedAt];
  composed.clear();
  const std::string_view fields = fieldsOf(line);
  int previousEnd = 0;
  size_t at = 0;
  for (auto* node = columnList.head; node != nullptr; node = node->next) {
    const g_scroll_cols& column = node->value;
    std::string_view text;
    if (at + kLengthBytes <= fields.size()) {
      uint32_t length = 0;
      std::memcpy(&length, fields.data() + at, kLengthBytes);
      at += kLengthBytes;
      text = fields.substr(at, length);
      at += text.size();
    }
    if (column.textLimit > 0) text = text.substr(0, static_cast<size_t>(column.textLimit));
    menus::appendColumnGap(composed, column.startCol, previousEnd);
    menus::appendColumnCell(composed, text, column.endCol - column.startCol + 1, column.align);
    previousEnd = column.endCol;
  }
  // Padded to the interior so the highlight bar spans the window; a longer line stays whole.
  g_window window;
  desktop->findWindow(windowId, window);
  const int interior = window.x2 - window.x1 - 1;
  if (interior > 0 && composed.size() < static_cast<size_t>(interior)) {
    composed.append(static_cast<size_t>(interior) - composed.size(), ' ');
  }
  line.layout = layout_;
}

void g_scrollmenu::clearColumns() {
  columnList.clear();
  columnCount = 0;
}

void g_scrollmenu::clearLines() {
  lines_.clear();
  fields_.clear();
  composed_.clear();
  lineCount = 0;
  listGone_ = false;
}

void g_scrollmenu::relayout(int lastRow_) {
  ++layout_;
  lastRow = static_cast<int16_t>(lastRow_);
  int32_t vis = lastRow - firstRow + 1;
  if (lineCount > 0) vis = std::min(vis, lineCount);
  visibleRows = static_cast<int16_t>(std::max(vis, 1));
  currentLine = std::clamp<int32_t>(currentLine, 1, std::max<int32_t>(lineCount, 1));
  // The bar's line stays in sight, and a taller window shows no rows past the end.
  if (currentLine >= topLine + visibleRows) topLine = currentLine - visibleRows + 1;
  topLine = std::clamp<int32_t>(topLine, 1, std::max<int32_t>(lineCount - visibleRows + 1, 1));
  scrollBarShown = wantsScrollBar() ? 1 : 0;
  oldThumbRow = 0;
}

void g_scrollmenu::redraw() {
  drawHeader();
  drawLines();
  if (scrollBarShown != 0) {
    drawScrollBar();
    updateThumb();
  }
}

void g_scrollmenu::drawHeader() {
  if (headerRow == 0) return;
  std::string titles;
  int previousEnd = 0;
  for (auto* node = columnList.head; node != nullptr; node = node->next) {
    const g_scroll_cols& column = node->value;
    menus::appendColumnGap(titles, column.startCol, previousEnd);
    menus::appendColumnCell(titles, column.title, column.endCol - column.startCol + 1,
                            column.align);
    previousEnd = column.endCol;
  }
  desktop->printAtAttr(windowId, titles.c_str(), 1, headerRow, headerAttr);
}

void g_scrollmenu::drawLines() {
  if (topLine < 1) return;
  for (int i = 0; i < visibleRows && topLine + i <= lineCount; ++i) {
    const int32_t line = topLine + i;
    const uint16_t attr = line == currentLine ? barAttr : lineAttr;
    desktop->printAtAttr(windowId, lineText(line).c_str(), 1, firstRow + i, attr);
  }
}

void g_scrollmenu::drawScrollBar() {
  g_window window;
  desktop->findWindow(windowId, window);
  const int track = trackLength();
  std::vector<uint8_t> cells;
  cells.reserve(static_cast<size_t>(std::max(track + 3, 1)) * 2);
  auto push = [&cells](uint16_t ch, uint16_t attr) {
    cells.push_back(static_cast<uint8_t>(ch));
    cells.push_back(static_cast<uint8_t>(attr));
  };
  push(upArrowChar, arrowAttr);
  for (int i = 0; i < track; ++i) push(trackChar, trackAttr);
  push(downArrowChar, arrowAttr);
  push(0, 0);
  const int column = window.x2 - window.x1;
  desktop->writeColumnCells(window, column, firstRow, cells.data());
  desktop->refreshCells(window, column, firstRow, column, lastRow);
}

void g_scrollmenu::updateThumb() {
  const int track = trackLength();
  if (track < 1) return;
  const int64_t position =
      static_cast<int64_t>(currentLine) * track / std::max<int32_t>(lineCount, 1);
  thumbRow = static_cast<int16_t>(std::clamp<int64_t>(position, 0, track - 1));
  oldThumbRow = static_cast<int16_t>(std::clamp<int>(oldThumbRow, 0, track - 1));

  g_window window;
  desktop->findWindow(windowId, window);
  const int column = window.x2 - window.x1;
  const uint8_t trackCell[] = {static_cast<uint8_t>(trackChar), static_cast<uint8_t>(trackAttr), 0,
                               0};
  const uint8_t thumbCell[] = {static_cast<uint8_t>(thumbChar), static_cast<uint8_t>(lineAttr), 0,
                               0};
  desktop->writeColumnCells(window, column, firstRow + oldThumbRow + 1, trackCell);
  desktop->writeColumnCells(window, column, firstRow + thumbRow + 1, thumbCell);
  oldThumbRow = thumbRow;
  desktop->refreshCells(window, column, firstRow + 1, column, lastRow);
}

void g_scrollmenu::placeStart(int32_t startLine) {
  const int32_t vis = visibleRows;
  switch (startLine) {
    case kKeepPosition:
      return;
    case kLastLine:
      currentLine = lineCount;
      topLine = lineCount - (vis - 1);
      return;
    case kFirstLine:
      currentLine = 1;
      topLine = 1;
      return;
    default:
      break;
  }
  // A line remembered from a longer list must not put the bar off the page.
  const int32_t line = std::clamp<int32_t>(startLine, 1, lineCount);
  currentLine = line;
  if (line < topLine || line >= topLine + vis) topLine = std::max<int32_t>(line - vis / 2, 1);
  if (vis > lineCount - topLine + 1) topLine = lineCount - vis + 1;
}

bool g_scrollmenu::handleClick(int32_t rememberedLine) {
  g_window window;
  desktop->findWindow(windowId, window);
  const int col = desktop->mouseCol + 1;
  const int row = desktop->mouseRow + 1;
  const int32_t vis = visibleRows;
  // The first list row is level with the up arrow, the bar's last row with the down arrow.
  const int listTop = window.y1 + firstRow;
  const int upRow = listTop;
  const int downRow = window.y1 + lastRow;

  if (scrollBarShown != 0 && col == window.x2 && row > upRow && row < downRow) {
    const int64_t p = row - upRow;
    const int64_t n = trackLength();
    currentLine = static_cast<int32_t>(std::clamp<int64_t>(lineCount * p / n, 1, lineCount));
    if (lineCount - vis < currentLine) {
      topLine = lineCount - vis + 1;
    } else {
      topLine = std::max<int32_t>(currentLine - vis / 2, 1);
    }
  }
  if (col >= window.x1 + 1 && col <= window.x2 - 1 && row >= listTop && row < listTop + vis) {
    currentLine = topLine + (row - listTop);
    if (currentLine == rememberedLine) {
      // A second click on the highlighted line chooses it.
      lastKey = window::keys::kEnter;
      return false;
    }
  }
  if (scrollBarShown != 0 && col == window.x2) {
    if (row == upRow) lastKey = window::keys::kUp;
    if (row == downRow) lastKey = window::keys::kDown;
  }
  return true;
}

void g_scrollmenu::scrollByWheel(bool down) {
  g_window window;
  desktop->findWindow(windowId, window);
  const int col = desktop->mouseCol + 1;
  const int row = desktop->mouseRow + 1;
  if (col < window.x1 || col > window.x2 || row < window.y1 || row > window.y2) return;
  const int32_t vis = visibleRows;
  if (vis < 1) return;
  const int32_t delta = down ? kWheelLines : -kWheelLines;
  topLine = std::clamp<int32_t>(topLine + delta, 1, std::max<int32_t>(lineCount - vis + 1, 1));
  currentLine = std::clamp<int32_t>(currentLine + delta, topLine,
                                    std::min<int32_t>(topLine + vis - 1, lineCount));
}

void g_scrollmenu::navigate() {
  const int32_t vis = visibleRows;
  switch (lastKey) {
    case window::keys::kDown:
      currentLine = std::min(currentLine + 1, lineCount);
      if (currentLine == topLine + vis) ++topLine;
      break;
    case window::keys::kUp:
      currentLine = std::max(currentLine - 1, 1);
      if (currentLine == topLine - 1) --topLine;
      break;
    case window::keys::kCtrlPgUp:
      currentLine = 1;
      topLine = 1;
      break;
    case window::keys::kCtrlPgDn:
      currentLine = lineCount;
      topLine = lineCount - (vis - 1);
      break;
    case window::keys::kPgDn: {
      const int32_t offset = currentLine - topLine + 1;
      currentLine += vis;
      topLine += vis;
      if (lineCount - vis < topLine) {
        topLine = lineCount - (vis - 1);
        currentLine = topLine + offset - 1;
      }
      break;
    }
    case window::keys::kPgUp:
      if (topLine != 1) {
        const int32_t offset = currentLine - topLine + 1;
        topLine -= vis;
        currentLine -= vis;
        if (topLine < 1) {
          topLine = 1;
          currentLine = offset;
        }
      }
      break;
    case window::keys::kHome:
      currentLine = topLine;
      break;
    case window::keys::kEnd:
      currentLine = topLine + vis - 1;
      break;
    default:
      break;
  }
}

int g_scrollmenu::run(int32_t startLine) {
  // Nothing to choose: leave as if abandoned rather than highlight a line that is not there.
  if (lineCount < 1) return window::keys::kEsc;
  if (visibleRows > lineCount) visibleRows = static_cast<int16_t>(lineCount);
  placeStart(startLine);
  onLineChange();
  drawHeader();
  // A track needs one cell between the arrows.
  scrollBarShown = wantsScrollBar() ? 1 : 0;
  if (scrollBarShown != 0) drawScrollBar();
  for (;;) {
    bool repeat = false;
    drawLines();
    if (listGone_) return kListGone;
    if (scrollBarShown != 0) updateThumb();

    lastKey = desktop->getKeyOrWheel();
    if (desktop->mousePresent == 0) onKeyNoMouse();
    if (!isNavigationKey(lastKey) && !isWheel(lastKey)) onOtherKey();
    const int32_t rememberedLine = currentLine;
    // Only a wait that ended with a click reports one: mouseClicked can outlive it.
    if (lastKey == window::keys::kClick && desktop->mousePresent != 0 &&
        desktop->mouseClicked != 0) {
      repeat = handleClick(rememberedLine);
    }
    // The wheel only ever scrolls: it never ends the run, so it never chooses.
    if (isWheel(lastKey)) {
      scrollByWheel(lastKey == window::keys::kWheelDown);
      repeat = true;
    }
    navigate();
    if (currentLine != rememberedLine) onLineChange();
    onKey();
    if (!repeat && !isNavigationKey(lastKey)) return lastKey;
  }
}
