// The real backend inside a real terminal emulator: tmux runs the probe in a pane, types
// with send-keys, and shows what the terminal looks like with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/file_text.h"
#include "../support/shell_command.h"

namespace {

using namespace std::chrono_literals;

using test_files::readFile;
using test_shell::run;
using test_shell::shellQuote;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One tmux server with one pane that prints two lines, waits for a go file, runs the probe,
// and keeps the pane open afterwards so the screen can be read.
class Pane {
 public:
  explicit Pane(const std::string& term, const std::string& probeArgs = "") {
    setenv("LC_ALL", "C.UTF-8", 1);
    char pattern[] = "/tmp/tessary-pty-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::ofstream(dir_ + "/conf") << "set -g default-terminal " << shellQuote(term) << "\n";
    // The probe runs under an inner shell whose own messages ("Segmentation fault") go
    // nowhere, in a job of its own as under an interactive shell, so Ctrl+Z can stop it.
    // The tty modes are taken before and after, to see that they come back too.
    const std::string probe = "stty -a >" + dir_ + "/stty-before; TERM=" + shellQuote(term) +
                              " LANG=C.UTF-8 ASAN_OPTIONS=handle_segv=0 " TERMINAL_PROBE " " +
                              dir_ + "/log " + probeArgs + " 2>" + dir_ + "/err; st=$?; stty -a >" +
                              dir_ + "/stty-after; echo $st >" + dir_ + "/status";
    // The server lives only as long as this test process, so a test that is killed (a
    // timeout) leaves no tmux server and no probe behind.
    std::ofstream(dir_ + "/pane.sh")
        << "set -m\n"
        << "ulimit -c 0\n"
        << "(while kill -0 " << getpid() << " 2>/dev/null; do sleep 0.2; done; tmux -S "
        << shellQuote(dir_ + "/sock") << " kill-server) >/dev/null 2>&1 &\n"
        << "printf 'before 1\\nbefore 2 \\033[32mgreen\\033[0m\\n'\n"
        << "while [ ! -e " << dir_ << "/go ]; do sleep 0.02; done\n"
        << "bash -c " << shellQuote(probe)
        << " 2>/dev/null\n"
        // A job stopped by Ctrl+Z (status 148) is brought back with fg once the test asks.
        << "while [ $? -eq 148 ]; do\n"
        << "  while [ ! -e " << dir_ << "/fg ]; do sleep 0.02; done; rm -f " << dir_ << "/fg\n"
        << "  fg\n"
        << "done\n"
        << "wait\n";
    tmux("new-session -d -x 80 -y 25 -s probe " + shellQuote("bash " + dir_ + "/pane.sh"));
  }
  ~Pane() {
    tmux("kill-server");
    std::system(("rm -rf " + shellQuote(dir_)).c_str());
  }

  std::string tmux(const std::string& args) const {
    return run("tmux -u -S " + shellQuote(dir_ + "/sock") + " -f " + shellQuote(dir_ + "/conf") +
               " " + args + " 2>/dev/null");
  }
  std::string capture(bool escapes = true) const {
    return tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t probe");
  }
  std::string format(const std::string& f) const {
    std::string out = tmux("display -p -t probe " + shellQuote(f));
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void keys(const std::string& args) const { tmux("send-keys -t probe " + args); }
  void touch(const std::string& name) const { std::ofstream(dir_ + "/" + name) << ""; }

  std::vector<std::string> log() const { return lines(readFile(dir_ + "/log")); }
  std::string status() const {
    std::string s = readFile(dir_ + "/status");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::string err() const { return readFile(dir_ + "/err"); }

  template <typename Pred>
  bool waitFor(Pred pred) const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (pred()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return pred();
  }
  bool waitForLogLines(size_t n) const {
    return waitFor([&] { return log().size() >= n; });
  }

  // Waits for the shell's lines, then starts the probe; returns the screen as it was.
  void go() {
    EXPECT_TRUE(
        waitFor([&] { return capture(false).find("before 2 green") != std::string::npos; }));
    before_ = capture();
    beforeCursor_ = format("#{cursor_x},#{cursor_y}");
    touch("go");
  }
  std::string startProbe() {
    go();
    EXPECT_TRUE(waitForLogLines(1)) << err();
    // The bottom row goes out last: once it shows, the whole first screen has arrived.
    EXPECT_TRUE(waitFor([&] {
      const std::string shown = capture(false);
      return shown.find("Probe 80x25") != std::string::npos &&
             shown.find("last: nothing") != std::string::npos;
    }));
    const std::vector<std::string> l = log();
    pid_ = l.empty() ? 0 : std::atoi(l[0].c_str() + 6);  // "ready <pid> ..."
    return before_;
  }
  void expectGivenBack() const {
    // tmux may still be reading the last bytes the probe wrote.
    waitFor([&] { return capture() == before_ && format("#{alternate_on}") == "0"; });
    EXPECT_EQ(capture(), before_);
    EXPECT_EQ(format("#{cursor_x},#{cursor_y}"), beforeCursor_);
    EXPECT_EQ(format("#{alternate_on} #{mouse_any_flag}"), "0 0");
    const std::string modes = readFile(dir_ + "/stty-before");
    EXPECT_FALSE(modes.empty());
    EXPECT_EQ(readFile(dir_ + "/stty-after"), modes);
  }
  pid_t pid() const { return pid_; }
  // Really stopped, not just about to: a SIGCONT that comes earlier is lost.
  bool stopped() const { return stoppedPid(pid_); }
  // The inner shell that started the probe: it is in the probe's job, like a wrapper script.
  bool parentStopped() const {
    const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return false;
    std::istringstream fields(stat.substr(paren + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent > 1 && stoppedPid(parent);
  }
  static bool stoppedPid(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
  }

 private:
  std::string dir_;
  std::string before_;
  std::string beforeCursor_;
  pid_t pid_ = 0;
};

class TmuxPty : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed (scripts/deps.sh installs it)";
  }
};

TEST_P(TmuxPty, KeysAndMousePressesArriveAsBiosWordsAndTheScreenComesBack) {
  Pane pane(GetParam());
  pane.startProbe();
  ASSERT_EQ(pane.log()[0].substr(pane.log()[0].size() - 7), "mouse=1");
  EXPECT_EQ(pane.format("#{alternate_on} #{mouse_sgr_flag}"), "1 1");

  // CP437 bytes, control bytes included, become their glyphs; DOS red and blue keep their
  // colours.
  const std::vector<std::string> shown = lines(pane.capture(false));
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[1], "\u2554\u2550\u2557\u263A\u2190 |");
  const std::string row2 = lines(pane.capture())[2];
  const size_t red = row2.find("[31m");
  const size_t blue = row2.find("[34m");
  ASSERT_NE(red, std::string::npos) << row2;
  ASSERT_NE(blue, std::string::npos) << row2;
  EXPECT_LT(red, row2.find("red"));
  EXPECT_LT(row2.find("red"), blue);
  EXPECT_LT(blue, row2.find("blue"));

  struct Typed {
    std::string keys;
    std::string logged;
  };
  const std::vector<Typed> typed = {
      {"Up", "key 4800"},
      {"Down", "key 5000"},
      {"Left", "key 4B00"},
      {"Right", "key 4D00"},
      {"Home", "key 4700"},
      {"End", "key 4F00"},
      {"PPage", "key 4900"},
      {"NPage", "key 5100"},
      {"IC", "key 5200"},
      {"DC", "key 5300"},
      {"C-PPage", "key 8400"},
      {"C-NPage", "key 7600"},
      {"BTab", "key 0F00"},
      {"F1", "key 3B00"},
      {"F10", "key 4400"},
      {"Enter", "key 1C0D"},
      {"Tab", "key 0F09"},
      {"BSpace", "key 0E08"},
      {"C-h", "key 0E08"},
      {"Escape", "key 011B"},
      {"a", "key 1E61"},
      {"-l A", "key 1E41"},
      {"-l \u00e9", "key 0082"},
      {"-l \u00c4", "key 008E"},
      // Mouse reports as the terminal sends them: SGR left, SGR right, X10 left, the wheel;
      // a release counts for nothing.
      {"-H 1b 5b 3c 30 3b 36 3b 38 6d", ""},
      {"-H 1b 5b 3c 36 34 3b 36 3b 38 4d", "wheel 0 5 7"},
      {"-H 1b 5b 3c 36 35 3b 31 3b 32 4d", "wheel 1 0 1"},
      {"-H 1b 5b 3c 30 3b 36 3b 38 4d", "mouse 0 5 7"},
      {"-H 1b 5b 3c 32 3b 31 3b 31 4d", "mouse 1 0 0"},
      {"-H 1b 5b 4d 20 2a 24", "mouse 0 9 3"},
  };
  size_t expected = pane.log().size();
  for (const Typed& t : typed) {
    pane.keys(t.keys);
    if (t.logged.empty()) continue;
    ++expected;
    ASSERT_TRUE(pane.waitForLogLines(expected)) << t.keys;
    EXPECT_EQ(pane.log()[expected - 1], t.logged) << t.keys;
  }

  pane.keys("q");
  ASSERT_TRUE(pane.waitFor([&] { return !pane.status().empty(); }));
  EXPECT_EQ(pane.status(), "0") << pane.err();
  EXPECT_EQ(pane.log().back(), "end");
  pane.expectGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxPty,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class TmuxPtyOnce : public TmuxPty {};

TEST_F(TmuxPtyOnce, QuitSignalsCtrlCAndCrashesGiveTheTerminalBack) {
  struct Ending {
    const char* what;
    int signal;          // sent to the probe, or 0
    const char* keys;    // typed instead
    const char* status;  // as the shell saw it
    bool logsQuit;
  };
  const std::vector<Ending> endings = {
      {"SIGTERM", SIGTERM, nullptr, "0", true},
      {"SIGHUP", SIGHUP, nullptr, "0", true},
      {"SIGINT", SIGINT, nullptr, "0", true},
      {"SIGQUIT", SIGQUIT, nullptr, "0", true},
      {"Ctrl+C", 0, "C-c", "0", true},
      {"SIGSEGV", SIGSEGV, nullptr, "139", false},
      {"SIGABRT", SIGABRT, nullptr, "134", false},
      {"stack overflow", 0, "o", "139", false},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    Pane pane("tmux-256color");
    pane.startProbe();
    ASSERT_GT(pane.pid(), 0);
    EXPECT_EQ(pane.format("#{alternate_on}"), "1");
    if (e.signal != 0) kill(pane.pid(), e.signal);
    if (e.keys != nullptr) pane.keys(e.keys);
    ASSERT_TRUE(pane.waitFor([&] { return !pane.status().empty(); }));
    EXPECT_EQ(pane.status(), e.status) << pane.err();
    if (e.logsQuit) {
      const std::vector<std::string> log = pane.log();
      ASSERT_GE(log.size(), 3u);
      EXPECT_EQ(log[log.size() - 2], "quit");
      EXPECT_EQ(log.back(), "end");
    }
    pane.expectGivenBack();
  }
}

TEST_F(TmuxPtyOnce, ResizeAndSuspendRedraw) {
  Pane pane("tmux-256color");
  pane.startProbe();

  // Ctrl+Z stops the probe's whole job (a wrapper shell too, or its own shell never gets the
  // terminal back) with the terminal given back; SIGCONT brings its screen back.
  pane.keys("C-z");
  ASSERT_TRUE(pane.waitFor([&] { return pane.stopped(); }));
  EXPECT_TRUE(pane.waitFor([&] { return pane.parentStopped(); }));
  ASSERT_TRUE(pane.waitFor([&] { return pane.format("#{alternate_on}") == "0"; }));
  EXPECT_NE(pane.capture(false).find("before 2 green"), std::string::npos);
  EXPECT_EQ(pane.format("#{mouse_any_flag}"), "0");
  pane.touch("fg");
  ASSERT_TRUE(pane.waitForLogLines(2)) << pane.err();
  EXPECT_EQ(pane.log()[1], "resize 80 25");
  EXPECT_TRUE(
      pane.waitFor([&] { return pane.format("#{alternate_on} #{mouse_any_flag}") == "1 1"; }));
  EXPECT_TRUE(
      pane.waitFor([&] { return pane.capture(false).find("Probe 80x25") != std::string::npos; }));

  // Stopped and continued from outside: the screen is drawn again all the same.
  kill(pane.pid(), SIGSTOP);
  ASSERT_TRUE(pane.waitFor([&] { return pane.stopped(); }));
  kill(pane.pid(), SIGCONT);
  ASSERT_TRUE(pane.waitForLogLines(3));
  EXPECT_EQ(pane.log()[2], "resize 80 25");

  // SIGTSTP from outside suspends like Ctrl+Z.
  kill(pane.pid(), SIGTSTP);
  ASSERT_TRUE(pane.waitFor([&] { return pane.stopped(); }));
  ASSERT_TRUE(pane.waitFor([&] { return pane.format("#{alternate_on}") == "0"; }));
  kill(pane.pid(), SIGCONT);
  ASSERT_TRUE(pane.waitForLogLines(4));
  EXPECT_EQ(pane.log()[3], "resize 80 25");
  EXPECT_TRUE(pane.waitFor([&] { return pane.format("#{alternate_on}") == "1"; }));

  pane.tmux("resize-window -t probe -x 100 -y 30");
  ASSERT_TRUE(pane.waitForLogLines(5));
  EXPECT_EQ(pane.log()[4], "resize 100 30");
  EXPECT_TRUE(pane.waitFor([&] {
    return pane.capture(false).find("Probe 100x30") != std::string::npos &&
           pane.capture(false).find("last: resize 100 30") != std::string::npos;
  }));
  pane.keys("q");
  ASSERT_TRUE(pane.waitFor([&] { return !pane.status().empty(); }));
  EXPECT_EQ(pane.status(), "0") << pane.err();
  EXPECT_TRUE(
      pane.waitFor([&] { return pane.format("#{alternate_on} #{mouse_any_flag}") == "0 0"; }));
}

TEST_F(TmuxPtyOnce, ATermWithoutAnEntryRunsAsAnotherAndSaysSoAfterwards) {
  Pane pane("no-such-terminal");
  pane.startProbe();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.keys("Up");
  ASSERT_TRUE(pane.waitForLogLines(2));
  EXPECT_EQ(pane.log()[1], "key 4800");
  pane.keys("q");
  ASSERT_TRUE(pane.waitFor([&] { return !pane.status().empty(); }));
  EXPECT_EQ(pane.status(), "0") << pane.err();
  EXPECT_NE(pane.err().find("TERM=no-such-terminal has no terminfo entry"), std::string::npos)
      << pane.err();
  EXPECT_NE(pane.err().find("ran as xterm-256color"), std::string::npos) << pane.err();
  pane.expectGivenBack();
}

TEST_F(TmuxPtyOnce, WithoutAUsableTermNothingRunsAndTheMessageSaysWhatToSet) {
  // A user at a terminal never gets the headless screen, whose waits would all read Esc.
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    Pane pane(term, "2");
    pane.go();
    ASSERT_TRUE(pane.waitFor([&] { return !pane.status().empty(); }));
    EXPECT_EQ(pane.status(), "5") << pane.err();
    EXPECT_EQ(pane.log(), std::vector<std::string>{"unusable"});
    EXPECT_NE(pane.err().find("The terminal cannot be used"), std::string::npos) << pane.err();
    EXPECT_NE(pane.err().find("Set TERM"), std::string::npos) << pane.err();
    pane.expectGivenBack();
  }
}

TEST(OpenTerminal, WithoutATtyEveryWaitGetsEsc) {
  char pattern[] = "/tmp/tessary-notty-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string log = dir + "/log";
  const int rc = std::system(
      (std::string("TERM=xterm-256color " TERMINAL_PROBE " ") + log + " 2 </dev/null >/dev/null")
          .c_str());
  EXPECT_EQ(rc, 0);
  const std::vector<std::string> l = lines(readFile(log));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], "key 011B");
  EXPECT_EQ(l[2], "key 011B");
  EXPECT_EQ(l[3], "end");
  std::system(("rm -rf " + shellQuote(dir)).c_str());
}

}  // namespace
