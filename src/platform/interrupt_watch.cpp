#include "platform/interrupt_watch.h"

#include <signal.h>

#include <array>

namespace platform {
namespace {

// SIGPIPE too: a reader of our output that goes away (| head) must not end us in the middle
// of a freeze, leaving its semaphore behind.
constexpr std::array<int, 4> kWatched = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t g_signal = 0;
std::array<struct sigaction, kWatched.size()> g_old;
std::array<bool, kWatched.size()> g_installed{};

void onSignal(int sig) {
  if (g_signal == 0) g_signal = sig;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  g_signal = 0;
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    struct sigaction old {};
    if (sigaction(kWatched[i], nullptr, &old) != 0) continue;
    // A signal ignored by whoever started us (nohup) stays ignored.
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_handler = onSignal;
    // No SA_RESTART: a call that blocks (a FIFO, a hung share) ends with EINTR, so the tool
    // gets to tidy up.
    ours.sa_flags = 0;
    sigemptyset(&ours.sa_mask);
    g_old[i] = old;
    g_installed[i] = sigaction(kWatched[i], &ours, nullptr) == 0;
  }
}

InterruptWatch::~InterruptWatch() {
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    if (g_installed[i]) sigaction(kWatched[i], &g_old[i], nullptr);
    g_installed[i] = false;
  }
}

int InterruptWatch::signalSeen() { return g_signal; }

void endBySignal(int sig) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(sig, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

}  // namespace platform
