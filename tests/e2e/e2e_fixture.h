#pragma once
// The fixture of the end-to-end tests: a database made by the real compiler from a small
// list, and the real binary started in tmux on a private socket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../../tools/compile/setup_file.h"
#include "../support/file_text.h"
#include "../support/shell_command.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string kTessary = std::string(TESSARY_BINARY_DIR) + "/tessary";
inline const std::string kCompiler =
    std::string(TESSARY_BINARY_DIR) + "/tools/compile/tessary-compile";

inline constexpr const char* kNodelist =
    ";S End-to-end list\r\n"
    "Zone,2,Zone_Two_HQ,Europe,Zed_Zoner,49-1-0000,9600,CM\r\n"
    "Host,280,Net_280,Berlin,Hans_Host,49-30-0000,33600,CM,XA\r\n"
    "Hub,1,Hub_One,Berlin,Hubert_Hub,49-30-1111,9600,CM\r\n"
    ",5,Node_Five,Berlin,Nina_Five,49-30-5555,9600,CM\r\n"
    ",100,Home_BBS,Berlin,John_Smith,49-30-1000,33600,CM,XA,V32B\r\n"
    "Host,281,Net_281,Hamburg,Hanna_Host,49-40-0000,9600,CM\r\n"
    ",2,Two_BBS,Hamburg,Otto_Smith,49-40-2222,9600,CM\r\n"
    ",3,f3.n281.example.net,Hamburg,Ines_Net,-Unpublished-,300,ICM,IBN,ITN:2323,TbX\r\n";

inline constexpr const char* kPoints =
    "Boss,2:280/100\r\n,7,Point_Seven,Berlin,Petra_Point,-Unpublished-,9600,\r\n";

inline constexpr const char* kPhone = "DIAL  0  00\n  49-30-\nEND\nCOST  3  9\n  49-30-  1\nEND\n";

// A FrontDoor user's own FDOPT (NOMOUSE) or TASK must not change what the tests see.
inline const std::string kOwnEnvironment = "unset FDOPT TASK; ";

using test_files::readFile;
using test_files::writeFile;
using test_shell::run;
using test_shell::shellQuote;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTessary) || !fs::exists(kCompiler)) GTEST_SKIP() << "binaries not built";
    // Short: SETUP.FD holds paths of at most 71 characters.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("tsy-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writeFile(dir_ / "points.txt", kPoints);
    writeFile(dir_ / "phone.ctl", kPhone);
    ASSERT_NO_FATAL_FAILURE(compileList(kNodelist));
    socket_ = "tessary-e2e-" + std::to_string(getpid());
  }

  // Makes the database anew from the given list, the points and the phone table (no
  // browser runs yet: a rebuild would wait for one to let go).
  void compileList(const std::string& nodelist) {
    fs::remove_all(db());
    writeFile(dir_ / "NODELIST.001", nodelist);
    int code = -1;
    const std::string out =
        run(kCompiler + " --quiet --setup --home 2:280/100 --country 49 --layout 1 -o " +
                shellQuote((dir_ / "db").string()) + " --points " +
                shellQuote((dir_ / "points.txt").string()) + " --phone " +
                shellQuote((dir_ / "phone.ctl").string()) + " " +
                shellQuote((dir_ / "NODELIST.001").string()) + " 2>&1",
            &code);
    ASSERT_EQ(code, 0) << out;
  }

  void TearDown() override {
    if (started_) run(tmux() + " kill-server 2>/dev/null");
    // A program that is still ending may remove its busy file under our feet.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string tmux() const { return "tmux -L " + shellQuote(socket_); }
  fs::path db() const { return dir_ / "db"; }
  fs::path drop() const { return dir_ / "drop.txt"; }

  // Starts the program in a tmux pane (80 x 25 unless setSize said otherwise) after a line of
  // our own, so the test can see what the terminal showed before and after.
  // environment: assignments put before the command (TERM=...); waitForPrompt false for a
  // run that is expected to end before it shows anything.
  void start(const std::string& arguments = "", const std::string& environment = "",
             bool waitForPrompt = true) {
    const std::string script = "printf 'BEFORE-MARKER\\n'; " + kOwnEnvironment + "cd " +
                               shellQuote(dir_.string()) + " && FD=" + shellQuote(db().string()) +
                               " " + environment + " " + shellQuote(kTessary) + " " + arguments +
                               "; echo EXIT=$? > exit.txt; sleep 600";
    int code = -1;
    // A server left by a killed run of a test with the same process number would refuse
    // the session.
    run(tmux() + " kill-server 2>/dev/null");
    // A server still shutting down from the kill (or an earlier start of this test) makes
    // the new one exit at once ("server exited unexpectedly"): try again shortly after.
    for (int attempt = 0; attempt < 20; ++attempt) {
      run(tmux() + " -f /dev/null new-session -d -s s -x " + std::to_string(columns_) + " -y " +
              std::to_string(rows_) + " " + shellQuote(script),
          &code);
      if (code == 0) break;
      run("sleep 0.1");
    }
    ASSERT_EQ(code, 0);
    started_ = true;
    // The server lives no longer than this test process: a test killed by a timeout leaves
    // no server, program or busy file behind. Started from outside the pane, so the program
    // stays the pane shell's only child.
    run("(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 0.2; done; " +
        tmux() + " kill-server) >/dev/null 2>&1 &");
    if (waitForPrompt) {
      ASSERT_TRUE(waitFor("Address :")) << screen();
    }
  }

  std::string screen() const { return run(tmux() + " capture-pane -p -t s"); }
  // The screen with its colours and attributes as escape sequences: two captures that
  // differ in one cell differ as texts.
  std::string cells() const { return run(tmux() + " capture-pane -p -e -N -t s"); }
  // The pane's size before start.
  void setSize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }
  // The terminal changes size under the running program, as when the user drags the window.
  void resize(int columns, int rows) {
    setSize(columns, rows);
    run(tmux() + " resize-window -t s -x " + std::to_string(columns) + " -y " +
        std::to_string(rows));
  }
  void send(const std::string& keys) { run(tmux() + " send-keys -t s " + keys); }
  void sendLiteral(const std::string& text) {
    run(tmux() + " send-keys -t s -l " + shellQuote(text));
  }
  // An xterm press and release of the left button at a 1-based cell.
  void click(int col, int row) {
    const std::string at = std::to_string(col) + ";" + std::to_string(row);
    sendLiteral("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  }

  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 5s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  // The exit code once the program has ended, -1 when it did not end in time.
  int exitCode() const {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      const std::string text = readFile(dir_ / "exit.txt");
      if (text.rfind("EXIT=", 0) == 0) return std::atoi(text.c_str() + 5);
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  // FDNODE<n>.BSY; FDNODE.FDA is the node database, not a busy file.
  bool busyFileLeft() const {
    for (const auto& entry : fs::directory_iterator(db())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("FDNODE", 0) == 0 && name != "FDNODE.FDA") return true;
    }
    return false;
  }

  // Waits until the text is gone from the screen.
  bool waitGone(const std::string& text, std::chrono::milliseconds limit = 5s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (screen().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  void expectTerminalGivenBack() const {
    const std::string s = screen();
    EXPECT_EQ(s.rfind("BEFORE-MARKER\n", 0), 0u) << s;
    EXPECT_EQ(s.find("Esc to Exit"), std::string::npos) << s;
    EXPECT_NE(s.find("Tessary 1.00"), std::string::npos) << s;  // the banner, once
    EXPECT_EQ(s.find("Tessary 1.00"), s.rfind("Tessary 1.00")) << s;
  }

  fs::path dir_;
  std::string socket_;
  int columns_ = 80;
  int rows_ = 25;
  bool started_ = false;
};

}  // namespace e2e
