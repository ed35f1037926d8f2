#pragma once
// The screen-and-input layer that replaces the PC text buffer, the BIOS keyboard and the
// mouse driver. The window library writes CP437 cells into its own buffer and hands them to
// a backend; nothing above this header knows how they reach a terminal.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // DOS attribute: fg bits 0-3, bg bits 4-6, blink bit 7
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kHidden, kUnderline, kBlock };

struct InputEvent {
  enum class Kind {
    kNone,
    kKey,         // key: BIOS key word, scan code << 8 | character (Up 0x4800, Enter 0x1C0D)
    kMousePress,  // button 0 left, 1 right; col, row 0-based cells
    kWheel,       // one notch: button 0 up (away from the user), 1 down; col, row the pointer
    kResize,      // the terminal changed size: redraw
    kQuit,        // SIGINT/SIGTERM/SIGHUP/SIGQUIT, Ctrl+C, or the input went away
  };
  Kind kind = Kind::kNone;
  uint16_t key = 0;
  int button = 0;
  int col = 0;
  int row = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual int columns() const = 0;
  virtual int rows() const = 0;
  // Shows the cells (row-major, columns × rows); only cells changed since the last
  // present need to reach the terminal.
  virtual void present(const std::vector<Cell>& cells, int columns, int rows) = 0;
  // 0-based cursor position and shape, applied at the next present.
  virtual void setCursor(int col, int row, CursorShape shape) = 0;
  // Blocks up to timeoutMs (-1: no limit) for an event; true when one is ready.
  virtual bool waitInput(int timeoutMs) = 0;
  // The next event; Kind::kNone when nothing is ready.
  virtual InputEvent readInput() = 0;
  // Turns mouse press reporting on or off.
  virtual void setMouseReporting(bool on) = 0;
  virtual bool hasMouse() const = 0;
  // No colours to show (a terminal without them, or NO_COLOR set): screens that tell things
  // apart by colour alone must use plain and reverse instead.
  virtual bool monochrome() const { return false; }
  // Gives the terminal back as it was found (idempotent).
  virtual void restore() = 0;
  // True when nobody is there to type: every further wait would only get Esc (a batch run
  // without a tty). A key wait that cannot take Esc then ends the run instead of spinning.
  virtual bool unattended() const { return false; }
  // True once SIGINT, SIGTERM, SIGHUP or SIGQUIT has arrived, whether or not a wait has
  // reported it yet: a run that ends without another wait must still count as abandoned.
  virtual bool quitSignalled() const { return false; }
};

}  // namespace platform
