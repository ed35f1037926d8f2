// Runs the built program the way a batch file would: exit codes and messages of start-up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/file_text.h"
#include "../support/shell_command.h"
#include "../support/test_folder.h"
#include "setup_image.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

using test_shell::shellQuote;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_files::freshTestFolder("tessary-program");
    fs::create_directories(dir / "fd");
    fs::create_directories(dir / "cwd");
    home = dir / "home";
  }
  void TearDown() override {
    fs::remove_all(dir);
    if (!home.empty()) fs::remove_all(home);
  }

  // fd: the FD value, or nullptr to leave it unset (SETUP.FD then comes from the cwd folder).
  // HOME is the test's own, so the data folder of the user running the tests is never seen.
  Outcome run(const std::vector<std::string>& args, const char* fd = "",
              const std::string& program = TESSARY_BINARY_DIR "/tessary") {
    std::string command =
        "cd " + shellQuote((dir / "cwd").string()) +
        " && env -u FD -u FDOPT -u TASK -u XDG_DATA_HOME " +
        (home.empty() ? std::string("-u HOME") : "HOME=" + shellQuote(home.string()));
    if (fd != nullptr) command += " FD=" + shellQuote(*fd ? fd : (dir / "fd").string());
    command += " " + shellQuote(program);
    for (const std::string& a : args) command += " " + shellQuote(a);
    command += " </dev/null >" + shellQuote((dir / "out").string()) + " 2>" +
               shellQuote((dir / "err").string());
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, test_files::readFile(dir / "out"), test_files::readFile(dir / "err")};
  }

  void writeSetup(const setup_image::Values& values = {}, const char* name = "SETUP.FD") {
    setup_image::write(dir / "fd" / name, values);
  }

  fs::path dir;
  fs::path home;  // HOME of the runs (empty: unset); nothing there unless a test puts it there
};

TEST_F(ProgramTest, HelpAndSwitchErrorsExitTwo) {
  writeSetup();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"/?"}, "\nPlease consult documentation for more detail\n"},
      {{"-h"}, "\nPlease consult documentation for more detail\n"},
      {{"/bogus"}, "\nCould not understand command line parameter :/BOGUS\n"},
      {{"/DROP:"}, "\nNo Drop File specified, but /DROP used\n"},
      {{"/CRITERION:"}, "\nNo Criterion specified, but /CRITERION used\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, 2) << c.args[0] << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("\nCommand line parameters\n\n  /DROP:<file>"), std::string::npos)
        << c.args[0];
    const std::string tail(c.message);
    ASSERT_GE(r.out.size(), tail.size()) << c.args[0];
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.args[0];
  }
}

TEST_F(ProgramTest, HelpAndVersionNeedNoSetup) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;  // how the standard output ends
  };
  const Case cases[] = {
      {{"-h"}, 2, "\nPlease consult documentation for more detail\n"},
      {{"/?"}, 2, "\nPlease consult documentation for more detail\n"},
      {{"/H"}, 2, "\nPlease consult documentation for more detail\n"},
      {{"--help"}, 2, "\nPlease consult documentation for more detail\n"},
      {{"/NOMOUSE", "--HELP"}, 2, "\nPlease consult documentation for more detail\n"},
      {{"--version"}, 0, "MIT licence; there is NO WARRANTY.\n"},
      // Everything else is read after SETUP.FD, so a switch not understood still waits for it.
      {{"/?", "/bogus"}, 10, "tessary-compile NODELIST --home Z:N/F\n"},
      {{"--version=2"}, 10, "tessary-compile NODELIST --home Z:N/F\n"},
      {{"/NOMOUSE"}, 10, "tessary-compile NODELIST --home Z:N/F\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args, nullptr);
    EXPECT_EQ(r.code, c.code) << c.args[0] << "\n" << r.out << r.err;
    const std::string tail(c.out);
    ASSERT_GE(r.out.size(), tail.size()) << c.args[0] << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.args[0];
  }
  EXPECT_EQ(run({"--version"}, nullptr).out,
            "Tessary 1.00\n"
            "Copyright (c) 2026-2027 The Tessary developers\n"
            "Free software under the MIT licence; there is NO WARRANTY.\n");
}

TEST_F(ProgramTest, SetupFailuresExitTenAndTwelve) {
  const std::string fdFile = (dir / "fd" / "SETUP.FD").string();
  Outcome r = run({});
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err,
            "Unable to open SETUP.FD: No such file or directory\nTried " + fdFile + " (from FD)\n");
  EXPECT_NE(r.out.find("Ensure you have defined your FD environment variable"), std::string::npos);

  setup_image::Values values;
  values.size = 1000;
  writeSetup(values);
  r = run({});
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.out,
            "\nUnable to load SETUP.FD\nThe file has 1000 bytes; FrontDoor's SETUP.FD has at least "
            "14699\nCould not use " +
                fdFile + "\n");

  values.size = 14699;
  values.stamp = 0x94053100 - 1;
  writeSetup(values);
  r = run({"/bogus"});  // configuration is read before the switches
  EXPECT_EQ(r.code, 12);
  EXPECT_EQ(r.out,
            "\nThis version only runs on FrontDoor 2.30 or equivalent or above\nCould not use " +
                fdFile + "\n");
}

// Without FD: the current directory, then the data folder that tessary-compile writes
// without -o. Those two commands are the whole start for a user without the mailer.
TEST_F(ProgramTest, WithoutFdTheDataFolderAfterTheCurrentDirectory) {
  // SETUP.FD leaves 58 characters for the folder: a home folder of a usual length.
  home = fs::temp_directory_path() / ("tsy-p" + std::to_string(::getpid()));
  fs::remove_all(home);
  const fs::path data = home / ".local/share/tessary";
  const std::string cwdFile = (dir / "cwd" / "SETUP.FD").string();
  Outcome r = run({}, nullptr);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, "Unable to open SETUP.FD: No such file or directory\nTried " + cwdFile +
                       " (the current directory) and " + (data / "SETUP.FD").string() +
                       " (Tessary's data folder)\n");
  EXPECT_NE(r.out.find("make one with: tessary-compile NODELIST --home Z:N/F"), std::string::npos)
      << r.out;

  r = run({TESSARY_SOURCE_DIR "/data/sample/NODELIST.350", "--home", "2:2410/100", "--quiet"},
          nullptr, TESSARY_BINARY_DIR "/tools/compile/tessary-compile");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string drop = (home / "drop.txt").string();  // at most 71 characters
  r = run({"/CRITERION:1:100/3", "/DROP:" + drop}, nullptr);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(test_files::readFile(drop).substr(0, 14), "1\r1:100/3.0\r1\r");

  // One in the current directory wins, also when it cannot be used: it is not passed over.
  setup_image::Values old;
  old.stamp = 0x94053100 - 1;
  setup_image::write(dir / "cwd" / "SETUP.FD", old);
  r = run({}, nullptr);
  EXPECT_EQ(r.code, 12);
  EXPECT_NE(r.out.find("Could not use " + cwdFile), std::string::npos) << r.out;
  fs::remove(dir / "cwd" / "SETUP.FD");
  fs::create_directory(dir / "cwd" / "SETUP.FD");
  r = run({}, nullptr);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, "Unable to open SETUP.FD: Is a directory\nTried " + cwdFile +
                       " (the current directory)\n");

  // Without HOME there is no data folder: the message says so instead of leaving it out.
  fs::remove(dir / "cwd" / "SETUP.FD");
  fs::remove_all(home);
  home.clear();
  r = run({}, nullptr);
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, "Unable to open SETUP.FD: No such file or directory\nTried " + cwdFile +
                       " (the current directory)\nTessary's data folder is not known: set HOME, "
                       "or XDG_DATA_HOME to an absolute path\n");
}

// A script that reads only the drop file must not dial an earlier run's node after a run
// that chose nothing, however that run ended.
TEST_F(ProgramTest, EveryRunWithoutAChoiceSaysSoInTheDropFile) {
  // SETUP.FD and FD hold paths of at most 62 and 71 characters: a folder of a usual length.
  const fs::path fd = fs::temp_directory_path() / ("tsy-d" + std::to_string(::getpid()));
  fs::remove_all(fd);
  fs::create_directories(fd / "empty");
  const std::string drop = (fd / "drop.txt").string();
  const std::string earlier = "1\r2:280/5.0\r2\r280\r5\r0\r";
  setup_image::Values tooOld;
  tooOld.stamp = 0x94053100 - 1;
  setup_image::Values noDatabase;
  noDatabase.nodelistPath = (fd / "empty").string() + "/";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<setup_image::Values> setup;  // none: no SETUP.FD at all
    int code;
  };
  const Case cases[] = {
      {"no SETUP.FD", {"/CRITERION:2:280/5", "/DROP:" + drop}, std::nullopt, 10},
      {"SETUP.FD too old", {"/DROP:" + drop, "/CRITERION:2:280/5"}, tooOld, 12},
      {"a switch not understood", {"-drop=" + drop, "/bogus"}, setup_image::Values{}, 2},
      {"help asked for", {"/DROP:" + drop, "/?"}, std::nullopt, 2},
      {"no database", {"/CRITERION:2:280/5", "/DROP:" + drop}, noDatabase, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(fd / "SETUP.FD");
    if (c.setup) setup_image::write(fd / "SETUP.FD", *c.setup);
    std::ofstream(drop, std::ios::binary) << earlier;
    const Outcome r = run(c.args, fd.c_str());
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_EQ(test_files::readFile(drop), "0\r");
  }

  // A drop file that cannot be written is told, and the run's own failure stays its exit code.
  const std::string nowhere = (fd / "nodir" / "d").string();
  const Outcome r = run({"/CRITERION:2:280/5", "/DROP:" + nowhere}, fd.c_str());
  EXPECT_EQ(r.code, 11) << r.out << r.err;
  EXPECT_NE(r.err.find("Unable to write drop file " + nowhere + ": "), std::string::npos) << r.err;
  fs::remove_all(fd);
}

// A script's view: JSON Lines and nothing else on stdout, exit codes that say whether
// anything was found, and the long forms of the switches.
TEST_F(ProgramTest, JsonLinesForScripts) {
  const std::string db = (dir / "db").string();
  const std::string list = TESSARY_SOURCE_DIR "/data/sample/NODELIST.350";
  Outcome r = run({list, "--home", "1:100/1", "-o", db, "--setup", "--quiet"}, "",
                  TESSARY_BINARY_DIR "/tools/compile/tessary-compile");
  ASSERT_EQ(r.code, 0) << r.err;
  auto lines = [](const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
  };
  struct Case {
    std::vector<std::string> args;
    int code;
    std::size_t lines;
    const char* firstLineStart;
  };
  const Case cases[] = {
      {{"--json", "1:100/3"}, 0, 1, "{\"address\":\"1:100/3\",\"zone\":1,\"net\":100,"},
      {{"1:100/3", "--json"}, 0, 1, "{\"address\":\"1:100/3\""},
      {{"--json", "--criterion=1:100/3"}, 0, 1, "{\"address\":\"1:100/3\""},
      {{"--json", "3"}, 0, 1, "{\"address\":\"1:100/3\""},
      {{"--json", "1:100/9999"}, 1, 0, ""},
      {{"--json", "?:"}, 0, 0, "{\"address\":\"1:1/0\""},
      {{"--JSON", "1:100/?"}, 0, 0, "{\"address\":\"1:100/0\""},
      // A script writes UTF-8, as the JSON it got; the list's own CP437 bytes work too.
      {{"--json", "=Kl\xC3\xB6verstadt"}, 0, 1, "{\"address\":\"2:2/0\""},
      {{"--json", "=Kl\x94verstadt"}, 0, 1, "{\"address\":\"2:2/0\""},
      {{"--json", "Arnstr\xC3\xB6m"}, 0, 1, "{\"address\":\"1:100/0\""},
      {{"--json", "=Kl\xE2\x82\xACverstadt"}, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    r = run(c.args, db.c_str());
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = lines(r.out);
    if (c.lines > 0) {
      EXPECT_EQ(got.size(), c.lines) << r.out;
    }
    if (*c.firstLineStart != '\0') {
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got[0].rfind(c.firstLineStart, 0), 0u) << got[0];
    } else {
      EXPECT_EQ(r.out, "");
    }
    for (const std::string& line : got) {
      EXPECT_TRUE(line.front() == '{' && line.back() == '}') << line;
    }
  }

  // A nodelist being rebuilt is no empty one: exit 6, told on stderr, nothing on stdout.
  std::ofstream(dir / "db" / "FDNC.NOW") << "rebuilding\r\n";
  r = run({"--json", "1:100/3", "--wait=1"}, db.c_str());
  EXPECT_EQ(r.code, 6) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The nodelist is being rebuilt (FDNC.NOW in "), std::string::npos) << r.err;
  fs::remove(dir / "db" / "FDNC.NOW");

  // Long forms stand for the old switches; a bare /DROP is refused, not ignored.
  const std::string drop = (dir / "d.txt").string();
  r = run({"--criterion=1:100/3", "--drop=" + drop, "--no-mouse"}, db.c_str());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(test_files::readFile(drop).substr(0, 12), "1\r1:100/3.0\r");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/DROP", "/CRITERION:1:100/3"},
        std::vector<std::string>{"--drop", "/CRITERION:1:100/3"},
        std::vector<std::string>{"--no-mouse=1"}, std::vector<std::string>{"--json", "a", "b"},
        // The answer is on stdout: a drop file beside it would say nothing was chosen.
        std::vector<std::string>{"--json", "1:100/3", "--drop=" + drop},
        std::vector<std::string>{"--test", "1:100/3", "/DROP:" + drop},
        // A value after a blank would be read as the text to look for: node 30.
        std::vector<std::string>{"--json", "--wait", "30"},
        std::vector<std::string>{"/WAIT", "/CRITERION:1:100/3"},
        std::vector<std::string>{"--criterion", "1:100/3"}}) {
    r = run(args, db.c_str());
    EXPECT_EQ(r.code, 2) << args[0] << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("\nCommand line parameters\n"), std::string::npos) << args[0];
  }
  r = run({"--help"}, nullptr);
  EXPECT_EQ(r.code, 2);
  for (const char* form : {"--drop=<file>", "--criterion=<text>", "--no-mouse", "--json"}) {
    EXPECT_NE(r.out.find(form), std::string::npos) << form << "\n" << r.out;
  }
  r = run({"/?"}, nullptr);
  EXPECT_EQ(r.out.find("--drop"), std::string::npos) << "/? keeps its text:\n" << r.out;
}

// Busy files the runs left in folder: each one makes a compile wait for a browser gone.
std::vector<std::string> busyFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("FDNODE", 0) == 0 && name.ends_with(".BSY")) names.push_back(name);
  }
  return names;
}

// Starts the program with stdout on the write end of a pipe and SIGPIPE as a shell leaves
// it; readEnd: the read end for the caller, or -1 to close it before the program starts.
pid_t startOnPipe(const std::vector<std::string>& args, const std::string& fd, int* readEnd) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  if (readEnd == nullptr) ::close(ends[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(ends[1], STDOUT_FILENO);
    if (readEnd != nullptr) ::close(ends[0]);
    ::close(ends[1]);
    ::setenv("FD", fd.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(TESSARY_BINARY_DIR "/tessary")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  if (readEnd != nullptr) *readEnd = ends[0];
  return pid;
}

// The status of pid once it ends within seconds; it is killed when it does not.
std::optional<int> statusWithin(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 50; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// --json whose output cannot go where it should: a reader gone (| head), a full disk, a
// reader that stops reading while the run is told to end. Never a success, never a hang,
// never a busy file left behind.
TEST_F(ProgramTest, JsonOutputLost) {
  const fs::path db = dir / "db";
  const std::string list = TESSARY_SOURCE_DIR "/data/sample/NODELIST.350";
  Outcome r = run({list, "--home", "1:100/1", "-o", db.string(), "--setup", "--quiet"}, "",
                  TESSARY_BINARY_DIR "/tools/compile/tessary-compile");
  ASSERT_EQ(r.code, 0) << r.err;

  // The reader went away: the run ends as any filter does then.
  pid_t pid = startOnPipe({"--json", "="}, db.string(), nullptr);
  ASSERT_GT(pid, 0);
  std::optional<int> status = statusWithin(pid, 20);
  ASSERT_TRUE(status.has_value()) << "hangs on a closed pipe";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << *status;
  EXPECT_EQ(busyFiles(db), std::vector<std::string>{});

  // Nowhere to write: told, with the exit code of an output that could not be written.
  const std::string command =
      "env FD=" + shellQuote(db.string()) + " " + shellQuote(TESSARY_BINARY_DIR "/tessary") +
      " --json = </dev/null >/dev/full 2>" + shellQuote((dir / "err").string());
  const int full = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 4) << full;
  EXPECT_EQ(test_files::readFile(dir / "err"),
            "Could not write the output: No space left on device\n");
  EXPECT_EQ(busyFiles(db), std::vector<std::string>{});

  // A reader that stops reading: SIGTERM still ends the run at once, nothing chosen.
  int readEnd = -1;
  pid = startOnPipe({"--json", "="}, db.string(), &readEnd);
  ASSERT_GT(pid, 0);
  char first[1];
  ASSERT_EQ(::read(readEnd, first, 1), 1);  // the run is under way, its busy file made
  EXPECT_EQ(busyFiles(db).size(), 1u);
  ::kill(pid, SIGTERM);
  status = statusWithin(pid, 10);
  ::close(readEnd);
  ASSERT_TRUE(status.has_value()) << "SIGTERM did not end a run blocked on its output";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_EQ(busyFiles(db), std::vector<std::string>{});
}

TEST_F(ProgramTest, SetupFdInTheCurrentDirectoryInAnyCase) {
  setup_image::write(dir / "cwd" / "Setup.Fd", {});
  const Outcome r = run({"-H"}, nullptr);
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_EQ(r.err, "");
}

// A node test's address may carry its domain, as at the prompt: the domain picks the zone
// of an address without one, and one that does not hold the address's zone answers "is
// not listed" with the reason, before anything is tried over the Internet. None of these
// nodes lists a way in, so nothing is.
TEST_F(ProgramTest, NodeTestHonoursTheDomain) {
  const fs::path fido = dir / "NODELIST.003";
  const fs::path fsx = dir / "FSXNET.003";
  std::ofstream(fido) << ";A FidoNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 0\r\n"
                         "Zone,2,Zone_Two,Europe,Zed,49-1-0000,9600,CM\r\n"
                         "Host,280,Net_280,Berlin,Hans,49-30-0000,9600,CM\r\n"
                         ",5,Fido_Five,Berlin,Fred,49-30-1000,9600,CM\r\n";
  std::ofstream(fsx) << ";A fsxNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 0\r\n"
                        "Zone,21,fsxNet_HQ,New_Zealand,Zack,-Unpublished-,300,CM\r\n"
                        "Host,1,fsxNet_Net_1,Auckland,Hana,-Unpublished-,300,CM\r\n"
                        ",102,Fsx_Quiet,Wellington,Quin,-Unpublished-,300,CM\r\n";
  const std::string db = (dir / "db").string();
  Outcome r =
      run({fido.string(), fsx.string(), "--home", "2:280/5", "-o", db, "--setup", "--quiet"}, "",
          TESSARY_BINARY_DIR "/tools/compile/tessary-compile");
  ASSERT_EQ(r.code, 0) << r.err;
  struct Case {
    const char* address;
    const char* said;
  } cases[] = {
      {"2:280/5@fidonet", "No Internet way in is listed for 2:280/5\n"},
      {"1/102@fsxnet", "No Internet way in is listed for 21:1/102\n"},
      {"1/102@FSXNET", "No Internet way in is listed for 21:1/102\n"},
      {"2:280/5@fsxnet", "2:280/5@fsxnet is not listed: zone 2 is FidoNet, not fsxNet\n"},
      {"21:1/102@fidonet", "21:1/102@fidonet is not listed: zone 21 is fsxNet, not FidoNet\n"},
  };
  for (const Case& c : cases) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.address) + (json ? " --json" : ""));
      std::vector<std::string> args{"--test", c.address};
      if (json) args.insert(args.begin(), "--json");
      r = run(args, db.c_str());
      EXPECT_EQ(r.code, 1);
      // JSON Lines hold rows only: the words go to stderr then.
      EXPECT_EQ(json ? r.err : r.out, c.said);
      EXPECT_EQ(json ? r.out : r.err, "");
    }
  }
}

}  // namespace
