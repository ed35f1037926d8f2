// Without a tty the program still answers the quit signals: a stopped batch lookup must
// count as abandoned and end through its own teardown, not die with its busy file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/open_terminal.h"

namespace {

// Runs in a child with stdin and stdout on /dev/null; the exit status says what it saw.
int batchChild(int sig) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return 10;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  auto terminal = platform::openTerminal().terminal;
  if (!terminal) return 15;
  if (terminal->quitSignalled()) return 11;
  kill(getpid(), sig);  // the default action would end the child right here
  if (!terminal->quitSignalled()) return 12;
  if (!terminal->waitInput(0)) return 13;
  if (terminal->readInput().kind != platform::InputEvent::Kind::kQuit) return 14;
  return 0;
}

// A read that blocks for ever (a FIFO nobody writes, a hung share) must end when a quit
// signal comes: 0 when it ended with EINTR; 20 when only the byte written after two seconds
// ended it.
int blockedChild(int sig) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return 10;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  int fds[2];
  if (pipe(fds) != 0) return 16;
  auto terminal = platform::openTerminal().terminal;
  if (!terminal) return 15;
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
  if (n < 0 && error == EINTR) return terminal->quitSignalled() ? 0 : 18;
  return 20;
}

class BatchSignals : public testing::TestWithParam<int> {};

TEST_P(BatchSignals, AQuitSignalEndsACallThatBlocks) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(blockedChild(GetParam()));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_P(BatchSignals, AQuitSignalIsReportedNotFatal) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(batchChild(GetParam()));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Quit, BatchSignals, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

// Started under nohup: the hang-up that was ignored stays ignored and ends nothing, while
// the other quit signals still do; the disposition is ignored again after the watch.
int nohupChild() {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return 10;
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  signal(SIGHUP, SIG_IGN);
  {
    auto terminal = platform::openTerminal().terminal;
    if (!terminal) return 15;
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_IGN) return 11;
    kill(getpid(), SIGHUP);
    if (terminal->quitSignalled()) return 12;
    kill(getpid(), SIGTERM);
    if (!terminal->quitSignalled()) return 13;
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  if (after.sa_handler != SIG_IGN) return 14;
  return 0;
}

TEST(IgnoredSignals, AHangUpIgnoredAtStartStaysIgnored) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(nohupChild());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
