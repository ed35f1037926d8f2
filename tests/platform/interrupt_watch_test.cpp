// A batch tool that tidies up before it ends must hear of a quit even inside a call that
// blocks (a FIFO planted under a file it reads, a hung share).
#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// 0 when the read ended with EINTR and the signal was seen; 20 when only the byte written
// after two seconds ended it.
int blockedChild(int sig) {
  int fds[2];
  if (pipe(fds) != 0) return 16;
  platform::InterruptWatch watch;
  const pid_t self = getpid();
  const pid_t helper = fork();
  if (helper < 0) return 17;
  if (helper == 0) {
    usleep(100 * 1000);
    kill(self, sig);
    sleep(2);
    [[maybe_unused]] ssize_t n = write(fds[1], "x", 1);
    _exit(0);
  }
  char byte = 0;
  const ssize_t n = read(fds[0], &byte, 1);
  const int error = errno;
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  if (n < 0 && error == EINTR) return platform::InterruptWatch::signalSeen() == sig ? 0 : 18;
  return 20;
}

TEST(InterruptWatch, AQuitSignalEndsACallThatBlocks) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(blockedChild(sig));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
