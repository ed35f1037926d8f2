#include "platform/terminal/terminfo_check.h"

// term.h defines macros named after every capability (columns, lines, ...), so it stays in
// this file alone.
#include <curses.h>
#include <term.h>

namespace platform {

bool terminfoUsable(const char* termName, int fd, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (termName == nullptr || *termName == '\0') return fail("TERM is not set");
  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(termName, fd, &error) != OK) {
    set_curterm(previous);
    return fail(std::string("unknown terminal type \"") + termName + "\"");
  }
  const char* cup = tigetstr("cup");
  const bool canPlace = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  TERMINAL* probe = set_curterm(previous);
  del_curterm(probe);
  if (!canPlace) return fail(std::string("terminal \"") + termName + "\" cannot place the cursor");
  return true;
}

}  // namespace platform
