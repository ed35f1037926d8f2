#include "platform/terminal/open_terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/ncurses_terminal.h"

namespace platform {

std::unique_ptr<Terminal> openTerminal() {
  const char* term = std::getenv("TERM");
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr &&
      *term != '\0' && std::strcmp(term, "dumb") != 0) {
    if (auto real = NcursesTerminal::open(STDIN_FILENO, STDOUT_FILENO, term)) return real;
  }
  auto headless = std::make_unique<HeadlessTerminal>();
  headless->setHasMouse(false);
  return headless;
}

}  // namespace platform
