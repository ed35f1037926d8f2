#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo_check.h"

namespace platform {

// Entries tried, in this order, when TERM names a terminal this system has no entry for
// (a new emulator's own type on a machine without its entry).
inline constexpr const char* kFallbackTerms[] = {"xterm-256color", "xterm", "vt100"};

struct TerminalEntryChoice {
  std::string name;     // the terminfo entry to drive the terminal with; empty: none fits
  std::string notice;   // for the error output after the run: an entry stood in for TERM's
  std::string problem;  // for the error output instead of a run: why none fits, what to set
};

// The common entries a new terminal's TERM names, with the Debian package that ships each.
struct TerminfoPackage {
  const char* entry;
  const char* package;
};
std::span<const TerminfoPackage> knownTerminfoPackages();

// How to get the terminfo entry of that name on Debian: the package that ships it (as Debian
// 12 has them), else how to find one or copy the entry over. One or two whole lines.
std::string terminfoInstallHint(std::string_view name);

// TERM's own entry when it is usable; the first usable fallback when TERM has no entry;
// none when TERM is unset or names a terminal that cannot show a full screen (dumb).
TerminalEntryChoice chooseTerminalEntry(std::string_view term,
                                        const std::function<TerminfoEntry(const char*)>& probe);

struct OpenedTerminal {
  // nullptr only when someone sits at a terminal that cannot be used: then `problem` says
  // why and what to set, and nothing may run.
  std::unique_ptr<Terminal> terminal;
  std::string notice;  // print on the error output once the terminal is given back
  std::string problem;
};

// Whether standard input and output are both terminals: someone is there to be shown screens.
bool onTerminal();

// With standard input and output on ttys, the real terminal (never the headless screen: a
// user is there to type); otherwise a headless one on which every key wait gets Esc, so a
// batch run never hangs.
OpenedTerminal openTerminal();

}  // namespace platform
