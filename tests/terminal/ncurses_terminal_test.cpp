// The ncurses backend on a pseudo-terminal inside the test: what bytes reach the terminal,
// and what the bytes typed into it become.
#include "platform/terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../support/pseudo_terminal.h"

namespace platform {
namespace {

// Drives NcursesTerminal through a pseudo-terminal whose master end the test holds, so screen
// updates come out as bytes to search and typed bytes go in as input. The fixture opens the
// backend on the slave end and throws away its start-up output, so a later drain holds what the
// test's own calls caused. Tests then present cells and drain, or type bytes and read the next
// event. Order matters: present sends differences from the screen before, and a drain uses up what
// has gathered.
class Pty : public test_pty::PseudoTerminal {
 public:
  // ASSERT_EQ returns from this function alone: a short write marks the test failed, but the
  // caller runs on.
  void type(const std::string& bytes) const {
    ASSERT_EQ(write(master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the terminal was sent until it has been quiet for a while.
  std::string drain() const {
    std::string out;
    char buf[8192];
    struct pollfd p = {master(), POLLIN, 0};
    // The 100 ms start anew after each chunk, so a silent terminal costs one such wait and a
    // longer pause in the output ends the drain early.
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master(), buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

std::vector<Cell> blank() { return std::vector<Cell>(std::size_t{80} * 25, Cell{' ', 0x07}); }

class NcursesOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_TRUE(pty_.ok());
  }
  std::unique_ptr<NcursesTerminal> open(const char* term) {
    std::string why;
    auto t = NcursesTerminal::open(pty_.slave(), pty_.slave(), term, &why);
    EXPECT_TRUE(t != nullptr) << why;
    pty_.drain();
    return t;
  }
  void changedCellsOnly(const char* term);
  InputEvent next(Terminal& t) {
    EXPECT_TRUE(t.waitInput(10000));  // generous: a loaded machine, sanitizers
    return t.readInput();
  }
  Pty pty_;
};

TEST_F(NcursesOnPty, UnusableTerminalsAreRefusedWithoutTouchingTheTty) {
  struct termios before {};
  ASSERT_EQ(tcgetattr(pty_.slave(), &before), 0);
  for (const char* term : {"no-such-terminal", "dumb", ""}) {
    std::string why;
    EXPECT_EQ(NcursesTerminal::open(pty_.slave(), pty_.slave(), term, &why), nullptr) << term;
    EXPECT_FALSE(why.empty()) << term;
    EXPECT_EQ(pty_.drain(), "") << term;
  }
  struct termios after {};
  ASSERT_EQ(tcgetattr(pty_.slave(), &after), 0);
  // c_lflag holds echo and line mode, c_iflag the translation of typed bytes; a refused open must
  // leave both as they were.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(NcursesOnPty, OnlyChangedCellsAreSentAndEveryByteIsAGlyph) {
  // ansi scrolls when its last cell is written: curses draws it, not our own sequences.
  for (const char* term : {"xterm-256color", "ansi"}) {
    SCOPED_TRACE(term);
    changedCellsOnly(term);
  }
}

void NcursesOnPty::changedCellsOnly(const char* term) {
  auto t = open(term);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->columns(), 80);
  EXPECT_EQ(t->rows(), 25);
  EXPECT_EQ(t->colorMode(), std::string(term) == "ansi" ? 8 : 16);
  std::vector<Cell> cells = blank();
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cell{static_cast<uint8_t>('A' + i % 26), 0x1E};
  t->present(cells, 80, 25);
  const std::string full = pty_.drain();
  EXPECT_GT(full.size(), 2000u);

  t->present(cells, 80, 25);
  EXPECT_LT(pty_.drain().size(), 8u);

  cells[5 * 80 + 10] = Cell{0xDB, 0x1E};  // full block
  t->present(cells, 80, 25);
  const std::string one = pty_.drain();
  EXPECT_LT(one.size(), 64u) << one;
  EXPECT_NE(one.find("\u2588"), std::string::npos);

  // Control bytes in a cell are glyphs, never control characters.
  cells[0] = Cell{0x1B, 0x07};
  cells[1] = Cell{0x07, 0x07};
  cells[2] = Cell{0x00, 0x07};
  t->present(cells, 80, 25);
  const std::string controls = pty_.drain();
  EXPECT_NE(controls.find("\u2190\u2022 "), std::string::npos);
  EXPECT_EQ(controls.find('\a'), std::string::npos);
}

// A terminal that another program left non-blocking takes a large screen in parts: every
// cell still arrives, however slowly the other end reads.
TEST_F(NcursesOnPty, ANonBlockingTerminalGetsTheWholeScreen) {
  struct winsize ws {};
  ws.ws_col = 400;
  ws.ws_row = 100;
  ASSERT_EQ(ioctl(pty_.master(), TIOCSWINSZ, &ws), 0);
  const int flags = fcntl(pty_.slave(), F_GETFL);
  ASSERT_EQ(fcntl(pty_.slave(), F_SETFL, flags | O_NONBLOCK), 0);
  auto t = open("xterm-256color");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->columns(), 400);
  // Full blocks in colours that change at every cell: far more bytes than the pty holds.
  std::vector<Cell> cells(std::size_t{400} * 100);
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cell{0xDB, static_cast<uint8_t>(i % 2 ? 0x1E : 0x4F)};
  std::string out;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    out = pty_.drain();
  });
  t->present(cells, 400, 100);
  reader.join();
  std::size_t blocks = 0;
  for (std::size_t at = out.find("\u2588"); at != std::string::npos;
       at = out.find("\u2588", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, cells.size());
  fcntl(pty_.slave(), F_SETFL, flags);
}

TEST_F(NcursesOnPty, TheCursorGoesWhereItWasPutAfterTheCellsAndHidesAgain) {
  auto t = open("xterm-256color");
  ASSERT_TRUE(t);
  std::vector<Cell> cells = blank();
  t->present(cells, 80, 25);
  pty_.drain();

  cells[4 * 80 + 11] = Cell{'>', 0x07};
  t->setCursor(12, 4, CursorShape::kUnderline);
  t->present(cells, 80, 25);
  const std::string shown = pty_.drain();
  const size_t cell = shown.find('>');
  const size_t move = shown.rfind("\x1b[5;13H");
  ASSERT_NE(cell, std::string::npos) << shown;
  ASSERT_NE(move, std::string::npos) << shown;
  EXPECT_GT(move, cell) << shown;
  EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << shown;

  // Shown already: the same place again sends nothing about it.
  t->present(cells, 80, 25);
  EXPECT_EQ(pty_.drain().find("25h"), std::string::npos);

  t->setCursor(12, 4, CursorShape::kHidden);
  t->present(cells, 80, 25);
  EXPECT_NE(pty_.drain().find("\x1b[?25l"), std::string::npos);
}

TEST_F(NcursesOnPty, BrightColoursAreBoldOnEightColourTerminals) {
  auto t = open("xterm");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->colorMode(), 8);
  std::vector<Cell> cells = blank();
  // 0x0C is 8 (bright) plus 4 (red). Eight colours have no bright red, so plain red, 31, must come
  // with bold, either alone or behind a reset.
  cells[0] = Cell{'x', 0x0C};  // light red
  t->present(cells, 80, 25);
  const std::string out = pty_.drain();
  EXPECT_TRUE(out.find("\x1b[1m") != std::string::npos ||
              out.find("\x1b[0;1m") != std::string::npos)
      << out;
  EXPECT_NE(out.find("31m"), std::string::npos) << out;
}

TEST_F(NcursesOnPty, WithoutColoursTextIsPlainAndTheBarReverse) {
  // A terminal without colours, and one whose colours the user turned off.
  for (const char* term : {"vt100", "xterm-256color"}) {
    SCOPED_TRACE(term);
    const bool off = std::string(term) != "vt100";
    if (off) setenv("NO_COLOR", "1", 1);
    auto t = open(term);
    // Removed before the assertion, which could otherwise leave the variable set for later tests.
    // The backend therefore has to take note of it during open.
    unsetenv("NO_COLOR");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->colorMode(), 0);
    EXPECT_TRUE(t->monochrome());
    // Lines grey on blue, the bar black on cyan.
    std::vector<Cell> cells = blank();
    for (int c = 0; c < 10; ++c) {
      cells[80 + static_cast<size_t>(c)] = Cell{'L', 0x17};
      cells[160 + static_cast<size_t>(c)] = Cell{'B', 0x30};
    }
    t->present(cells, 80, 25);
    const std::string out = pty_.drain();
    const size_t lines = out.find("LLLLLLLLLL");
    const size_t bar = out.find("BBBBBBBBBB");
    ASSERT_NE(lines, std::string::npos) << out;
    ASSERT_NE(bar, std::string::npos) << out;
    const size_t reverse = out.find("7m");  // \e[7m or \e[0;7m
    // Relies on rows going out top to bottom: the lines start at index 80 (row 1), the bar at 160
    // (row 2). If reverse is missing, npos passes here but fails the next check.
    EXPECT_GT(reverse, lines) << out;
    EXPECT_LT(reverse, bar) << out;
    // Matches a sequence whose first parameter is 30 to 49, such as 34m, the range that sets
    // colours.
    EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[(3|4)[0-9](;|m)"))) << out;
  }
}

TEST_F(NcursesOnPty, TypedBytesBecomeEventsAndALoneEscWaitsBriefly) {
  auto t = open("xterm-256color");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->waitInput(20));
  // Ctrl+Page Down and a q in one write: the sequence must end at its ~ and leave the q as a key
  // of its own. Key words carry the scan code in the high byte and the character in the low one,
  // so q is 0x10 and 0x71.
  pty_.type("\x1b[6;5~q");
  EXPECT_EQ(next(*t).key, 0x7600);
  EXPECT_EQ(next(*t).key, 0x1071);
  pty_.type("\x1b");
  EXPECT_EQ(next(*t).key, 0x011B);
  pty_.type("\x03");
  EXPECT_EQ(next(*t).kind, InputEvent::Kind::kQuit);

  // Mouse reports count only while reporting is on.
  pty_.type("\x1b[<0;3;4M");
  // The z shows that the report was swallowed whole: the next event is z itself, neither a press
  // nor keys made from the report's characters.
  pty_.type("z");
  EXPECT_EQ(next(*t).key, 0x2C7A);
  t->setMouseReporting(true);
  EXPECT_EQ(pty_.drain(), "\x1b[?1000h\x1b[?1006h");
  pty_.type("\x1b[<0;3;4M");
  const InputEvent press = next(*t);
  EXPECT_EQ(press.kind, InputEvent::Kind::kMousePress);
  // Reports count from 1 and events from 0, so 3;4 becomes column 2, row 3.
  EXPECT_EQ(press.col, 2);
  EXPECT_EQ(press.row, 3);
}

TEST_F(NcursesOnPty, KeysOnlyTheTerminfoEntryNamesAreKnown) {
  // The Linux console's Shift+Tab is Esc Tab, which without its terminfo entry would be
  // Esc and then Tab.
  auto t = open("linux");
  ASSERT_TRUE(t);
  pty_.type("\x1b\t");
  EXPECT_EQ(next(*t).key, 0x0F00);
  // No Tab may be left over once the pair has been read as one key.
  EXPECT_FALSE(t->waitInput(100));
}

TEST_F(NcursesOnPty, RestoreGivesTheTtyBackOnceAndEndsInput) {
  struct termios before {};
  ASSERT_EQ(tcgetattr(pty_.slave(), &before), 0);
  auto t = open("xterm-256color");
  ASSERT_TRUE(t);
  t->setMouseReporting(true);
  t->setCursor(3, 3, CursorShape::kBlock);
  t->present(blank(), 80, 25);
  EXPECT_NE(pty_.drain().find("\x1b[1 q"), std::string::npos);  // blinking block
  t->setCursor(3, 3, CursorShape::kHidden);
  t->present(blank(), 80, 25);
  EXPECT_NE(pty_.drain().find("\x1b[?25l"), std::string::npos);
  struct termios during {};
  tcgetattr(pty_.slave(), &during);
  // Shows that open did change the tty, without which the comparison after restore would prove
  // nothing.
  EXPECT_EQ(during.c_lflag & ICANON, 0u);

  t->restore();
  const std::string out = pty_.drain();
  EXPECT_NE(out.find("\x1b[?1000l"), std::string::npos);  // mouse off
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);  // main screen back
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);    // cursor visible
  EXPECT_NE(out.find("\x1b[2 q"), std::string::npos);     // the terminal's own shape
  struct termios after {};
  ASSERT_EQ(tcgetattr(pty_.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);

  // After the first restore the tty belongs to its former user again, so neither call may write a
  // byte, and a loop still reading events is told to quit.
  t->restore();
  t->present(blank(), 80, 25);
  EXPECT_EQ(pty_.drain(), "");
  EXPECT_EQ(next(*t).kind, InputEvent::Kind::kQuit);
}

TEST_F(NcursesOnPty, TheTerminalGoingAwayIsQuit) {
  auto t = open("xterm-256color");
  ASSERT_TRUE(t);
  pty_.closeMaster();
  EXPECT_EQ(next(*t).kind, InputEvent::Kind::kQuit);
  // And it stays that way instead of waiting on a dead input.
  EXPECT_EQ(next(*t).kind, InputEvent::Kind::kQuit);
}

}  // namespace
}  // namespace platform
