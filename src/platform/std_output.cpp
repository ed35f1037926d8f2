#include "platform/std_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt_watch.h"

namespace platform {

bool writeStandardOutput(std::string_view piece, const std::function<bool()>& quit, int& error) {
  while (!piece.empty()) {
    if (quit()) {
      error = 0;
      return false;
    }
    const ssize_t n = ::write(STDOUT_FILENO, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

BrokenPipeAnswered::BrokenPipeAnswered() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  auto old = std::make_unique<struct sigaction>();
  if (sigaction(SIGPIPE, &ignore, old.get()) == 0) old_ = std::move(old);
}

BrokenPipeAnswered::~BrokenPipeAnswered() {
  if (old_) sigaction(SIGPIPE, old_.get(), nullptr);
}

void endByBrokenPipe() { endBySignal(SIGPIPE); }

}  // namespace platform
