#include "platform/terminal/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::array<int, 7> kWatched = {SIGINT,   SIGTERM, SIGHUP, SIGQUIT,
                                         SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 5> kCrash = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
constexpr int kSignalSlots = 65;

// Process-wide state that the handlers read: set up before any handler is installed and
// torn down after all of them are gone.
struct sigaction g_old[kSignalSlots];
bool g_installed[kSignalSlots];
bool g_watchExists = false;
std::atomic<int> g_flags{0};
int g_wakeWrite = -1;
int g_ttyFd = -1;
struct termios g_savedMode;
bool g_haveMode = false;
char g_emergency[1024];
volatile sig_atomic_t g_emergencyLength = 0;
volatile sig_atomic_t g_armed = 0;
// A stack overflow leaves no stack for the crash handler; it runs on this one.
alignas(16) char g_altStack[64 * 1024];
bool g_ownAltStack = false;

std::atomic<bool> g_quitSeen{false};

static_assert(std::atomic<int>::is_always_lock_free, "flags must be safe in a handler");
static_assert(std::atomic<bool>::is_always_lock_free, "flags must be safe in a handler");

int flagFor(int sig) {
  switch (sig) {
    case SIGWINCH:
      return SignalWatch::kResize;
    case SIGTSTP:
      return SignalWatch::kSuspend;
    case SIGCONT:
      return SignalWatch::kContinue;
    default:
      return SignalWatch::kQuit;
  }
}

void chain(int sig, siginfo_t* info, void* context) {
  const struct sigaction& old = g_old[sig];
  if ((old.sa_flags & SA_SIGINFO) != 0) {
    if (old.sa_sigaction != nullptr) old.sa_sigaction(sig, info, context);
  } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN && old.sa_handler != nullptr) {
    old.sa_handler(sig);
  }
}

void onSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  g_flags.fetch_or(flagFor(sig));
  if (flagFor(sig) == SignalWatch::kQuit) g_quitSeen.store(true);
  if (g_wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_wakeWrite, &byte, 1);
  }
  // Default actions (ending, stopping) are ours to take in the main loop; a handler that
  // someone else installed before us still hears of the signal.
  chain(sig, info, context);
  errno = savedErrno;
}

// Async-signal-safe calls only: write and tcsetattr.
void emergencyRestore() {
  if (g_armed == 0) return;
  g_armed = 0;
  const char* p = g_emergency;
  auto left = static_cast<size_t>(g_emergencyLength);
  while (left > 0) {
    const ssize_t n = write(g_ttyFd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (g_haveMode) tcsetattr(g_ttyFd, TCSANOW, &g_savedMode);
}

void onCrash(int sig, siginfo_t*, void*) {
  emergencyRestore();
  // Let whoever was there before (a sanitizer, the default core dump) have the signal.
  sigaction(sig, &g_old[sig], nullptr);
  raise(sig);
}

// Installs and learns the old action in one call; the caller blocks the signal meanwhile, so
// one that is to stay ignored cannot reach our handler in between.
bool installOne(int sig, void (*handler)(int, siginfo_t*, void*), bool keepIgnored) {
  struct sigaction ours {};
  ours.sa_sigaction = handler;
  // A quit must end a call that blocks (an open of a FIFO, a read of a hung share): without
  // SA_RESTART it returns EINTR and the run can unwind and remove its busy file.
  const bool quit = handler == onSignal && flagFor(sig) == SignalWatch::kQuit;
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK | (quit ? 0 : SA_RESTART);
  sigemptyset(&ours.sa_mask);
  struct sigaction old {};
  if (sigaction(sig, &ours, &old) != 0) return false;
  // A signal ignored by whoever started us (nohup, a background job) stays ignored.
  if (keepIgnored && (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) {
    sigaction(sig, &old, nullptr);
    return false;
  }
  g_old[sig] = old;
  g_installed[sig] = true;
  return true;
}

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::install(int ttyFd) {
  if (g_watchExists) return nullptr;
  // Without a terminal only the quit signals matter: there is no screen to redraw, suspend
  // or put back after a crash, and no wait to wake (a batch run never blocks).
  const bool batch = ttyFd < 0;
  int fds[2] = {-1, -1};
  if (!batch && pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
  g_watchExists = true;
  g_flags.store(0);
  g_wakeWrite = fds[1];
  g_ttyFd = ttyFd;
  g_haveMode = !batch && tcgetattr(ttyFd, &g_savedMode) == 0;
  g_emergencyLength = 0;
  sigset_t watched;
  sigemptyset(&watched);
  for (int sig : kWatched) sigaddset(&watched, sig);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &watched, &previous);
  for (int sig : kWatched) {
    if (batch && flagFor(sig) != kQuit) continue;
    const bool keepIgnored = sig != SIGWINCH && sig != SIGCONT;
    installOne(sig, onSignal, keepIgnored);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (!batch) {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
      stack_t ours{};
      ours.ss_sp = g_altStack;
      ours.ss_size = sizeof g_altStack;
      g_ownAltStack = sigaltstack(&ours, nullptr) == 0;
    }
    for (int sig : kCrash) installOne(sig, onCrash, false);
    g_armed = 1;
  }
  return std::unique_ptr<SignalWatch>(new SignalWatch(fds[0], fds[1]));
}

SignalWatch::~SignalWatch() {
  g_armed = 0;
  for (int sig = 0; sig < kSignalSlots; ++sig) {
    if (g_installed[sig]) {
      sigaction(sig, &g_old[sig], nullptr);
      g_installed[sig] = false;
    }
  }
  if (g_ownAltStack) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    g_ownAltStack = false;
  }
  g_wakeWrite = -1;
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
  g_watchExists = false;
}

bool SignalWatch::quitSeen() { return g_quitSeen.load(); }

int SignalWatch::takeFlags() {
  char drain[64];
  while (wakeRead_ >= 0 && read(wakeRead_, drain, sizeof drain) > 0) {
  }
  return g_flags.exchange(0);
}

void SignalWatch::setEmergencyBytes(std::string_view bytes) {
  g_emergencyLength = 0;  // a crash meanwhile writes nothing rather than half
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const size_t n = bytes.size() < sizeof g_emergency ? bytes.size() : sizeof g_emergency;
  std::memcpy(g_emergency, bytes.data(), n);
  // The bytes must be in place before a handler can see their length.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_emergencyLength = static_cast<sig_atomic_t>(n);
}

void SignalWatch::stopProcess(bool wholeGroup) {
  // Without our handler SIGTSTP was ignored: nobody would continue us.
  if (!g_installed[SIGTSTP]) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t unblock;
  sigset_t previous;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, &previous);
  if (!wholeGroup || kill(0, SIGTSTP) != 0) raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace platform
