#include "platform/terminal/terminfo_check.h"

// term.h defines macros named after every capability (columns, lines, ...), so it stays in
// this file alone.
#include <curses.h>
#include <term.h>

#include <cstdint>

namespace platform {

TerminfoEntry terminfoEntry(const char* termName, int fd, std::string* why) {
  auto fail = [&](TerminfoEntry entry, const std::string& reason) {
    if (why != nullptr) *why = reason;
    return entry;
  };
  if (termName == nullptr || *termName == '\0') {
    return fail(TerminfoEntry::kMissing, "TERM is not set");
  }
  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(termName, fd, &error) != OK) {
    set_curterm(previous);
    // 1: a hardcopy terminal; 0 and -1: no entry (or only a generic one), no database.
    if (error == 1) {
      return fail(TerminfoEntry::kUnusable,
                  std::string("terminal \"") + termName + "\" is a hardcopy terminal");
    }
    return fail(TerminfoEntry::kMissing, std::string("unknown terminal type \"") + termName + "\"");
  }
  const char* cup = tigetstr("cup");
  const bool canPlace = cup != nullptr && reinterpret_cast<std::intptr_t>(cup) != -1;
  TERMINAL* probe = set_curterm(previous);
  del_curterm(probe);
  if (!canPlace) {
    return fail(TerminfoEntry::kUnusable,
                std::string("terminal \"") + termName + "\" cannot place the cursor");
  }
  return TerminfoEntry::kUsable;
}

}  // namespace platform
