// The real binary on databases made by the real compiler: in tmux (a real terminal
// emulator on a pseudo-terminal) for the screens, and without any terminal for batch runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "e2e_fixture.h"
#include "nodediff.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_files::readFile;
using test_files::writeFile;
using test_shell::run;
using test_shell::shellQuote;

const std::string kFiveRecord =
    "1\r2:280/5.0\r2\r280\r5\r0\rNode Five\rBerlin\rNina Five\r9600\r1\r49-30-5555\r5555\rCM\r";

TEST_F(EndToEnd, TypedAddressIsChosenAndDropped) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/5");
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()), kFiveRecord);
  expectTerminalGivenBack();
  EXPECT_FALSE(busyFileLeft());
}

TEST_F(EndToEnd, PartialAddressThroughTheLevels) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  send("Down Down Right");  // node 5 has no points
  ASSERT_TRUE(waitFor("No Points Found")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  send("Left");
  ASSERT_TRUE(waitFor(" Nets in zone 2 ")) << screen();
  send("Down Right");  // the bar came back on 2:280; 2:281 follows it
  ASSERT_TRUE(waitFor(" Nodes in net 2:281 ")) << screen();
  send("Down Tab");
  ASSERT_TRUE(waitFor("SysOp: Otto Smith")) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("SysOp: Otto Smith")) << screen();
  send("Up Enter");  // the host, 2:281/0
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()).substr(0, 13), "1\r2:281/0.0\r2");
}

TEST_F(EndToEnd, FoundByTextFlagsWindowAndChosenInTheDetails) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("=EXAMPLE.net");
  send("Enter");
  ASSERT_TRUE(waitFor(" Entries with \"EXAMPLE.net\" ")) << screen();
  EXPECT_NE(screen().find("2:281/3         f3.n281.example.net"), std::string::npos) << screen();
  send("Tab");
  ASSERT_TRUE(waitFor("SysOp: Ines Net")) << screen();
  EXPECT_NE(screen().find("F-Flags"), std::string::npos) << screen();
  send("f");
  ASSERT_TRUE(waitFor(" Flags of 2:281/3 ")) << screen();
  // No INA: the system name is the host.
  for (const char* row : {"binkp  f3.n281.example.net:24554", "telnet f3.n281.example.net:2323",
                          "TbX               online 1:30 to 23:00 UTC"}) {
    EXPECT_NE(screen().find(row), std::string::npos) << row << "\n" << screen();
  }
  send("Escape");
  ASSERT_TRUE(waitGone(" Flags of ")) << screen();
  send("F3");
  ASSERT_TRUE(waitFor(" Flags of 2:281/3 ")) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone(" Flags of ")) << screen();
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()).substr(0, 13), "1\r2:281/3.0\r2");
}

TEST_F(EndToEnd, TextSearchFromTheSwitch) {
  ASSERT_NO_FATAL_FAILURE(start("/CRITERION:=OTTO /DROP:drop.txt", "", false));
  ASSERT_TRUE(waitFor(" Entries with \"OTTO\" ")) << screen();
  EXPECT_NE(screen().find("2:281/2         Two BBS              Hamburg      Otto Smith"),
            std::string::npos)
      << screen();
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()).substr(0, 13), "1\r2:281/2.0\r2");
}

TEST_F(EndToEnd, ZoneAndNetNameTheNetAndAMissSaysSo) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/9");
  send("Enter");
  ASSERT_TRUE(waitFor("2:280/9 is not listed")) << screen();
  sendLiteral("2");
  ASSERT_TRUE(waitFor("Enter network address or user name search string.")) << screen();
  send("BSpace");
  sendLiteral("2:281");
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()).substr(0, 13), "1\r2:281/0.0\r2");

  // The switch takes the same texts.
  int code = -1;
  run(kOwnEnvironment + "cd " + shellQuote(dir_.string()) + " && FD=" + shellQuote(db().string()) +
          " " + shellQuote(kTessary) + " /CRITERION:2:280 /DROP:drop.txt </dev/null >/dev/null",
      &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(drop()).substr(0, 13), "1\r2:280/0.0\r2");
}

TEST_F(EndToEnd, NameSearchDetailsAndChoiceThere) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("smith");
  send("Enter");
  ASSERT_TRUE(waitFor(" Userlist Browser ")) << screen();
  EXPECT_NE(screen().find("2:280/100"), std::string::npos);
  send("Tab");
  ASSERT_TRUE(waitFor("SysOp: John Smith")) << screen();
  EXPECT_NE(screen().find("Hub 2:280/1"), std::string::npos) << screen();
  send("?");
  ASSERT_TRUE(waitFor("Technical Info")) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("Technical Info")) << screen();
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()).substr(0, 14), "1\r2:280/100.0\r");
}

TEST_F(EndToEnd, DoubleClickChooses) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  click(10, 5);  // list line 3, node 5
  click(10, 5);
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()), kFiveRecord);
}

TEST_F(EndToEnd, AltLettersChangeNothingWhileAPastedEscStaysAnEsc) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  // tmux sends Alt+key as Esc and the key in one write, as terminals do.
  sendLiteral("2:280/");
  send("M-x");
  sendLiteral("?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  EXPECT_EQ(screen().find("280/x"), std::string::npos) << screen();
  send("Down Down M-q");
  // Esc, an address and Enter in one write, as a paste or a link packing keys sends them:
  // the Esc leaves the list, the prompt takes the address and Enter chooses it.
  sendLiteral(
      "\x1b"
      "2:281/2\r");
  EXPECT_EQ(exitCode(), 0) << screen();
  EXPECT_EQ(readFile(drop()).substr(0, 12), "1\r2:281/2.0\r");
}

TEST_F(EndToEnd, TheWheelScrollsTheListAndNeverChooses) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  // An xterm wheel notch down over the list: four lines, so the bar goes from the first to
  // the fourth, node 100; a notch up and down again leaves it there.
  sendLiteral("\x1b[<65;10;5M");
  sendLiteral("\x1b[<64;10;5M\x1b[<65;10;5M");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readFile(dir_ / "exit.txt"), "");  // still running: nothing was chosen
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()).substr(0, 14), "1\r2:280/100.0\r");
}

TEST_F(EndToEnd, EscAtThePromptDropsNothingChosen) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
  EXPECT_EQ(readFile(drop()), std::string("0\r"));
  expectTerminalGivenBack();
  EXPECT_FALSE(busyFileLeft());
}

// SETUP.FD asks for a freeze check every second, so the tests' freezes stay short.
void checkFreezeEverySecond(const fs::path& setupFile) {
  std::string setup = readFile(setupFile);
  ASSERT_GT(setup.size(), compile::kSetupFreezeInterval);
  setup[compile::kSetupFreezeInterval] = 1;
  writeFile(setupFile, setup);
}

TEST_F(EndToEnd, TitleRowShowsTheFreeze) {
  // The compiler's SETUP.FD asks for a check every 5 seconds; 1 keeps the test short.
  ASSERT_NO_FATAL_FAILURE(checkFreezeEverySecond(db() / "SETUP.FD"));
  ASSERT_NO_FATAL_FAILURE(start());
  // A check comes once more than the interval has passed in whole seconds, every 2 seconds
  // here; the limit leaves 2 seconds to spare.
  writeFile(db() / "FDNC.NOW", "");
  EXPECT_TRUE(waitFor("Frozen due to semaphore", 4s)) << screen();
  fs::remove(db() / "FDNC.NOW");
  EXPECT_TRUE(waitFor("    Frontdoor Tessary; 1.00;", 4s)) << screen();
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
}

// The nodelist freezes while its node list is on the screen: the choice made there finds
// nothing, and the prompt asks again and says why. Once it has thawed, Esc looks the choice
// up once more and hands the node back.
TEST_F(EndToEnd, EscAfterAChoiceThatMetAFreezeHandsTheNodeBackOnceThawed) {
  ASSERT_NO_FATAL_FAILURE(checkFreezeEverySecond(db() / "SETUP.FD"));
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  send("Down Down");  // 2:280/5
  writeFile(db() / "FDNC.NOW", "");
  ASSERT_TRUE(waitFor("Frozen due to semaphore", 4s)) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("The nodelist is being rebuilt; try again in a moment")) << screen();
  EXPECT_TRUE(waitFor("Address :")) << screen();
  fs::remove(db() / "FDNC.NOW");
  ASSERT_TRUE(waitFor("    Frontdoor Tessary; 1.00;", 4s)) << screen();
  send("Escape");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()), kFiveRecord);
  expectTerminalGivenBack();
  EXPECT_FALSE(busyFileLeft());
}

class Signals : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(Signals, EndTheRunAsIfNothingWasChosen) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  EXPECT_TRUE(busyFileLeft());
  // The program is the child of the pane's shell.
  const std::string shell = run(tmux() + " display-message -p -t s '#{pane_pid}'");
  const std::string children =
      readFile("/proc/" + std::to_string(std::atoi(shell.c_str())) + "/task/" +
               std::to_string(std::atoi(shell.c_str())) + "/children");
  const pid_t program = static_cast<pid_t>(std::atoi(children.c_str()));
  ASSERT_GT(program, 0) << children;
  ASSERT_EQ(kill(program, GetParam()), 0);
  EXPECT_EQ(exitCode(), 1);
  EXPECT_EQ(readFile(drop()), std::string("0\r"));
  expectTerminalGivenBack();
  EXPECT_FALSE(busyFileLeft());
}

INSTANTIATE_TEST_SUITE_P(Quit, Signals, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(sigabbrev_np(signal.param));
                         });

// Batch lookups: no terminal at all, every key wait would get Esc.
TEST_F(EndToEnd, AnotherNetworksAddressIsDroppedWithoutItsDomain) {
  // fsxNet beside the main list: its nodes are chosen by domain, and the drop file is the
  // mailer's, which knows no domains.
  writeFile(dir_ / "FSXNET.001",
            ";A fsxNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 0\r\n"
            "Zone,21,fsxNet_HQ,New_Zealand,Zack_Zone,-Unpublished-,300,CM,IBN\r\n"
            "Host,1,fsxNet_Net_1,Auckland,Hana_Host,-Unpublished-,300,CM,IBN\r\n"
            ",101,Fsx_Board,Wellington,Fred_Fsx,-Unpublished-,300,CM,IBN:24555\r\n");
  int code = -1;
  std::string out =
      run(kCompiler + " --quiet --setup --home 2:280/100 -o " + shellQuote(db().string()) + " " +
              shellQuote((dir_ / "NODELIST.001").string()) + " " +
              shellQuote((dir_ / "FSXNET.001").string()) + " 2>&1",
          &code);
  ASSERT_EQ(code, 0) << out;
  const std::string env =
      kOwnEnvironment + "cd " + shellQuote(dir_.string()) + " && FD=" + shellQuote(db().string());
  for (const char* criterion : {"21:1/101@fsxnet", "1/101@fsxnet", "21:1/101"}) {
    SCOPED_TRACE(criterion);
    out = run(env + " " + kTessary + " /CRITERION:" + criterion + " /DROP:drop.txt </dev/null 2>&1",
              &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(readFile(drop()),
              "1\r21:1/101.0\r21\r1\r101\r0\rFsx Board\rWellington\rFred Fsx\r"
              "300\r0\r-Unpublished-\r\rCM,IBN:24555\r");
  }
  // Zone 21 is not FidoNet's: nothing chosen.
  out = run(env + " " + kTessary + " /CRITERION:21:1/101@fidonet /DROP:drop.txt </dev/null 2>&1",
            &code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(readFile(drop()), std::string("0\r"));
}

TEST_F(EndToEnd, BatchLookupFoundAndNotFound) {
  int code = -1;
  const std::string env =
      kOwnEnvironment + "cd " + shellQuote(dir_.string()) + " && FD=" + shellQuote(db().string());
  std::string out =
      run(env + " " + kTessary + " /CRITERION:2:280/5 /DROP:drop.txt </dev/null 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(readFile(drop()), kFiveRecord);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "terminal sequences in batch output";

  out = run(env + " " + kTessary + " /CRITERION:2:280/6 /DROP:drop.txt </dev/null 2>&1", &code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(readFile(drop()), std::string("0\r"));

  // A search that would open a list reads Esc and ends.
  out = run(env + " " + kTessary + " /CRITERION:2:280/? /DROP:drop.txt </dev/null 2>&1", &code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_EQ(readFile(drop()), std::string("0\r"));
  EXPECT_FALSE(busyFileLeft());

  // A drop file that cannot be written is no choice a caller could trust.
  out =
      run(env + " " + kTessary + " /CRITERION:2:280/5 /DROP:nodir/drop.txt </dev/null 2>&1", &code);
  EXPECT_EQ(code, 4) << out;
  EXPECT_NE(out.find("nodir/drop.txt"), std::string::npos) << out;

  // A rebuild that outlasts the wait is no "not listed": exit 6, and the drop file says
  // nothing was chosen. /WAIT:0 does not wait at all.
  writeFile(db() / "FDNC.NOW", "");
  const std::string banner =
      "\nFrontdoor Tessary 1.00 - nodelist browser\n(c) The Tessary developers, free software\n";
  const std::string rebuilding =
      "The nodelist is being rebuilt (FDNC.NOW in " + db().string() + "); try again later\n";
  for (const char* wait : {"/WAIT:0", "/WAIT=1"}) {
    SCOPED_TRACE(wait);
    writeFile(drop(), kFiveRecord);
    out = run(
        env + " " + kTessary + " /CRITERION:2:280/5 /DROP:drop.txt " + wait + " </dev/null 2>&1",
        &code);
    EXPECT_EQ(code, 6) << out;
    EXPECT_EQ(out.rfind(rebuilding, 0), 0u) << out;
    // As with screens: the banner after it.
    EXPECT_EQ(out.substr(rebuilding.size()), banner) << out;
    EXPECT_EQ(readFile(drop()), std::string("0\r"));
    EXPECT_FALSE(busyFileLeft());
  }
  // A drop file that cannot be written says so then too, with its own exit code.
  out = run(env + " " + kTessary + " /CRITERION:2:280/5 /DROP:nodir/drop.txt /WAIT:0 </dev/null",
            &code);
  EXPECT_EQ(code, 4) << out;
  EXPECT_EQ(out, banner) << out;
  out = run(env + " " + kTessary + " /CRITERION:2:280/5 /WAIT:soon </dev/null 2>&1", &code);
  EXPECT_EQ(code, 2) << out;
  EXPECT_NE(out.find("The /WAIT value is not a number of seconds from 0 to 65535: soon"),
            std::string::npos)
      << out;
}

// Exit 11 names the file behind it, as the host sees it, and for a DOS drive without a
// mapping the variable to set.
TEST_F(EndToEnd, UnusableDatabaseNamesTheFile) {
  const std::string command = kOwnEnvironment + "cd " + shellQuote(dir_.string()) +
                              " && FD=" + shellQuote(db().string()) + " env -u TESSARY_DRIVE_Q " +
                              shellQuote(kTessary) + " /CRITERION:5 </dev/null 2>&1";
  fs::rename(db() / "NODELIST.FDX", dir_ / "NODELIST.FDX");
  int code = -1;
  std::string out = run(command, &code);
  EXPECT_EQ(code, 11) << out;
  EXPECT_NE(out.find("Unable to access FrontDoor Nodelist: "), std::string::npos) << out;
  EXPECT_NE(out.find("\nCould not open " + (db() / "NODELIST.FDX").string() + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Tessary 1.00"), std::string::npos) << out;

  // Something else under the name says what it is, never waits for a FIFO's writer.
  struct Other {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
  } others[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "Not a regular file"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
  };
  for (const Other& other : others) {
    SCOPED_TRACE(other.what);
    other.make(db() / "NODELIST.FDX");
    out = run(command, &code);
    fs::remove(db() / "NODELIST.FDX");
    EXPECT_EQ(code, 11) << out;
    EXPECT_NE(out.find(std::string("Unable to access FrontDoor Nodelist: ") + other.reason + "\n"),
              std::string::npos)
        << out;
  }
  fs::rename(dir_ / "NODELIST.FDX", db() / "NODELIST.FDX");

  // The same database named through drive Q: in SETUP.FD.
  std::string setup = readFile(db() / "SETUP.FD");
  const std::string hostPath = db().string() + "/";
  const std::string dosPath = "Q:\\FD\\";
  int replaced = 0;
  for (size_t at = setup.find(hostPath); at != std::string::npos; at = setup.find(hostPath, at)) {
    setup.replace(at, hostPath.size(),
                  dosPath + std::string(hostPath.size() - dosPath.size(), '\0'));
    ++replaced;
  }
  ASSERT_GT(replaced, 0);
  writeFile(db() / "SETUP.FD", setup);
  out = run(command, &code);
  EXPECT_EQ(code, 11) << out;
  EXPECT_NE(out.find("Q:\\FD\\NODELIST.FDX"), std::string::npos) << out;
  EXPECT_NE(out.find("set TESSARY_DRIVE_Q"), std::string::npos) << out;
}

// A compile started in the background, its output in compile.txt and its exit code (as the
// shell reports it) in compile-exit.txt; its process number in compile.pid.
void startCompile(const fs::path& dir, const std::string& arguments) {
  run("(cd " + shellQuote(dir.string()) + " && " + kOwnEnvironment + shellQuote(kCompiler) + " " +
      arguments + " > compile.txt 2>&1 & echo $! > " + shellQuote((dir / "compile.pid").string()) +
      "; wait $!; echo $? > " + shellQuote((dir / "compile-exit.txt").string()) +
      ") >/dev/null 2>&1 &");
}

// The compile's exit code once it has ended, -1 when it did not end in time.
int compileExit(const fs::path& dir, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const std::string text = readFile(dir / "compile-exit.txt");
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    std::this_thread::sleep_for(50ms);
  }
  return -1;
}

// The background compile's process number once its FDNC.NOW is there (it is in its wait),
// 0 when that did not come in time.
pid_t compilerInItsWait(const fs::path& dir, const fs::path& db) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!fs::exists(db / "FDNC.NOW") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  if (!fs::exists(db / "FDNC.NOW")) return 0;
  return static_cast<pid_t>(std::atoi(readFile(dir / "compile.pid").c_str()));
}

const std::string kSevenLine = ",7,Seven_BBS,Hamburg,Sven_Seven,49-40-7777,9600,CM\r\n";

TEST_F(EndToEnd, ARebuildFreezesTheRunningBrowserWhichThenReadsTheNewList) {
  // Checks once a second keep the freeze short.
  ASSERT_NO_FATAL_FAILURE(checkFreezeEverySecond(db() / "SETUP.FD"));
  writeFile(dir_ / "NODELIST.002", std::string(kNodelist) + kSevenLine);
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  ASSERT_TRUE(busyFileLeft());

  startCompile(dir_, "--setup --home 2:280/100 --country 49 -o db NODELIST.002");
  EXPECT_TRUE(waitFor("Frozen due to semaphore", 5s)) << screen();
  EXPECT_EQ(compileExit(dir_), 0) << readFile(dir_ / "compile.txt");
  EXPECT_NE(readFile(dir_ / "compile.txt").find("Waiting 2 s for browsers to let go"),
            std::string::npos)
      << readFile(dir_ / "compile.txt");
  // The browser let go in time: no busy file outlasted the wait.
  EXPECT_EQ(readFile(dir_ / "compile.txt").find("still in"), std::string::npos)
      << readFile(dir_ / "compile.txt");
  EXPECT_FALSE(fs::exists(db() / "FDNC.NOW"));
  ASSERT_TRUE(waitFor("    Frontdoor Tessary; 1.00;", 5s)) << screen();

  // 2:281/7 is only in the new list.
  sendLiteral("2:281/7");
  send("Enter");
  EXPECT_EQ(exitCode(), 0) << screen();
  EXPECT_EQ(readFile(drop()).substr(0, 12), "1\r2:281/7.0\r");
}

// A SETUP.FD of the browser's own that looks at the semaphores every second, while the
// compile goes by the database's (every 5 seconds: a wait of 6); FD=<the folder> for a run.
std::string quickChecks(const fs::path& dir, const fs::path& db) {
  fs::create_directories(dir / "quick");
  fs::copy_file(db / "SETUP.FD", dir / "quick" / "SETUP.FD");
  checkFreezeEverySecond(dir / "quick" / "SETUP.FD");
  return "FD=" + shellQuote((dir / "quick").string());
}

TEST_F(EndToEnd, DuringARebuildALookupWaitsForTheNewListAndTheScreenSaysWhy) {
  writeFile(dir_ / "NODELIST.002", std::string(kNodelist) + kSevenLine);
  const std::string fd = quickChecks(dir_, db());

  // A script's lookup of a node that only the new list has, begun while the compile waits
  // for browsers to let go, answers from the new list.
  startCompile(dir_, "--quiet -o db NODELIST.002");
  ASSERT_GT(compilerInItsWait(dir_, db()), 0) << "no FDNC.NOW, or no process number";
  int code = -1;
  std::string out =
      run(kOwnEnvironment + "cd " + shellQuote(dir_.string()) + " && " + fd + " " +
              shellQuote(kTessary) + " /CRITERION:2:281/7 /DROP:drop.txt " + "</dev/null 2>&1",
          &code);
  EXPECT_EQ(compileExit(dir_), 0) << readFile(dir_ / "compile.txt");
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(readFile(drop()).substr(0, 12), "1\r2:281/7.0\r");

  // On screen a search during the next rebuild says why it finds nothing.
  fs::remove(dir_ / "compile-exit.txt");
  writeFile(dir_ / "NODELIST.003", kNodelist);
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt", fd));
  startCompile(dir_, "--quiet -o db NODELIST.003");
  ASSERT_GT(compilerInItsWait(dir_, db()), 0) << "no FDNC.NOW, or no process number";
  sendLiteral("2:281/7");
  send("Enter");
  EXPECT_TRUE(waitFor("The nodelist is being rebuilt; try again in a moment")) << screen();
  sendLiteral("2:281/?");
  EXPECT_TRUE(waitFor("Enter network address or user name search string.")) << screen();
  send("Enter");
  EXPECT_TRUE(waitFor("The nodelist is being rebuilt; try again in a moment")) << screen();
  EXPECT_EQ(screen().find("Found"), std::string::npos) << screen();
  EXPECT_EQ(compileExit(dir_), 0) << readFile(dir_ / "compile.txt");
  // After the thaw the same address is told to be gone, by the new list.
  sendLiteral("2:281/7");
  send("Enter");
  EXPECT_TRUE(waitFor("2:281/7 is not listed")) << screen();
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
  EXPECT_EQ(readFile(drop()), "0\r");
}

// The new week's list copied over the stored one without compiling: the index's offsets fall
// on other lines. Nothing of them is shown or dropped until a rebuild.
TEST_F(EndToEnd, AListCopiedOverItsIndexIsToldUntilTheRebuild) {
  std::string newer = kNodelist;
  const std::size_t five = newer.find(",5,Node_Five");
  ASSERT_NE(five, std::string::npos);
  newer.insert(five, ",4,Node_Four,Berlin,Vera_Four,49-30-4444,9600,CM\r\n");
  writeFile(db() / "NODELIST.001", newer);
  writeFile(dir_ / "NODELIST.002", newer);
  const std::string fd = quickChecks(dir_, db());
  const std::string changed = (db() / "NODELIST.001").string() +
                              " has changed since the index was built; run tessary-compile";

  writeFile(drop(), kFiveRecord);
  int code = -1;
  const std::string lookup = kOwnEnvironment + "cd " + shellQuote(dir_.string()) + " && " + fd +
                             " " + shellQuote(kTessary) + " /CRITERION:2:280/5 /DROP:drop.txt" +
                             " </dev/null 2>&1";
  std::string out = run(lookup, &code);
  EXPECT_EQ(code, 11) << out;
  EXPECT_EQ(out.rfind(changed + "\n", 0), 0u) << out;
  EXPECT_EQ(readFile(drop()), "0\r");
  // JSON for a script: the entry without another node's texts, and exit 11 with the reason.
  out = run(kOwnEnvironment + "cd " + shellQuote(dir_.string()) + " && " + fd + " " +
                shellQuote(kTessary) + " --json 2:280/5 2>err.txt </dev/null",
            &code);
  EXPECT_EQ(code, 11) << out;
  EXPECT_EQ(out.find("Node_Four"), std::string::npos) << out;
  EXPECT_EQ(out.find("Node Four"), std::string::npos) << out;
  EXPECT_EQ(readFile(dir_ / "err.txt"), changed + "\n");

  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt", fd));
  // The box wraps the message after "was".
  for (const char* search : {"2:280/5", "2:280/?"}) {
    SCOPED_TRACE(search);
    sendLiteral(search);
    send("Enter");
    ASSERT_TRUE(waitFor("db/NODELIST.001 has changed since the index was")) << screen();
    EXPECT_NE(screen().find("built; run tessary-compile"), std::string::npos) << screen();
    send("Enter");
    EXPECT_TRUE(waitFor(" Enter network address or user name search string.")) << screen();
    EXPECT_EQ(screen().find("not listed"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("Nodes in net"), std::string::npos) << screen();
  }

  // A real rebuild from the new list: the browser freezes, thaws and reads the right lines.
  startCompile(dir_, "--quiet --country 49 -o db NODELIST.002");
  EXPECT_EQ(compileExit(dir_), 0) << readFile(dir_ / "compile.txt");
  sendLiteral("2:280/4");
  send("Enter");
  EXPECT_EQ(exitCode(), 0) << screen();
  EXPECT_EQ(readFile(drop()).substr(0, 32), "1\r2:280/4.0\r2\r280\r4\r0\rNode Four\r");
  out = run(lookup, &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(readFile(drop()).substr(0, 32), "1\r2:280/5.0\r2\r280\r5\r0\rNode Five\r");
}

// A list left open while the weekly difference file is applied shows the new list once the
// rebuild is over: the changed line anew, the deleted one gone, the bar on the next entry.
TEST_F(EndToEnd, AListOnScreenThroughARebuildWithADiffShowsTheNewList) {
  const std::string oldBody = std::string(kNodelist).substr(std::string(kNodelist).find('\n') + 1);
  auto header = [](const char* date, const char* day, const std::string& body) {
    char crc[8];
    std::snprintf(crc, sizeof crc, "%05u", static_cast<unsigned>(compile::nodelistCrc(body)));
    return std::string(";A E2E Nodelist for ") + date + " -- Day number " + day + " : " + crc;
  };
  const std::string hubLine = ",1,Hub_One,Berlin,Hubert_Hub,49-30-1111,9600,CM\r\n";
  const std::string newHubLine = "Hub,1,Hub_Anew,Berlin,Hubert_Hub,49-30-1111,9600,CM\r\n";
  std::string newBody = oldBody;
  newBody.replace(newBody.find("Hub,1,Hub_One"), hubLine.size() + 3, newHubLine);
  const std::size_t five = newBody.find(",5,Node_Five");
  newBody.erase(five, newBody.find('\n', five) + 1 - five);
  const std::string oldHeader = header("Friday, August 14, 2026", "226", oldBody);
  const std::string newHeader = header("Friday, August 21, 2026", "233", newBody);
  writeFile(dir_ / "NODELIST.226", oldHeader + "\r\n" + oldBody);
  writeFile(dir_ / "NODEDIFF.233", oldHeader + "\r\nD1\r\nA1\r\n" + newHeader +
                                       "\r\nC2\r\nD1\r\nA1\r\n" + newHubLine + "D1\r\nC4\r\n");
  int code = -1;
  const std::string out = run("cd " + shellQuote(dir_.string()) + " && " + shellQuote(kCompiler) +
                                  " --quiet --no-wait -o db NODELIST.226 2>&1",
                              &code);
  ASSERT_EQ(code, 0) << out;
  const std::string fd = quickChecks(dir_, db());

  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt", fd));
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  send("Down Down");  // the bar on 2:280/5
  startCompile(dir_, "--quiet -o db --diff NODEDIFF.233 NODELIST.226");
  EXPECT_TRUE(waitFor("Frozen due to semaphore")) << screen();
  EXPECT_EQ(compileExit(dir_), 0) << readFile(dir_ / "compile.txt");
  ASSERT_TRUE(waitFor("Hub Anew")) << screen();
  EXPECT_EQ(screen().find("Node Five"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Home BBS"), std::string::npos) << screen();
  // The bar is on 2:280/100 now: its details, and Enter there chooses it.
  send("Tab");
  ASSERT_TRUE(waitFor(" 2:280/100 ")) << screen();
  EXPECT_NE(screen().find("John Smith"), std::string::npos) << screen();
  send("Enter");
  EXPECT_EQ(exitCode(), 0) << screen();
  EXPECT_EQ(readFile(drop()).substr(0, 14), "1\r2:280/100.0\r");
}

TEST_F(EndToEnd, AKilledRebuildLeavesTheOldDatabaseThawed) {
  writeFile(dir_ / "NODELIST.002", std::string(kNodelist) + kSevenLine);
  const std::string oldIndex = readFile(db() / "NODELIST.FDX");
  // SETUP.FD asks for checks every 5 seconds: plenty of time to stop the compile in its wait.
  startCompile(dir_, "--quiet -o db NODELIST.002");
  const pid_t compiler = compilerInItsWait(dir_, db());
  ASSERT_GT(compiler, 0) << "no FDNC.NOW, or no process number";
  ASSERT_EQ(kill(compiler, SIGTERM), 0);
  // Ended by the signal, as a shell sees it, and tidied up first.
  EXPECT_EQ(compileExit(dir_), 128 + SIGTERM) << readFile(dir_ / "compile.txt");
  EXPECT_NE(readFile(dir_ / "compile.txt").find("interrupted"), std::string::npos);
  EXPECT_FALSE(fs::exists(db() / "FDNC.NOW"));
  EXPECT_EQ(readFile(db() / "NODELIST.FDX"), oldIndex);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().rfind("db.", 0), std::string::npos) << entry.path();
  }
}

// kill -9 (or a crash) cannot be tidied up after: its FDNC.NOW stays. The browser sees that
// it names a compile of this machine that no longer runs and reads on; the next compile
// takes it over.
TEST_F(EndToEnd, AfterACompileKilledInItsWaitTheBrowserThawsAndTheNextOneTakesOver) {
  // Checks every two seconds, and a wait of two.
  ASSERT_NO_FATAL_FAILURE(checkFreezeEverySecond(db() / "SETUP.FD"));
  writeFile(dir_ / "NODELIST.002", std::string(kNodelist) + kSevenLine);
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt"));
  startCompile(dir_, "--quiet -o db NODELIST.002");
  const pid_t compiler = compilerInItsWait(dir_, db());
  ASSERT_GT(compiler, 0) << "no FDNC.NOW, or no process number";
  // Held in its wait: the browser's check and the end of the wait both come after about
  // two seconds, and a quick compile would be gone before the kill.
  ASSERT_EQ(kill(compiler, SIGSTOP), 0);
  EXPECT_TRUE(waitFor("Frozen due to semaphore", 5s)) << screen();
  ASSERT_EQ(kill(compiler, SIGKILL), 0);
  EXPECT_EQ(compileExit(dir_), 128 + SIGKILL);
  EXPECT_TRUE(fs::exists(db() / "FDNC.NOW"));
  EXPECT_TRUE(waitFor("    Frontdoor Tessary; 1.00;", 5s)) << screen();

  int code = -1;
  const std::string out = run("cd " + shellQuote(dir_.string()) + " && " + kOwnEnvironment +
                                  shellQuote(kCompiler) + " --quiet -o db NODELIST.002 2>&1",
                              &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("left by a compile that no longer runs"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(db() / "FDNC.NOW"));
  ASSERT_TRUE(waitFor("    Frontdoor Tessary; 1.00;", 5s)) << screen();
  sendLiteral("2:281/7");
  send("Enter");
  EXPECT_EQ(exitCode(), 0) << screen();
  EXPECT_EQ(readFile(drop()).substr(0, 12), "1\r2:281/7.0\r");
}

// A mailer under a DOS emulator: SETUP.FD names drive C:, and TESSARY_DRIVE_C is all the
// browser needs to find the database, its semaphores included.
TEST_F(EndToEnd, DosPathsInSetupFdNeedOnlyTheDriveVariable) {
  const fs::path drive = dir_ / "drive";
  fs::create_directories(drive / "fd" / "sem");
  int code = -1;
  std::string out =
      run(kCompiler + " --quiet --setup --home 2:280/100 --dos-path 'C:\\FD\\NODELIST'" +
              " --dos-semaphore 'C:\\FD\\SEM' -o " + shellQuote((drive / "fd/nodelist").string()) +
              " " + shellQuote((dir_ / "NODELIST.001").string()) + " 2>&1",
          &code);
  ASSERT_EQ(code, 0) << out;
  auto lookupTo = [&](const std::string& dropFile) {
    return kOwnEnvironment + "cd " + shellQuote(dir_.string()) +
           " && env -i PATH=\"$PATH\" TESSARY_DRIVE_C=" + shellQuote(drive.string()) +
           " 'FD=C:\\FD\\NODELIST' " + shellQuote(kTessary) + " /CRITERION:2:280/5 " +
           shellQuote("/DROP:" + dropFile) + " </dev/null 2>&1";
  };
  const std::string lookup = lookupTo("drop.txt");
  out = run(lookup, &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(readFile(drop()).substr(0, 12), "1\r2:280/5.0\r");
  // A drop file on the drive: its folder is found in any case, as every DOS path's is, and
  // the file gets the name as given.
  fs::create_directories(drive / "temp");
  out = run(lookupTo("C:\\TEMP\\OUT.TXT"), &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(readFile(drive / "temp" / "OUT.TXT").substr(0, 12), "1\r2:280/5.0\r");
  EXPECT_FALSE(fs::exists(drive / "TEMP"));
  // The freeze is looked for where SETUP.FD says.
  writeFile(drive / "fd" / "sem" / "FDNC.NOW", "");
  out = run(lookup + " /WAIT:0", &code);
  EXPECT_EQ(code, 6) << out;
  EXPECT_NE(out.find("(FDNC.NOW in " + (drive / "fd" / "sem").string() + ")"), std::string::npos)
      << out;
  EXPECT_EQ(readFile(drop()), std::string("0\r"));
}

TEST_F(EndToEnd, StartedDuringARebuildTheTitleSaysSoAtOnce) {
  writeFile(db() / "FDNC.NOW", "");
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(waitFor("Frozen due to semaphore", 1s)) << screen();
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
}

TEST_F(EndToEnd, ATermWithoutAnEntryStillGetsTheScreensAndIsToldAfterwards) {
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt", "TERM=no-such-terminal"));
  sendLiteral("2:280/5");
  send("Enter");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(readFile(drop()), kFiveRecord);
  EXPECT_TRUE(waitFor("ran as xterm-256color")) << screen();
  expectTerminalGivenBack();
}

TEST_F(EndToEnd, AnUnusableTerminalEndsWithFiveBeforeTheScreens) {
  for (const char* environment : {"TERM=dumb", "TERM=", "env -u TERM"}) {
    SCOPED_TRACE(environment);
    // An earlier run's node must not stay there for a script to dial.
    writeFile(drop(), kFiveRecord);
    ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt", environment, false));
    EXPECT_EQ(exitCode(), 5);
    EXPECT_TRUE(waitFor("The terminal cannot be used")) << screen();
    EXPECT_TRUE(waitFor("Set TERM")) << screen();
    EXPECT_EQ(readFile(drop()), "0\r");
    EXPECT_FALSE(busyFileLeft());
    fs::remove(dir_ / "exit.txt");

    // A lookup of one address needs no screen: it runs as without a terminal.
    fs::remove(drop());
    ASSERT_NO_FATAL_FAILURE(start("/CRITERION:2:280/5 /DROP:drop.txt", environment, false));
    EXPECT_EQ(exitCode(), 0) << screen();
    EXPECT_EQ(readFile(drop()), kFiveRecord);
    EXPECT_FALSE(screen().find("The terminal cannot be used") != std::string::npos) << screen();
    EXPECT_FALSE(busyFileLeft());
    fs::remove(dir_ / "exit.txt");
  }
}

// A criterion that lists (a level, a name) must show a screen: with none usable it ends
// with 5 like a run with the prompt, although one complete address would be looked up.
TEST_F(EndToEnd, AListingCriterionStillNeedsAUsableTerminal) {
  for (const char* criterion : {"2:280/?", "smith"}) {
    SCOPED_TRACE(criterion);
    writeFile(drop(), kFiveRecord);
    ASSERT_NO_FATAL_FAILURE(
        start(std::string("/CRITERION:") + criterion + " /DROP:drop.txt", "env -u TERM", false));
    EXPECT_EQ(exitCode(), 5);
    EXPECT_TRUE(waitFor("The terminal cannot be used")) << screen();
    EXPECT_EQ(readFile(drop()), "0\r");
    EXPECT_FALSE(busyFileLeft());
    fs::remove(dir_ / "exit.txt");
  }
}

}  // namespace
