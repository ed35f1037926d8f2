// Runs the terminal backend that openTerminal picks, for the pty tests: draws a known
// screen, logs every input event to a file, ends on 'q', on Quit, or after MAX events;
// 'o' overflows the stack. A terminal that cannot be used ends it with 5 and the message.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/open_terminal.h"
#include "platform/terminal/terminal.h"

namespace {

int g_log = -1;

void logLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(g_log, text.data(), text.size());
}

void put(std::vector<platform::Cell>& cells, int columns, int col, int row,
         const std::string& bytes, uint8_t attr) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const size_t at = static_cast<size_t>(row * columns + col) + i;
    if (at < cells.size()) cells[at] = {static_cast<uint8_t>(bytes[i]), attr};
  }
}

std::vector<platform::Cell> screen(int columns, int rows, const std::string& last) {
  std::vector<platform::Cell> cells(static_cast<size_t>(columns * rows));
  put(cells, columns, 0, 0, "Probe " + std::to_string(columns) + "x" + std::to_string(rows), 0x1E);
  // Box lines, and control bytes that must show as glyphs: 0x01 face, 0x1B arrow, 0 blank.
  put(cells, columns, 0, 1, std::string("\xC9\xCD\xBB\x01\x1B") + '\0' + "|", 0x07);
  put(cells, columns, 0, 2, "red", 0x04);
  put(cells, columns, 4, 2, "blue", 0x01);
  put(cells, columns, 0, rows - 1, "last: " + last, 0x70);
  return cells;
}

// Never reached: keeps the compiler from seeing an endless recursion.
volatile int g_depthLimit = -1;

int overflowStack(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == g_depthLimit) return frame[0];
  return overflowStack(depth + 1) + frame[0];
}

char hex(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

std::string describe(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  switch (e.kind) {
    case Kind::kKey:
      return std::string("key ") + hex(e.key >> 12) + hex(e.key >> 8) + hex(e.key >> 4) +
             hex(e.key);
    case Kind::kMousePress:
      return "mouse " + std::to_string(e.button) + " " + std::to_string(e.col) + " " +
             std::to_string(e.row);
    case Kind::kWheel:
      return "wheel " + std::to_string(e.button) + " " + std::to_string(e.col) + " " +
             std::to_string(e.row);
    case Kind::kResize:
      return "resize";
    case Kind::kQuit:
      return "quit";
    case Kind::kNone:
      break;
  }
  return "none";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_probe LOGFILE [MAX]\n");
    return 2;
  }
  g_log = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (g_log < 0) return 2;
  const long maxEvents = argc > 2 ? std::strtol(argv[2], nullptr, 10) : -1;
  long events = 0;
  // Start as a build without sanitizers does, with no alternate signal stack: the
  // sanitizers bring one of their own.
  stack_t noAltStack{};
  noAltStack.ss_flags = SS_DISABLE;
  sigaltstack(&noAltStack, nullptr);
  platform::OpenedTerminal opened = platform::openTerminal();
  if (!opened.terminal) {
    std::fputs(opened.problem.c_str(), stderr);
    logLine("unusable");
    return 5;
  }
  auto terminal = std::move(opened.terminal);
  terminal->setMouseReporting(true);
  logLine("ready " + std::to_string(getpid()) +
          " mouse=" + std::to_string(terminal->hasMouse() ? 1 : 0));
  std::string last = "nothing";
  for (;;) {
    terminal->setCursor(2, 3, platform::CursorShape::kUnderline);
    terminal->present(screen(terminal->columns(), terminal->rows(), last), terminal->columns(),
                      terminal->rows());
    if (!terminal->waitInput(-1)) continue;
    const platform::InputEvent e = terminal->readInput();
    std::string line = describe(e);
    if (e.kind == platform::InputEvent::Kind::kResize) {
      line += " " + std::to_string(terminal->columns()) + " " + std::to_string(terminal->rows());
    }
    logLine(line);
    last = line;
    if (e.kind == platform::InputEvent::Kind::kQuit) break;
    if (e.kind == platform::InputEvent::Kind::kKey && (e.key & 0xFF) == 'q') break;
    if (e.kind == platform::InputEvent::Kind::kKey && (e.key & 0xFF) == 'o') {
      return overflowStack(0);
    }
    if (++events == maxEvents) break;
  }
  terminal->restore();
  std::fputs(opened.notice.c_str(), stderr);
  logLine("end");
  return 0;
}
