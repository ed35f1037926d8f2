// Replacing a database that browsers may hold: FDNC.NOW where they look for it, for as long
// as they take to notice, and never left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "compile_fixture.h"
#include "platform/process.h"

namespace compile_test {
namespace {

const char* const kOld = "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n";
const char* const kNew =
    "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n,7,S,P,Sev,49-3,9600,\r\n";

constexpr std::size_t kSemaphoreAt = 9619;
constexpr std::size_t kIntervalAt = 11459;

class RebuildTest : public CompileTest {
 protected:
  void TearDown() override {
    unsetenv("TESSARY_DRIVE_C");
    unsetenv("FD");
    CompileTest::TearDown();
  }

  // The old database, with a SETUP.FD naming semaphore (empty: none) and the interval.
  void oldDatabase(bool withSetup, const std::string& semaphore = "", int interval = 5) {
    fs::remove_all(path("db"));
    std::vector<std::string> setup;
    if (withSetup) setup = {"--setup", "--home", "2:280/1"};
    compile(kOld, setup);
    if (withSetup) {
      std::string s = read(path("db/SETUP.FD"));
      s.replace(kSemaphoreAt, semaphore.size() + 1, semaphore + '\0');
      s[kIntervalAt] = static_cast<char>(interval);
      write("db/SETUP.FD", s);
    }
    oldIndex_ = read(path("db/NODELIST.FDX"));
  }

  // Rebuilds db from kNew; records how long it paused and what the folders held meanwhile.
  RunResult rebuild(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{write("NODELIST.123", kNew), "-o", path("db").string(),
                                  "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  bool semaphoreIn(const fs::path& folder) const {
    return fs::exists(folder / "FDNC.NOW") && !read(folder / "FDNC.NOW").empty();
  }

  std::string oldIndex_;
};

TEST_F(RebuildTest, TheOldDatabaseIsFrozenWhereBrowsersLookForAsLongAsTheyTake) {
  struct Case {
    const char* what;
    bool setup;
    std::string semaphore;  // as SETUP.FD names it
    int interval;
    std::vector<std::string> options;
    std::string expectedFolder;  // relative to the test folder
    int expectedMs;
  };
  fs::create_directories(path("sem"));
  fs::create_directories(path("drive/Sem"));
  setenv("TESSARY_DRIVE_C", path("drive").c_str(), 1);
  const std::vector<Case> cases{
      {"no SETUP.FD: the target, the interval we write", false, "", 0, {}, "db", 6000},
      {"SETUP.FD without a semaphore folder", true, "", 1, {}, "db", 2000},
      {"SETUP.FD's host folder", true, path("sem").string(), 3, {}, "sem", 4000},
      {"SETUP.FD's DOS folder, any case", true, "c:\\SEM", 0, {}, "drive/Sem", 1000},
      {"--semaphore wins", true, "c:\\SEM", 2, {"--semaphore", path("sem").string()}, "sem", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    oldDatabase(c.setup, c.semaphore, c.interval);
    int paused = 0;
    bool frozenThroughout = true;
    pause_ = [&](int ms) {
      paused += ms;
      frozenThroughout = frozenThroughout && semaphoreIn(path(c.expectedFolder)) &&
                         read(path("db/NODELIST.FDX")) == oldIndex_;
    };
    RunResult r = rebuild(c.options);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(paused, c.expectedMs);
    EXPECT_TRUE(frozenThroughout);
    EXPECT_NE(read(path("db/NODELIST.FDX")), oldIndex_);
    for (const char* folder : {"db", "sem", "drive/Sem"}) {
      EXPECT_FALSE(fs::exists(path(folder) / "FDNC.NOW")) << folder;
    }
  }

  // --no-wait still freezes for the swap; a first compile has nothing to freeze.
  int calls = 0;
  pause_ = [&](int) { ++calls; };
  oldDatabase(false);
  EXPECT_EQ(rebuild({"--no-wait"}).code, 0);
  fs::remove_all(path("db"));
  EXPECT_EQ(rebuild().code, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(path("db/FDNC.NOW")));
}

// The mailer's own layout: SETUP.FD in its system folder (FD names it), the nodelist in a
// folder of its own without one.
TEST_F(RebuildTest, WithoutASetupFdInTheTargetTheOneBrowsersFindIsAskedIfItNamesTheTarget) {
  constexpr std::size_t kNodelistPathAt = 9903;
  fs::create_directories(path("sem"));
  fs::create_directories(path("sys"));
  setenv("FD", path("sys").c_str(), 1);
  for (bool namesTarget : {true, false}) {
    SCOPED_TRACE(namesTarget ? "names the target" : "names another folder");
    oldDatabase(true, path("sem").string(), 2);
    std::string setup = read(path("db/SETUP.FD"));
    if (!namesTarget) {
      const std::string other = path("other").string() + "/";
      setup.replace(kNodelistPathAt, other.size() + 1, other + '\0');
    }
    write("sys/SETUP.FD", setup);
    fs::remove(path("db/SETUP.FD"));
    const fs::path expected = path(namesTarget ? "sem" : "db");
    int paused = 0;
    bool frozen = true;
    pause_ = [&](int ms) {
      paused += ms;
      frozen = frozen && semaphoreIn(expected);
    };
    RunResult r = rebuild();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(frozen);
    EXPECT_EQ(paused, namesTarget ? 3000 : 6000);
    EXPECT_FALSE(fs::exists(expected / "FDNC.NOW"));
    EXPECT_NE(read(path("db/NODELIST.FDX")), oldIndex_);
  }
}

TEST_F(RebuildTest, ProgressCountsTheWaitDownAndALateBrowserGetsASecondMore) {
  oldDatabase(true, "", 2);
  int paused = 0;
  pause_ = [&](int ms) { paused += ms; };
  RunResult r = run({write("NODELIST.123", kNew), "-o", path("db").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Waiting 3 s for browsers to let go of the database (FDNC.NOW in " +
                       path("db").string() + "/): 3 2 1 done\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(paused, 3000);

  // A busy file that stays: a browser that has not let go yet, or one that died.
  oldDatabase(true, "", 2);
  write("db/FDNODE0.BSY", "");
  paused = 0;
  r = rebuild();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(paused, 4000);
  EXPECT_NE(r.err.find("FDNODE0.BSY is still in " + path("db").string()), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("until it is started again"), std::string::npos) << r.err;
  // One that goes in that second ends the wait there.
  oldDatabase(true, "", 2);
  write("db/FDNODE0.BSY", "");
  paused = 0;
  pause_ = [&](int ms) {
    paused += ms;
    if (paused == 3200) fs::remove(path("db/FDNODE0.BSY"));
  };
  r = rebuild();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(paused, 3200);
  EXPECT_EQ(r.err, "");
}

TEST_F(RebuildTest, ASemaphoreOfSomeoneElseIsNeitherTakenNorRemoved) {
  for (const char* name : {"FDNC.NOW", "fdnc.now"}) {
    SCOPED_TRACE(name);
    oldDatabase(false);
    write(std::string("db/") + name, "the mailer's");
    RunResult r = rebuild();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("FDNC.NOW already exists in " + path("db").string()), std::string::npos)
        << r.err;
    EXPECT_EQ(read(path("db") / name), "the mailer's");
    EXPECT_EQ(read(path("db/NODELIST.FDX")), oldIndex_);
    fs::remove(path("db") / name);
  }
  // One of ours tells which compile made it: only a killed one's is taken over.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  auto ours = [](long pid, const std::string& host) {
    return "tessary-compile freezes the nodelist while it replaces the database; process " +
           std::to_string(pid) + " on " + host + "; 0123abcd\r\n";
  };
  struct Left {
    const char* what;
    std::string text;
    const char* message;  // nullptr: taken over
  };
  const std::string here = platform::hostName();
  const std::vector<Left> left{
      {"a killed compile here", ours(ended, here), nullptr},
      {"a compile still running", ours(getpid(), here), "still running (process "},
      {"a compile on another machine", ours(ended, here + "-not"), "already exists"},
  };
  for (const Left& l : left) {
    SCOPED_TRACE(l.what);
    oldDatabase(false);
    write("db/FDNC.NOW", l.text);
    bool frozen = true;
    pause_ = [&](int) { frozen = frozen && semaphoreIn(path("db")); };
    RunResult r = rebuild();
    if (l.message == nullptr) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_NE(
          r.err.find("was left by a compile that no longer runs (process " + std::to_string(ended)),
          std::string::npos)
          << r.err;
      EXPECT_TRUE(frozen);
      EXPECT_FALSE(fs::exists(path("db/FDNC.NOW")));
      EXPECT_NE(read(path("db/NODELIST.FDX")), oldIndex_);
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find(l.message), std::string::npos) << r.err;
      EXPECT_EQ(read(path("db/FDNC.NOW")), l.text);
      EXPECT_EQ(read(path("db/NODELIST.FDX")), oldIndex_);
    }
    fs::remove(path("db/FDNC.NOW"));
  }

  // Replaced while we waited: it is no longer ours to remove.
  oldDatabase(false);
  pause_ = [&](int) { write("db/FDNC.NOW", "the mailer's"); };
  RunResult r = rebuild();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("no longer the one this compile made"), std::string::npos) << r.err;
  EXPECT_EQ(read(path("db/FDNC.NOW")), "the mailer's");

  // Elsewhere than where browsers look, it is just a file of the folder and carries over.
  fs::remove(path("db/FDNC.NOW"));
  oldDatabase(false);
  write("db/FDNC.NOW", "by hand");
  fs::create_directories(path("sem"));
  pause_ = [](int) {};
  EXPECT_EQ(rebuild({"--semaphore", path("sem").string()}).code, 0);
  EXPECT_EQ(read(path("db/FDNC.NOW")), "by hand");
  EXPECT_FALSE(fs::exists(path("sem/FDNC.NOW")));
}

TEST_F(RebuildTest, AFailedOrInterruptedRebuildThawsTheOldDatabase) {
  struct Case {
    const char* what;
    std::function<void()> duringWait;
    int code;
    const char* message;
    bool stopsTheWait;
  };
  const std::vector<Case> cases{
      {"the target changed", [this] { write("db/letter.txt", "mine"); }, 1, "changed while", false},
      {"SIGINT", [] { std::raise(SIGINT); }, 128 + SIGINT, "interrupted", true},
      {"SIGTERM", [] { std::raise(SIGTERM); }, 128 + SIGTERM, "interrupted", true},
      // The reader of our output went away (| head).
      {"SIGPIPE", [] { std::raise(SIGPIPE); }, 128 + SIGPIPE, "interrupted", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    oldDatabase(false);
    int calls = 0;
    pause_ = [&](int) {
      if (calls++ == 3) c.duringWait();
    };
    RunResult r = rebuild();
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A signal stops the wait at once.
    if (c.stopsTheWait) {
      EXPECT_LE(calls, 5);
    }
    EXPECT_FALSE(fs::exists(path("db/FDNC.NOW")));
    EXPECT_EQ(read(path("db/NODELIST.FDX")), oldIndex_);
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_EQ(e.path().filename().string().find("db."), std::string::npos) << e.path();
    }
  }
  // Our handlers are gone again.
  for (int sig : {SIGINT, SIGPIPE}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
  }
}

// A sysop's -o may be a link to where the database really is (or lie below one).
TEST_F(RebuildTest, ALinkedTargetIsReplacedWhereItReallyIs) {
  oldDatabase(true, "", 1);
  fs::rename(path("db"), path("real"));
  fs::create_directory_symlink(path("real"), path("db"));
  int paused = 0;
  bool frozen = true;
  pause_ = [&](int ms) {
    paused += ms;
    frozen = frozen && semaphoreIn(path("real"));
  };
  RunResult r = rebuild();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(paused, 2000);
  EXPECT_TRUE(frozen);
  EXPECT_TRUE(fs::is_symlink(path("db")));
  EXPECT_TRUE(read(path("real/NODELIST.FDX")) != oldIndex_);
  EXPECT_TRUE(fs::exists(path("real/SETUP.FD")));
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "db" || name == "real" || name == "NODELIST.123") << name;
  }
  EXPECT_FALSE(fs::exists(path("real/FDNC.NOW")));
}

TEST_F(RebuildTest, ASemaphoreFolderThatCannotBeUsedStopsTheRebuild) {
  for (const char* semaphore : {"C:\\SEM", "/no/such/folder"}) {
    SCOPED_TRACE(semaphore);
    unsetenv("TESSARY_DRIVE_C");
    oldDatabase(true, semaphore);
    RunResult r = rebuild();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(
                  semaphore[0] == 'C'
                      ? "set TESSARY_DRIVE_C"
                      : "is not a folder, so browsers could not be told to let go of the database: "
                        "create it, or name the folder they look in with --semaphore DIR"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read(path("db/NODELIST.FDX")), oldIndex_);
  }
}

// A semaphore folder outside the folder that is swapped keeps the browsers' busy files out
// of the swap: nothing of theirs has to be carried over while they come and go.
TEST_F(RebuildTest, WithSetupTheSemaphoreFolderMayLieOutsideTheSwappedFolder) {
  fs::create_directories(path("sem"));
  const std::vector<std::string> options{"--setup", "--home", "2:280/1", "--semaphore",
                                         path("sem").string()};
  compile(kOld, options);
  EXPECT_EQ(std::string(read(path("db/SETUP.FD")).c_str() + kSemaphoreAt),
            path("sem").string() + "/");
  write("sem/FDNODE0.BSY", "");  // a browser of the old database
  bool frozenThere = false, frozenInTarget = false;
  pause_ = [&](int) {
    frozenThere = frozenThere || semaphoreIn(path("sem"));
    frozenInTarget = frozenInTarget || fs::exists(path("db/FDNC.NOW"));
  };
  // The next weekly rebuild needs no --semaphore: the target's SETUP.FD names the folder.
  RunResult r = rebuild({"--setup", "--home", "2:280/1", "--semaphore", path("sem").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(frozenThere);
  EXPECT_FALSE(frozenInTarget);
  EXPECT_FALSE(fs::exists(path("db/FDNODE0.BSY")));
  EXPECT_TRUE(fs::exists(path("sem/FDNODE0.BSY")));
  EXPECT_FALSE(fs::exists(path("sem/FDNC.NOW")));
  pause_ = {};
  r = rebuild({"--no-wait"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(std::string(read(path("db/SETUP.FD")).c_str() + kSemaphoreAt),
            path("sem").string() + "/");
}

TEST_F(RebuildTest, DosPathsGoIntoSetupFd) {
  compile(kOld, {"--setup", "--home", "2:280/1", "--dos-path", "C:\\FD\\NODELIST",
                 "--dos-semaphore", "C:\\FD\\SEM"});
  std::string s = read(path("db/SETUP.FD"));
  EXPECT_EQ(std::string(s.c_str() + 9406), "C:\\FD\\NODELIST");
  EXPECT_EQ(std::string(s.c_str() + 9903), "C:\\FD\\NODELIST");
  EXPECT_EQ(std::string(s.c_str() + kSemaphoreAt), "C:\\FD\\SEM");

  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  const std::string longPath = "C:\\" + std::string(60, 'D');
  const std::vector<Case> cases{
      {{"--dos-path", "C:\\FD"}, "needs --setup"},
      {{"--dos-semaphore", "C:\\FD"}, "needs --setup"},
      {{"--setup", "--home", "2:2/0", "--dos-path", longPath}, "shorter --dos-path"},
      {{"--setup", "--home", "2:2/0", "--dos-semaphore", longPath}, "shorter --dos-semaphore"},
      {{"--setup", "--home", "2:2/0", "--dos-path", "C:\\$[X]"}, "macro"},
      {{"--semaphore", ""}, "needs a folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{path("NODELIST.123").string(), "-o", path("new").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = run(args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("new")));
  }
}

}  // namespace
}  // namespace compile_test
