#include "platform/terminal/headless_terminal.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/terminal/cell_overlap.h"
#include "platform/terminal/key_codes.h"

namespace platform {

HeadlessTerminal::HeadlessTerminal(int columns, int rows) { setSize(columns, rows); }

void HeadlessTerminal::setSize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  // A real terminal's contents are unreliable after a resize; blank them so a missing
  // redraw shows in a test.
  cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), Cell{});
}

void HeadlessTerminal::present(const std::vector<Cell>& cells, int columns, int rows) {
  ++presentCount_;
  lastChanged_ = 0;
  forEachOverlapCell(cells, columns, rows, cells_, columns_, rows_,
                     [this](int, int, const Cell& cell, Cell& to) {
                       if (to != cell) {
                         to = cell;
                         ++lastChanged_;
                       }
                     });
  shown_ = pending_;
}

void HeadlessTerminal::setCursor(int col, int row, CursorShape shape) {
  pending_ = CursorState{col, row, shape};
}

bool HeadlessTerminal::waitInput(int timeoutMs) {
  ++waitCount_;
  lastWaitTimeout_ = timeoutMs;
  if (!script_.empty()) {
    if (script_.front().timeout) {
      script_.pop_front();
      return false;
    }
    return true;
  }
  return whenEmpty_ != WhenEmpty::kNothing;
}

InputEvent HeadlessTerminal::readInput() {
  if (!script_.empty()) {
    if (script_.front().timeout) return InputEvent{};  // only a wait consumes a timeout
    InputEvent e = script_.front().event;
    script_.pop_front();
    if (e.kind == InputEvent::Kind::kResize) setSize(e.col, e.row);
    return e;
  }
  InputEvent e;
  switch (whenEmpty_) {
    case WhenEmpty::kEscape:
      e.kind = InputEvent::Kind::kKey;
      e.key = keys::kEsc;
      break;
    case WhenEmpty::kQuit:
      e.kind = InputEvent::Kind::kQuit;
      break;
    case WhenEmpty::kNothing:
      break;
  }
  return e;
}

void HeadlessTerminal::pushKey(uint16_t key) {
  Step s;
  s.event.kind = InputEvent::Kind::kKey;
  s.event.key = key;
  script_.push_back(s);
}

void HeadlessTerminal::pushKeys(const std::vector<uint16_t>& keys) {
  for (uint16_t k : keys) pushKey(k);
}

void HeadlessTerminal::pushText(const std::string& cp437Text) {
  for (char ch : cp437Text) {
    const uint16_t key = keys::keyForByte(static_cast<uint8_t>(ch));
    if (key != 0) pushKey(key);
  }
}

void HeadlessTerminal::pushMousePress(int col, int row, int button) {
  Step s;
  s.event.kind = InputEvent::Kind::kMousePress;
  s.event.button = button;
  s.event.col = col;
  s.event.row = row;
  script_.push_back(s);
}

void HeadlessTerminal::pushWheel(int col, int row, bool down) {
  Step s;
  s.event.kind = InputEvent::Kind::kWheel;
  s.event.button = down ? 1 : 0;
  s.event.col = col;
  s.event.row = row;
  script_.push_back(s);
}

void HeadlessTerminal::pushResize(int columns, int rows) {
  Step s;
  s.event.kind = InputEvent::Kind::kResize;
  // The new size rides in col/row until the event is read.
  s.event.col = columns;
  s.event.row = rows;
  script_.push_back(s);
}

void HeadlessTerminal::pushQuit() {
  Step s;
  s.event.kind = InputEvent::Kind::kQuit;
  script_.push_back(s);
}

void HeadlessTerminal::pushTimeout() {
  Step s;
  s.timeout = true;
  script_.push_back(s);
}

Cell HeadlessTerminal::cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= columns_ || row >= rows_) return Cell{};
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) +
                static_cast<size_t>(col)];
}

std::string HeadlessTerminal::text(int col, int row, int count) const {
  std::string out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>(cell(col + i, row).ch));
  return out;
}

std::string HeadlessTerminal::rowText(int row) const { return text(0, row, columns_); }

std::string HeadlessTerminal::rowUtf8(int row) const { return cp437ToUtf8(rowText(row)); }

std::string HeadlessTerminal::screenUtf8() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    if (r > 0) out.push_back('\n');
    out += rowUtf8(r);
  }
  return out;
}

std::vector<uint8_t> HeadlessTerminal::rowAttrs(int row) const {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(std::max(columns_, 0)));
  for (int c = 0; c < columns_; ++c) out.push_back(cell(c, row).attr);
  return out;
}

}  // namespace platform
