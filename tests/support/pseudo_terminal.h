#pragma once
// A pseudo-terminal of 80 x 25 cells for driving a terminal backend from a test or a
// benchmark: the backend gets the slave side, the caller reads and types on the master side.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace test_pty {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    closeMaster();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  // The terminal's side sees a hang-up from here on.
  void closeMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace test_pty
