#include "platform/terminal/open_terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace

std::unique_ptr<Terminal> openTerminal() {
  const char* term = std::getenv("TERM");
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
      std::strcmp(term, "dumb") != 0) {
    if (auto real = NcursesTerminal::open(STDIN_FILENO, STDOUT_FILENO, term)) return real;
  }
  return std::make_unique<BatchTerminal>();
}

}  // namespace platform
