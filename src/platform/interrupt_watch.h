#pragma once
// For batch tools that must clean up before they end: SIGINT, SIGTERM, SIGHUP and SIGPIPE
// only raise a flag, the tool looks at it between steps, tidies up and then ends as the signal
// would have ended it. Previous handlers are put back when the watch goes.
namespace platform {

class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The first signal that arrived while the watch was installed, 0 for none.
  static int signalSeen();
};

// Ends the process as the signal's default action would (a caller's shell then sees it
// killed by that signal); returns only when that does not end it.
void endBySignal(int signal);

}  // namespace platform
