#pragma once
// A terminal that lives in memory. Tests script its input and read the screen back; the
// program uses it when there is no tty, so every key wait then gets Esc and a batch run
// never hangs.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"

namespace platform {

class HeadlessTerminal : public Terminal {
 public:
  // What a wait gets once the script has run out.
  enum class WhenEmpty {
    kEscape,   // an Esc key (program mode, and the default for tests too)
    kQuit,     // a kQuit event, as when the input goes away
    kNothing,  // waits time out and readInput gives Kind::kNone
  };

  struct CursorState {
    int col = 0;
    int row = 0;
    CursorShape shape = CursorShape::kHidden;
    bool operator==(const CursorState&) const = default;
  };

  explicit HeadlessTerminal(int columns = 80, int rows = 25);

  // --- Terminal ---
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  void present(const std::vector<Cell>& cells, int columns, int rows) override;
  void setCursor(int col, int row, CursorShape shape) override;
  bool waitInput(int timeoutMs) override;
  InputEvent readInput() override;
  void setMouseReporting(bool on) override { mouseReporting_ = on; }
  bool hasMouse() const override { return hasMouse_; }
  bool monochrome() const override { return monochrome_; }
  void restore() override { ++restoreCount_; }
  // With the script used up, only Esc will ever come again.
  bool unattended() const override { return script_.empty() && whenEmpty_ == WhenEmpty::kEscape; }

  // --- script ---
  void pushKey(uint16_t key);
  void pushKeys(const std::vector<uint16_t>& keys);
  // Each byte of the text as a key with no scan code (Enter, Esc, Tab and Backspace get
  // theirs, as a keyboard gives them).
  void pushText(const std::string& cp437Text);
  // button 0 left, 1 right; 0-based cell.
  void pushMousePress(int col, int row, int button = 0);
  // One notch of the wheel with the pointer on a 0-based cell.
  void pushWheel(int col, int row, bool down);
  // The size changes when the event is read.
  void pushResize(int columns, int rows);
  void pushQuit();
  // One wait that times out with nothing to read (lets the idle hook run).
  void pushTimeout();
  void setWhenEmpty(WhenEmpty what) { whenEmpty_ = what; }
  size_t pendingEvents() const { return script_.size(); }

  void setSize(int columns, int rows);
  void setHasMouse(bool present) { hasMouse_ = present; }
  void setMonochrome(bool mono) { monochrome_ = mono; }

  // --- reading back (0-based; what the last present left on the screen) ---
  Cell cell(int col, int row) const;
  uint8_t attr(int col, int row) const { return cell(col, row).attr; }
  // CP437 bytes of a row, or of `count` cells from (col, row).
  std::string rowText(int row) const;
  std::string text(int col, int row, int count) const;
  std::string rowUtf8(int row) const;
  // Every row joined with '\n' (UTF-8).
  std::string screenUtf8() const;
  std::vector<uint8_t> rowAttrs(int row) const;
  const std::vector<Cell>& cells() const { return cells_; }
  // The cursor as the last present applied it.
  CursorState cursor() const { return shown_; }
  bool mouseReporting() const { return mouseReporting_; }
  int restoreCount() const { return restoreCount_; }
  int presentCount() const { return presentCount_; }
  // Cells that differed from the screen at the last present.
  int changedCellsAtLastPresent() const { return lastChanged_; }
  int waitCount() const { return waitCount_; }
  int lastWaitTimeout() const { return lastWaitTimeout_; }

 private:
  struct Step {
    InputEvent event;
    bool timeout = false;
  };

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  CursorState pending_;
  CursorState shown_;
  std::deque<Step> script_;
  WhenEmpty whenEmpty_ = WhenEmpty::kEscape;
  bool mouseReporting_ = false;
  bool hasMouse_ = true;
  bool monochrome_ = false;
  int restoreCount_ = 0;
  int presentCount_ = 0;
  int lastChanged_ = 0;
  int waitCount_ = 0;
  int lastWaitTimeout_ = 0;
};

}  // namespace platform
