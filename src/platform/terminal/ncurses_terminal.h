#pragma once
// The real backend: a terminal driven through ncursesw. The alternate screen while we run,
// everything put back by restore(); cells become UTF-8 only here, and only cells that changed
// are sent. Input is read as bytes and decoded by InputParser; signals arrive as events.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/input_parser.h"
#include "platform/terminal/signal_watch.h"
#include "platform/terminal/terminal.h"

struct screen;  // ncurses' SCREEN, kept out of this header

namespace platform {

class NcursesTerminal final : public Terminal {
 public:
  // Takes over the terminal on the given descriptors. nullptr, with the reason in `why`,
  // when it cannot (unknown TERM, no cursor addressing, another one already open); the
  // terminal is then untouched.
  static std::unique_ptr<NcursesTerminal> open(int inFd, int outFd, const char* termName,
                                               std::string* why = nullptr);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  void present(const std::vector<Cell>& cells, int columns, int rows) override;
  void setCursor(int col, int row, CursorShape shape) override;
  bool waitInput(int timeoutMs) override;
  InputEvent readInput() override;
  void setMouseReporting(bool on) override;
  bool hasMouse() const override { return hasMouse_; }
  bool monochrome() const override { return colors_ == 0; }
  bool quitSignalled() const override { return SignalWatch::quitSeen(); }
  void restore() override;

  // 16, 8, or 0 (monochrome): how attributes are shown.
  int colorMode() const { return colors_; }

 private:
  NcursesTerminal(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
  bool setUp(const char* termName, std::string* why);
  // Ends the ncurses screen, closes our stream copies and gives the signals back.
  void release(bool showCursor);
  void setUpColors();
  // Whether cells can be written without curses (see presentDirect), and what with.
  void setUpDirect();
  // The changed cells as escape sequences of our own, in one write: curses weighs every
  // cursor move and formats every colour change anew, which cost more than all the rest of
  // a screen step.
  void presentDirect(const std::vector<Cell>& cells, int columns, int rows);
  void appendMove(int row, int col);
  // How an attribute is shown: its whole sequence (from no attributes), and its parts for
  // a change from an attribute of the same modes.
  struct Look {
    bool made = false;
    int modes = 0;  // bold 1, blink 2, reverse 4
    int fg = 0;
    int bg = 0;
    std::string whole;
    std::string foreground;
    std::string background;
  };
  const Look& lookOf(uint8_t attr);
  // The sequence from the attribute the terminal draws with to attr.
  void appendLook(uint8_t attr);
  void learnKeys();
  std::string resetBytes() const;
  // false when not every byte could be written.
  bool writeRaw(const std::string& bytes) const;
  static constexpr int kFullTerminalWaitMs = 2000;
  void applyMouse(bool on);
  void applyCursorShape(CursorShape shape);
  void handleSignals();
  // wholeGroup: the user pressed ^Z, so the whole job stops, not this process alone.
  void suspend(bool wholeGroup = false);
  void resume();
  void updateSize();
  void takeParsed(std::vector<InputEvent>& parsed);
  void dieInput();

  int inFd_;
  int outFd_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  ::screen* screen_ = nullptr;
  std::unique_ptr<SignalWatch> signals_;
  InputParser parser_;
  std::deque<InputEvent> events_;
  long long lastByteMs_ = 0;
  int deferredFlags_ = 0;  // signals seen while suspended, answered at the next wait

  int columns_ = 80;
  int rows_ = 25;
  std::vector<Cell> shown_;
  bool fullRedraw_ = true;
  int colors_ = 0;

  int cursorCol_ = 0;
  int cursorRow_ = 0;
  CursorShape cursorShape_ = CursorShape::kHidden;
  CursorShape shownShape_ = CursorShape::kHidden;
  bool shapeSent_ = false;  // a DECSCUSR went out and needs undoing
  bool decscusr_ = false;
  std::string shapeReset_;

  bool hasMouse_ = false;
  bool mouseWanted_ = false;
  bool mouseOn_ = false;
  bool inputDead_ = false;
  bool restored_ = false;
  // Cells are written by presentDirect; curses only set the terminal up and gives it back.
  bool direct_ = false;
  bool ansiMoves_ = false;  // cup is ESC [ row ; col H, formatted without tiparm
  std::string cup_;
  std::string clear_;
  std::string sgr0_;
  std::string bold_;
  std::string blink_;
  std::string reverse_;
  std::string setaf_;
  std::string setab_;
  std::string civis_;
  std::string cnorm_;
  std::string cvvis_;
  // Each attribute's sequence, made when it is first needed.
  std::vector<Look> looks_;
  std::string frame_;
  int atRow_ = -1;  // where the terminal's cursor is, -1 when not known
  int atCol_ = -1;
  int lastAttr_ = -1;     // the attribute the terminal draws with, -1 when not known
  int cursorState_ = -1;  // 0 hidden, 1 normal, 2 very visible, -1 not known
};

}  // namespace platform
