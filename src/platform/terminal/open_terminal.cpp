#include "platform/terminal/open_terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <iterator>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/signal_watch.h"

namespace platform {
namespace {

// The screen of a run without a terminal. It still answers the quit signals, so a script
// or mailer that stops a lookup gets "nothing chosen" and no busy file is left behind.
class BatchTerminal final : public HeadlessTerminal {
 public:
  BatchTerminal() : signals_(SignalWatch::install(-1)) { setHasMouse(false); }
  bool waitInput(int timeoutMs) override {
    takeQuit();
    return HeadlessTerminal::waitInput(timeoutMs);
  }
  InputEvent readInput() override {
    takeQuit();
    return HeadlessTerminal::readInput();
  }
  bool quitSignalled() const override { return SignalWatch::quitSeen(); }

 private:
  void takeQuit() {
    if (signals_ && (signals_->takeFlags() & SignalWatch::kQuit) != 0) pushQuit();
  }
  std::unique_ptr<SignalWatch> signals_;
};

constexpr const char* kCannotUse = "The terminal cannot be used: ";
constexpr const char* kSetTerm =
    "Set TERM to the type of this terminal, for example TERM=xterm-256color.\n";

// Where Debian keeps the common entries that a new terminal's TERM names, checked against the
// packages' own file lists; a name not here gets no package it might not be in.
constexpr TerminfoPackage kEntryPackages[] = {
    {"xterm-kitty", "kitty-terminfo"},
    {"foot", "foot-terminfo"},
    {"foot-direct", "foot-terminfo"},
    {"alacritty", "ncurses-term"},
    {"alacritty-direct", "ncurses-term"},
    {"kitty", "ncurses-term"},
    {"kitty-direct", "ncurses-term"},
    {"st", "ncurses-term"},
    {"st-256color", "ncurses-term"},
    {"konsole", "ncurses-term"},
    {"konsole-256color", "ncurses-term"},
    {"putty", "ncurses-term"},
    {"putty-256color", "ncurses-term"},
    {"mintty", "ncurses-term"},
    {"iterm2", "ncurses-term"},
    {"vte", "ncurses-term"},
    {"vte-256color", "ncurses-term"},
    {"gnome-256color", "ncurses-term"},
    {"terminator", "ncurses-term"},
    {"ms-terminal", "ncurses-term"},
    {"xterm-direct", "ncurses-term"},
    {"tmux-direct", "ncurses-term"},
    {"xterm-256color", "ncurses-base"},
    {"xterm", "ncurses-base"},
    {"tmux", "ncurses-base"},
    {"tmux-256color", "ncurses-base"},
    {"screen", "ncurses-base"},
    {"screen-256color", "ncurses-base"},
    {"rxvt-unicode", "ncurses-base"},
    {"rxvt-unicode-256color", "ncurses-base"},
    {"linux", "ncurses-base"},
    {"vt100", "ncurses-base"},
};

std::string fallbackList() {
  std::string list;
  constexpr size_t n = std::size(kFallbackTerms);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) list += i + 1 == n ? " or " : ", ";
    list += kFallbackTerms[i];
  }
  return list;
}

}  // namespace

std::span<const TerminfoPackage> knownTerminfoPackages() { return kEntryPackages; }

std::string terminfoInstallHint(std::string_view name) {
  for (const TerminfoPackage& known : kEntryPackages) {
    if (name == known.entry) {
      return std::string("Install that entry: on Debian it is in ") + known.package +
             " (apt-get install " + known.package + ").\n";
    }
  }
  // Entries live under the first character of their name.
  const std::string entry(name);
  const std::string path = "/usr/share/terminfo/" + entry.substr(0, 1) + "/" + entry;
  return "Install that entry: \"apt-file search " + path +
         "\" names the Debian package that has it, if one does;\nor copy it from a machine "
         "that has it: infocmp -x " +
         entry + " | tic -x -\n";
}

TerminalEntryChoice chooseTerminalEntry(std::string_view term,
                                        const std::function<TerminfoEntry(const char*)>& probe) {
  TerminalEntryChoice choice;
  const std::string name(term);
  // TERM is anyone's text: in a message it must not drive the terminal it goes to.
  std::string shown = name;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  if (name.empty()) {
    choice.problem = std::string(kCannotUse) + "TERM is not set.\n" + kSetTerm;
    return choice;
  }
  switch (probe(name.c_str())) {
    case TerminfoEntry::kUsable:
      choice.name = name;
      return choice;
    case TerminfoEntry::kUnusable:
      // A terminal that says it cannot address the cursor must not get another's sequences.
      choice.problem =
          std::string(kCannotUse) + "TERM=" + shown + " cannot place the cursor.\n" + kSetTerm;
      return choice;
    case TerminfoEntry::kMissing:
      break;
  }
  for (const char* fallback : kFallbackTerms) {
    if (probe(fallback) != TerminfoEntry::kUsable) continue;
    choice.name = fallback;
    choice.notice = std::string("Tessary ran as ") + fallback + ": TERM=" + shown +
                    " has no terminfo entry here.\n" + terminfoInstallHint(shown);
    return choice;
  }
  choice.problem = std::string(kCannotUse) + "TERM=" + shown +
                   " has no terminfo entry here,\nnor have " + fallbackList() +
                   " (Debian: ncurses-base).\n" + terminfoInstallHint(shown) +
                   "Or set TERM to a type that \"toe -a\" lists.\n";
  return choice;
}

bool onTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

OpenedTerminal openTerminal() {
  OpenedTerminal opened;
  if (!onTerminal()) {
    opened.terminal = std::make_unique<BatchTerminal>();
    return opened;
  }
  const char* term = std::getenv("TERM");
  const TerminalEntryChoice entry = chooseTerminalEntry(
      term != nullptr ? term : "",
      [](const char* name) { return terminfoEntry(name, STDOUT_FILENO, nullptr); });
  if (entry.name.empty()) {
    opened.problem = entry.problem;
    return opened;
  }
  std::string why;
  opened.terminal = NcursesTerminal::open(STDIN_FILENO, STDOUT_FILENO, entry.name.c_str(), &why);
  if (!opened.terminal) {
    opened.problem = std::string(kCannotUse) + why + ".\n";
    return opened;
  }
  opened.notice = entry.notice;
  return opened;
}

}  // namespace platform
