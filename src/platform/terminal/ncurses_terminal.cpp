#include "platform/terminal/ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal/cell_overlap.h"
#include "platform/terminal/color_map.h"
#include "platform/terminal/key_codes.h"
#include "platform/terminal/terminfo_check.h"

namespace platform {
namespace {

constexpr uint16_t kCtrlZ = 0x2C1A;
const char* const kMouseOn = "\x1b[?1000h\x1b[?1006h";
const char* const kMouseOff = "\x1b[?1006l\x1b[?1000l";

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isUtf8Locale() {
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

// ncursesw writes UTF-8 only in a UTF-8 locale; the screen is CP437 glyphs, so take the
// user's locale, or C.UTF-8 when that is not UTF-8.
void ensureUtf8Locale() {
  if (isUtf8Locale()) return;
  std::setlocale(LC_CTYPE, "");
  if (isUtf8Locale()) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminfo string, or empty when the terminal has none.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  // (char*)-1 marks a cancelled capability.
  if (s == nullptr || reinterpret_cast<std::intptr_t>(s) == -1) return {};
  // Drop padding ("$<5>"): it means nothing to a terminal emulator.
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

std::unique_ptr<NcursesTerminal> NcursesTerminal::open(int inFd, int outFd, const char* termName,
                                                       std::string* why) {
  std::unique_ptr<NcursesTerminal> t(new NcursesTerminal(inFd, outFd));
  if (!t->setUp(termName, why)) return nullptr;
  return t;
}

bool NcursesTerminal::setUp(const char* termName, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    restored_ = true;
    release(false);
    return false;
  };
  std::string reason;
  if (!terminfoUsable(termName, outFd_, &reason)) return fail(reason);
  ensureUtf8Locale();
  // Our handlers go in before ncurses starts, so it installs none of its own.
  signals_ = SignalWatch::install(outFd_);
  if (!signals_) return fail("another terminal is already in use");
  const int outCopy = dup(outFd_);
  const int inCopy = dup(inFd_);
  out_ = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  in_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (out_ == nullptr || in_ == nullptr) {
    if (out_ == nullptr && outCopy >= 0) close(outCopy);
    if (in_ == nullptr && inCopy >= 0) close(inCopy);
    return fail("cannot duplicate the terminal's descriptors");
  }
  // newterm, not initscr: initscr ends the process when the terminal is unknown.
  screen_ = newterm(termName, out_, in_);
  if (screen_ == nullptr) return fail(std::string("cannot set up terminal \"") + termName + "\"");
  set_term(screen_);
  raw();  // ^C, ^Z and ^\ arrive as bytes; signals from elsewhere still count
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  setUpColors();
  learnKeys();
  hasMouse_ = !capability("kmous").empty();
  decscusr_ = !capability("Ss").empty();
  shapeReset_ = capability("Se");
  if (shapeReset_.empty()) shapeReset_ = "\x1b[0 q";
  curs_set(0);
  leaveok(stdscr, TRUE);
  columns_ = COLS;
  rows_ = LINES;
  shown_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), Cell{});
  fullRedraw_ = true;
  setUpDirect();
  signals_->setEmergencyBytes(resetBytes());
  return true;
}

void NcursesTerminal::setUpDirect() {
  cup_ = capability("cup");
  clear_ = capability("clear");
  sgr0_ = capability("sgr0");
  bold_ = capability("bold");
  blink_ = capability("blink");
  reverse_ = capability("rev");
  setaf_ = capability("setaf");
  setab_ = capability("setab");
  civis_ = capability("civis");
  cnorm_ = capability("cnorm");
  cvvis_ = capability("cvvis");
  // Anything unusual stays with curses: another character set than UTF-8, a terminal that
  // scrolls when its last cell is written, one without the sequences used here.
  const bool lastCellScrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;
  direct_ = isUtf8Locale() && !cup_.empty() && !clear_.empty() && !sgr0_.empty() &&
            !lastCellScrolls && (colors_ == 0 || (!setaf_.empty() && !setab_.empty()));
  if (!direct_) return;
  const char* probe = tiparm(cup_.c_str(), 3, 7);
  ansiMoves_ = probe != nullptr && std::strcmp(probe, "\x1b[4;8H") == 0;
  looks_.assign(256, Look{});
  // What curses queued while setting up (the alternate screen, the hidden cursor) goes out
  // before our first bytes.
  wnoutrefresh(stdscr);
  doupdate();
  cursorState_ = 0;
}

void NcursesTerminal::appendMove(int row, int col) {
  if (ansiMoves_) {
    char digits[32];
    char* p = digits;
    *p++ = '\x1b';
    *p++ = '[';
    p = std::to_chars(p, digits + sizeof digits, row + 1).ptr;
    *p++ = ';';
    p = std::to_chars(p, digits + sizeof digits, col + 1).ptr;
    *p++ = 'H';
    frame_.append(digits, p);
  } else {
    const char* move = tiparm(cup_.c_str(), row, col);
    if (move != nullptr) frame_ += move;
  }
  atRow_ = row;
  atCol_ = col;
}

const NcursesTerminal::Look& NcursesTerminal::lookOf(uint8_t attr) {
  Look& made = looks_[attr];
  if (made.made) return made;
  const CursesLook look = cursesLook(attr, colors_);
  made.modes = (look.bold ? 1 : 0) | (look.blink ? 2 : 0) | (look.reverse ? 4 : 0);
  std::string s = sgr0_;
  if (look.bold) s += bold_;
  if (look.blink) s += blink_;
  if (look.reverse) s += reverse_;
  if (colors_ != 0) {
    // Pair 0 too: curses was told that the terminal's own colours are grey on black, and
    // names them as any other.
    pairColors(look.pair, colors_, made.fg, made.bg);
    const char* f = tiparm(setaf_.c_str(), made.fg);
    if (f != nullptr) made.foreground = f;
    const char* b = tiparm(setab_.c_str(), made.bg);
    if (b != nullptr) made.background = b;
  }
  made.whole = s + made.foreground + made.background;
  made.made = true;
  return made;
}

void NcursesTerminal::appendLook(uint8_t attr) {
  const Look& next = lookOf(attr);
  if (lastAttr_ < 0) {
    frame_ += next.whole;
    return;
  }
  // The same modes: only the colours that differ, as curses sends them.
  const Look& last = lookOf(static_cast<uint8_t>(lastAttr_));
  if (last.modes != next.modes) {
    frame_ += next.whole;
    return;
  }
  if (last.fg != next.fg) frame_ += next.foreground;
  if (last.bg != next.bg) frame_ += next.background;
}

void NcursesTerminal::presentDirect(const std::vector<Cell>& cells, int columns, int rows) {
  frame_.clear();
  const bool all = fullRedraw_;
  if (all) {
    frame_ += sgr0_;
    frame_ += clear_;
    fullRedraw_ = false;
    atRow_ = 0;
    atCol_ = 0;
    lastAttr_ = -1;
  }
  forEachOverlapCell(cells, columns, rows, shown_, columns_, rows_,
                     [&](int r, int c, const Cell& cell, Cell& was) {
                       if (!all && was == cell) return;
                       was = cell;
                       if (r != atRow_ || c != atCol_) appendMove(r, c);
                       if (cell.attr != lastAttr_) {
                         appendLook(cell.attr);
                         lastAttr_ = cell.attr;
                       }
                       // Every byte, control codes included, goes through the CP437 table:
                       // nodelist text must never reach the terminal as a control character.
                       appendUtf8(frame_, cp437ToUnicode(cell.ch));
                       // Past the last column the cursor waits to wrap: where it is, is
                       // not to be trusted.
                       atCol_ = c + 1 < columns_ ? c + 1 : -1;
                     });
  const bool visible = cursorShape_ != CursorShape::kHidden;
  const int state = !visible ? 0 : (!decscusr_ && cursorShape_ == CursorShape::kBlock ? 2 : 1);
  if (visible) {
    appendMove(std::clamp(cursorRow_, 0, rows_ - 1), std::clamp(cursorCol_, 0, columns_ - 1));
  }
  if (state != cursorState_) {
    // A very visible cursor is a normal one made more so.
    if (state == 0) {
      frame_ += civis_;
    } else {
      frame_ += cnorm_;
      if (state == 2) frame_ += cvvis_;
    }
    cursorState_ = state;
  }
  // What did not reach the terminal is not on it: the next frame draws everything.
  if (!writeRaw(frame_)) fullRedraw_ = true;
  applyCursorShape(cursorShape_);
}

void NcursesTerminal::setUpColors() {
  colors_ = 0;
  // The user's "no colours, whatever the terminal can do" (any value but the empty one).
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= pairCount(16)) {
    colors_ = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= pairCount(8)) {
    colors_ = 8;
  } else {
    return;
  }
  // Pair 0 must be light grey on black, whatever the terminal's own default colours.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair < pairCount(colors_); ++pair) {
    int fg = 0;
    int bg = 0;
    pairColors(pair, colors_, fg, bg);
    init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
  }
}

// The terminal's own key sequences, beside the usual ones the parser knows.
void NcursesTerminal::learnKeys() {
  struct Cap {
    const char* name;
    uint16_t key;
  };
  static constexpr Cap kCaps[] = {
      {"kcuu1", keys::kUp},       {"kcud1", keys::kDown},     {"kcub1", keys::kLeft},
      {"kcuf1", keys::kRight},    {"khome", keys::kHome},     {"kend", keys::kEnd},
      {"kpp", keys::kPgUp},       {"knp", keys::kPgDn},       {"kich1", keys::kIns},
      {"kdch1", keys::kDel},      {"kcbt", keys::kShiftTab},  {"kent", keys::kKeypadEnter},
      {"kPRV5", keys::kCtrlPgUp}, {"kNXT5", keys::kCtrlPgDn}, {"kHOM5", keys::kCtrlHome},
      {"kEND5", keys::kCtrlEnd},  {"kLFT5", keys::kCtrlLeft}, {"kRIT5", keys::kCtrlRight},
      {"kf11", keys::kF11},       {"kf12", keys::kF12},
  };
  for (const Cap& cap : kCaps) parser_.addSequence(capability(cap.name), cap.key);
  for (int n = 1; n <= 10; ++n) {
    const std::string name = "kf" + std::to_string(n);
    parser_.addSequence(capability(name.c_str()), keys::functionKey(n));
  }
}

// What puts the terminal back, for the crash handler: no allocation, no curses.
std::string NcursesTerminal::resetBytes() const {
  std::string bytes;
  if (hasMouse_) bytes += kMouseOff;
  if (decscusr_) bytes += shapeReset_;
  bytes += capability("sgr0");
  bytes += capability("cnorm");
  bytes += capability("rmcup");
  return bytes;
}

NcursesTerminal::~NcursesTerminal() { restore(); }

bool NcursesTerminal::writeRaw(const std::string& bytes) const {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(outFd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A terminal left non-blocking by another program fills up; wait for room, but not
    // forever on one that is never read.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd room = {outFd_, POLLOUT, 0};
      if (poll(&room, 1, kFullTerminalWaitMs) > 0) continue;
      return false;
    }
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void NcursesTerminal::present(const std::vector<Cell>& cells, int columns, int rows) {
  if (restored_) return;
  if (direct_) {
    presentDirect(cells, columns, rows);
    return;
  }
  const bool all = fullRedraw_;
  if (all) {
    clearok(curscr, TRUE);
    werase(stdscr);
    std::fill(shown_.begin(), shown_.end(), Cell{});
    fullRedraw_ = false;
  }
  auto draw = [&](int r, int c, const Cell& cell, Cell& was) {
    if (!all && was == cell) return;
    was = cell;
    // Every byte, control codes included, goes through the CP437 table:
    // nodelist text must never reach the terminal as a control character.
    const wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
    const CursesLook look = cursesLook(cell.attr, colors_);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    cchar_t cc;
    setcchar(&cc, text, attrs, static_cast<short>(look.pair), nullptr);
    mvwadd_wch(stdscr, r, c, &cc);  // ERR at the bottom-right cell is harmless
  };
  forEachOverlapCell(cells, columns, rows, shown_, columns_, rows_, draw);
  const bool visible = cursorShape_ != CursorShape::kHidden;
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (visible) {
    wmove(stdscr, std::clamp(cursorRow_, 0, rows_ - 1), std::clamp(cursorCol_, 0, columns_ - 1));
    curs_set(!decscusr_ && cursorShape_ == CursorShape::kBlock ? 2 : 1);
  } else {
    curs_set(0);
  }
  wnoutrefresh(stdscr);
  doupdate();
  applyCursorShape(cursorShape_);
}

void NcursesTerminal::applyCursorShape(CursorShape shape) {
  if (!decscusr_ || shape == CursorShape::kHidden || shape == shownShape_) return;
  // Blinking, as the PC's hardware cursor did.
  writeRaw(shape == CursorShape::kBlock ? "\x1b[1 q" : "\x1b[3 q");
  shownShape_ = shape;
  shapeSent_ = true;
}

void NcursesTerminal::setCursor(int col, int row, CursorShape shape) {
  cursorCol_ = col;
  cursorRow_ = row;
  cursorShape_ = shape;
}

void NcursesTerminal::applyMouse(bool on) {
  if (!hasMouse_ || on == mouseOn_ || restored_) return;
  writeRaw(on ? kMouseOn : kMouseOff);
  mouseOn_ = on;
}

void NcursesTerminal::setMouseReporting(bool on) {
  mouseWanted_ = on;
  applyMouse(on);
}

void NcursesTerminal::dieInput() {
  inputDead_ = true;
  InputEvent e;
  e.kind = InputEvent::Kind::kQuit;
  events_.push_back(e);
}

void NcursesTerminal::takeParsed(std::vector<InputEvent>& parsed) {
  for (const InputEvent& e : parsed) {
    const bool mouse =
        e.kind == InputEvent::Kind::kMousePress || e.kind == InputEvent::Kind::kWheel;
    if (mouse && !mouseOn_) continue;
    if (e.kind == InputEvent::Kind::kKey && e.key == kCtrlZ) {
      suspend(true);  // raw mode delivers ^Z as a byte; stop the job as the shell would
      continue;
    }
    events_.push_back(e);
  }
  parsed.clear();
}

void NcursesTerminal::updateSize() {
  struct winsize ws {};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
      (ws.ws_col != columns_ || ws.ws_row != rows_)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  columns_ = COLS;
  rows_ = LINES;
  shown_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), Cell{});
  fullRedraw_ = true;
  // Curses may have written meanwhile (a resume): nothing of the terminal's state is known.
  atRow_ = atCol_ = lastAttr_ = cursorState_ = -1;
}

void NcursesTerminal::suspend(bool wholeGroup) {
  const bool mouse = mouseOn_;
  applyMouse(false);
  if (shapeSent_) writeRaw(shapeReset_);
  shownShape_ = CursorShape::kHidden;
  endwin();
  signals_->stopProcess(wholeGroup);
  // Continued: the SIGCONT (and any resize while stopped) is answered by this resume.
  deferredFlags_ |= signals_->takeFlags() & ~(SignalWatch::kContinue | SignalWatch::kResize);
  resume();
  if (mouse) applyMouse(true);
}

void NcursesTerminal::resume() {
  reset_prog_mode();
  updateSize();
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  if (mouseWanted_ && !mouseOn_) applyMouse(true);
  InputEvent e;
  e.kind = InputEvent::Kind::kResize;
  events_.push_back(e);
}

void NcursesTerminal::handleSignals() {
  int flags = signals_->takeFlags() | deferredFlags_;
  deferredFlags_ = 0;
  if (flags == 0) return;
  if ((flags & SignalWatch::kQuit) != 0) {
    InputEvent e;
    e.kind = InputEvent::Kind::kQuit;
    events_.push_back(e);
  }
  if ((flags & SignalWatch::kSuspend) != 0) {
    suspend();
    flags |= deferredFlags_;
    deferredFlags_ = 0;
    flags &= ~(SignalWatch::kContinue | SignalWatch::kResize);
  }
  if ((flags & SignalWatch::kContinue) != 0) {
    // Stopped by someone else: the shell may have changed the terminal meanwhile.
    resume();
    flags &= ~SignalWatch::kResize;
  }
  if ((flags & SignalWatch::kResize) != 0) {
    updateSize();
    InputEvent e;
    e.kind = InputEvent::Kind::kResize;
    events_.push_back(e);
  }
}

bool NcursesTerminal::waitInput(int timeoutMs) {
  if (!events_.empty()) return true;
  if (restored_) {
    dieInput();
    return true;
  }
  const long long start = nowMs();
  std::vector<InputEvent> parsed;
  for (;;) {
    handleSignals();
    if (!events_.empty()) return true;
    if (inputDead_) {
      dieInput();
      return true;
    }
    const long long now = nowMs();
    long long wait = timeoutMs < 0 ? -1 : std::max(0LL, start + timeoutMs - now);
    if (parser_.pending()) {
      const long long escWait = std::max(0LL, lastByteMs_ + InputParser::kEscapeTimeoutMs - now);
      wait = wait < 0 ? escWait : std::min(wait, escWait);
    }
    struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_->wakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(wait));
    if (ready < 0 && errno != EINTR) {
      dieInput();
      return true;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      char buf[4096];
      const ssize_t n = read(inFd_, buf, sizeof buf);
      if (n > 0) {
        lastByteMs_ = nowMs();
        parser_.feed(std::string_view(buf, static_cast<size_t>(n)), parsed);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end the run instead of waiting on a dead input.
        parser_.flush(parsed);
        takeParsed(parsed);
        dieInput();
        return true;
      }
    }
    if (parser_.pending() && nowMs() - lastByteMs_ >= InputParser::kEscapeTimeoutMs) {
      parser_.flush(parsed);
    }
    takeParsed(parsed);
    if (!events_.empty()) return true;
    // A pending Esc is settled by the next wait; waiting on here would spin.
    if (timeoutMs >= 0 && nowMs() - start >= timeoutMs) return false;
  }
}

InputEvent NcursesTerminal::readInput() {
  if (events_.empty()) return InputEvent{};
  InputEvent e = events_.front();
  events_.pop_front();
  return e;
}

void NcursesTerminal::restore() {
  if (restored_) return;
  applyMouse(false);
  restored_ = true;
  if (shapeSent_) writeRaw(shapeReset_);
  release(true);
}

void NcursesTerminal::release(bool showCursor) {
  if (screen_ != nullptr) {
    if (showCursor) curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
  out_ = in_ = nullptr;
  signals_.reset();
}

}  // namespace platform
