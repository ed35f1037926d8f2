#pragma once
// The signals a full-screen program must answer. Handlers only set flags, wake the input
// wait through a pipe and, on a crash, write the saved reset bytes; the work happens in the
// main loop. Previous handlers are saved, chained and put back. One watch at a time.
#include <memory>
#include <string_view>

namespace platform {

class SignalWatch {
 public:
  enum Flag : int {
    kQuit = 1,      // SIGINT, SIGTERM, SIGHUP, SIGQUIT
    kResize = 2,    // SIGWINCH
    kSuspend = 4,   // SIGTSTP
    kContinue = 8,  // SIGCONT
  };

  // Installs the handlers; saves the terminal mode of ttyFd for a crash. A ttyFd below 0
  // (no terminal) watches the quit signals alone and has no wake pipe. nullptr when a
  // watch is already installed or the wake pipe cannot be made.
  static std::unique_ptr<SignalWatch> install(int ttyFd);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal has arrived (for poll); -1 without a terminal.
  int wakeFd() const { return wakeRead_; }
  // The flags raised since the last call; empties the wake pipe.
  int takeFlags();
  // What a crash writes to ttyFd before the terminal mode is put back.
  void setEmergencyBytes(std::string_view bytes);
  // Stops the process as SIGTSTP would by default; returns once it is continued. With
  // wholeGroup the whole job stops, as the terminal's own ^Z would stop it: a wrapper
  // script must stop too, or its shell never gets the terminal back.
  void stopProcess(bool wholeGroup = false);
  // True once a quit signal has arrived while a watch was installed; takeFlags leaves it.
  static bool quitSeen();

 private:
  SignalWatch(int wakeRead, int wakeWrite) : wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}
  int wakeRead_;
  int wakeWrite_;
};

}  // namespace platform
