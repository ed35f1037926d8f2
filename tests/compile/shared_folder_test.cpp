// Compiling into a folder other users can write, on a disk that may fail at any step: no
// file is written through another's link, and the old database survives every fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <utility>

#include "compile_fixture.h"
#include "platform/files/file_ops.h"
#include "platform/files/files.h"

namespace compile_test {
namespace {

const char* const kOld = "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n";
const char* const kNew =
    "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n,7,S,P,Sev,49-3,9600,\r\n";
const char* const kSecret = "root's secret\n";

// Every file of a folder with its size and a hash of its bytes; a link with its target.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.is_symlink()) {
      files[e.path().filename().string()] = "-> " + fs::read_symlink(e.path()).string();
      continue;
    }
    const std::string bytes = readFile(e.path());
    files[e.path().filename().string()] = std::to_string(bytes.size()) + " bytes, hash " +
                                          std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

bool holds(const fs::path& folder, const std::string& text) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_symlink() && readFile(e.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

class SharedFolderTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    // Every file of a database is synced; the fault table compiles some 400 of them, which
    // on a busy disk takes long. Memory will do where there is some.
    if (std::error_code ec; fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
      fs::remove_all(dir_, ec);
      dir_ = fs::path("/dev/shm") / dir_.filename();
      fs::create_directories(dir_);
    }
    oldMask_ = ::umask(002);
  }
  void TearDown() override {
    ::umask(oldMask_);
    platform::setFileOps(nullptr);
    CompileTest::TearDown();
  }

  void oldDatabase(std::vector<std::string> extra = {}) {
    fs::remove_all(path("db"));
    compile(kOld, std::move(extra));
    old_ = contents(path("db"));
  }

  RunResult rebuild(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{write("NODELIST.123", kNew), "-o", path("db").string(),
                                  "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  // Names in the test folder that a compile left beside the target.
  std::vector<std::string> leftBeside() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("db.", 0) == 0) names.push_back(name);
    }
    return names;
  }

  mode_t oldMask_ = 0;
  std::map<std::string, std::string> old_;
};

TEST_F(SharedFolderTest, NoPlantedLinkIsWrittenThroughOrCopied) {
  struct Case {
    const char* what;
    std::function<void()> plant;       // before the rebuild
    std::function<void()> duringWait;  // while FDNC.NOW is up, the files written
    int code;
    const char* says;
  };
  const std::vector<Case> cases{
      {"a busy file linked to a secret",
       [this] { fs::create_symlink(path("secret"), path("db/FDNODE7.BSY")); },
       {},
       0,
       "FDNODE7.BSY is no regular file; not carried over"},
      {"a freeze semaphore linked to a secret",
       [this] { fs::create_symlink(path("secret"), path("db/FDNLFREZ.3")); },
       {},
       0,
       "FDNLFREZ.3 is no regular file; not carried over"},
      {"SETUP.FD linked to a secret",
       [this] {
         fs::remove(path("db/SETUP.FD"));
         fs::create_symlink(path("secret"), path("db/SETUP.FD"));
       },
       {},
       1,
       "holds SETUP.FD, which is no regular file (a link)"},
      {"the first work folder name taken by a link",
       [this] { fs::create_directory_symlink(path("victim"), path("db.partial0")); },
       {},
       0,
       "db.partial0 is left"},
      {"a link in the work folder where a busy file is to be carried",
       [this] { write("db/FDNODE0.BSY", ""); },
       [this] {
         for (const std::string& name : leftBeside()) {
           if (name.rfind("db.partial", 0) != 0 || fs::is_symlink(path(name))) continue;
           fs::create_symlink(path("secret"), path(name + "/FDNODE0.BSY"));
         }
       },
       1, "FDNODE0.BSY over: File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("victim"));
    fs::remove_all(path("db.partial0"));
    fs::create_directories(path("victim"));
    write("secret", kSecret);
    oldDatabase({"--setup", "--home", "2:280/1"});
    c.plant();
    const auto planted = contents(path("db"));
    int calls = 0;
    pause_ = [&](int) {
      if (calls++ == 0 && c.duringWait) c.duringWait();
    };
    RunResult r = rebuild();
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(read(path("secret")), kSecret);
    EXPECT_TRUE(fs::is_empty(path("victim")));
    EXPECT_FALSE(holds(path("db"), kSecret));
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (c.code != 0) {
      EXPECT_EQ(contents(path("db")), planted) << r.err;
    } else {
      EXPECT_NE(contents(path("db"))["NODELIST.FDX"], old_["NODELIST.FDX"]);
    }
    EXPECT_FALSE(fs::exists(path("db/FDNC.NOW")));
  }
}

// With a group-writable parent and umask 002 the work folder still lets nobody else in, and
// the new database keeps the folder's mode and group.
TEST_F(SharedFolderTest, TheWorkFolderIsOursAloneAndTheTargetKeepsItsMode) {
  fs::permissions(dir_, fs::perms::group_write, fs::perm_options::add);
  oldDatabase();
  // A group of its own (bbs), where this user may give one: root may, a member of a
  // second group may give that one.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  gid_t other = ::getgid();
  for (gid_t g : groups) other = g != ::getgid() ? g : other;
  if (::geteuid() == 0) other = ::getgid() == 65534 ? 0 : 65534;
  const bool regrouped = other != ::getgid() && ::chown(path("db").c_str(), -1, other) == 0;
  ASSERT_EQ(::chmod(path("db").c_str(), 02775), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path("db").c_str(), &before), 0);
  std::vector<unsigned> workModes;
  pause_ = [&](int) {
    for (const std::string& name : leftBeside()) {
      struct stat st {};
      if (::lstat(path(name).c_str(), &st) == 0) workModes.push_back(st.st_mode & 07777);
    }
  };
  RunResult r = rebuild();
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_FALSE(workModes.empty());
  for (unsigned mode : workModes) EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
  struct stat after {};
  ASSERT_EQ(::stat(path("db").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 02775u) << std::oct << (after.st_mode & 07777);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (regrouped) {
    EXPECT_EQ(after.st_gid, other);
  } else {
    std::cerr << "(no second group to give: the group is checked only as unchanged)\n";
  }
  EXPECT_TRUE(leftBeside().empty());
}

// Fails the n-th call of one kind of operation (counting from 1); 0: records only.
class FaultyOps : public platform::FileOps {
 public:
  FaultyOps(platform::FileOp op, int nth, int error) : op_(op), nth_(nth), error_(error) {}
  int before(platform::FileOp op, std::string_view what) override {
    calls.emplace_back(op, std::string(what));
    if (op != op_ || ++seen_ != nth_) return 0;
    hit = true;
    return error_;
  }
  std::vector<std::pair<platform::FileOp, std::string>> calls;
  bool hit = false;

 private:
  platform::FileOp op_;
  int nth_;
  int seen_ = 0;
  int error_;
};

TEST_F(SharedFolderTest, EveryFileOperationMayFailAndTheOldDatabaseSurvives) {
  using platform::FileOp;
  struct Row {
    FileOp op;
    int error;
  };
  // What each kind of call meets on a full or failing disk.
  const std::vector<Row> table{
      {FileOp::kMakeFolder, ENOSPC}, {FileOp::kOpenFolder, EMFILE}, {FileOp::kCreate, ENOSPC},
      {FileOp::kOpenRead, EIO},      {FileOp::kRead, EIO},          {FileOp::kWrite, ENOSPC},
      {FileOp::kSync, EIO},          {FileOp::kClose, EIO},         {FileOp::kStat, EIO},
      {FileOp::kSetMode, EPERM},     {FileOp::kSetGroup, EPERM},    {FileOp::kList, EIO},
      {FileOp::kExchange, EIO},      {FileOp::kExchange, EINVAL},   {FileOp::kRename, EIO},
      {FileOp::kLink, ENOSPC},       {FileOp::kUnlink, EIO},        {FileOp::kRemoveFolder, EBUSY},
  };
  // The stored list is written with the other files, or (a big list) while it is read,
  // before the work folder's turn: every fault in either order must leave the same.
  for (const std::size_t early : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(early != 0 ? "stored list written early" : "stored list written with the rest");
    earlyListBytes_ = early;
    // The sysop's SETUP.FD must come along into every new database.
    const std::vector<std::string> setup{"--setup", "--home", "2:280/1"};
    oldDatabase(setup);
    write("db/FDNODE3.BSY", "");
    const auto before = contents(path("db"));
    RunResult fresh = rebuild();
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    const std::string newIndex = read(path("db/NODELIST.FDX"));
    const auto after = contents(path("db"));
    int faults = 0;
    for (const Row& row : table) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(platform::fileOpName(row.op)) + " #" + std::to_string(nth) + ": " +
                     platform::errorText(row.error));
        for (const std::string& name : leftBeside()) fs::remove_all(path(name));
        fs::remove_all(path("db"));
        oldDatabase(setup);
        write("db/FDNODE3.BSY", "");
        FaultyOps ops(row.op, nth, row.error);
        platform::setFileOps(&ops);
        RunResult r = rebuild();
        platform::setFileOps(nullptr);
        if (!ops.hit) break;
        ++faults;
        ASSERT_TRUE(r.code == 0 || r.code == 1) << r.code << r.err;
        auto now = contents(path("db"));
        // A fault that stops the compile is named with the system's reason.
        if (r.code != 0) {
          EXPECT_NE(r.err.find(platform::errorText(row.error)), std::string::npos) << r.err;
        }
        if (r.err.find("the new database is in place, but") != std::string::npos) {
          // FDNC.NOW of ours that could not be read or removed: said so, and the one thing
          // left for the sysop to do.
          EXPECT_EQ(r.code, 1);
          EXPECT_NE(r.err.find("browsers stay frozen until it is removed"), std::string::npos);
          EXPECT_EQ(read(path("db/NODELIST.FDX")), newIndex);
          EXPECT_TRUE(now.erase("FDNC.NOW"));
        } else if (r.code == 1) {
          EXPECT_EQ(now, before) << r.err;
        } else {
          EXPECT_EQ(now, after) << r.err;
        }
        // Whatever could not be tidied is named.
        for (const std::string& name : leftBeside()) {
          EXPECT_NE(r.err.find(name), std::string::npos) << name << ": " << r.err;
        }
        EXPECT_FALSE(now.count("FDNC.NOW")) << r.err;
        // Nothing is left that stops the next compile: no FDNC.NOW nobody owns, no folder in
        // the way.
        fs::remove(path("db/FDNC.NOW"));
        const RunResult next = rebuild();
        EXPECT_EQ(next.code, 0) << next.err;
      }
    }
    EXPECT_GT(faults, 30);
  }
}

// Calls back before every operation, which then goes ahead.
class WatchOps : public platform::FileOps {
 public:
  // exchangeError: what every exchange of folders fails with (0: none), unwatched.
  explicit WatchOps(std::function<void(platform::FileOp, std::string_view)> watch,
                    int exchangeError = 0)
      : watch_(std::move(watch)), exchangeError_(exchangeError) {}
  int before(platform::FileOp op, std::string_view what) override {
    if (op == platform::FileOp::kExchange && exchangeError_ != 0) return exchangeError_;
    watch_(op, what);
    return 0;
  }

 private:
  std::function<void(platform::FileOp, std::string_view)> watch_;
  int exchangeError_;
};

// A browser starting at any moment of the swap finds a database: the target is never gone.
TEST_F(SharedFolderTest, TheTargetIsNeverMissingDuringTheSwap) {
  oldDatabase();
  int calls = 0, missing = 0;
  WatchOps ops([&](platform::FileOp, std::string_view) {
    ++calls;
    missing += !fs::exists(path("db/NODELIST.FDX"));
  });
  platform::setFileOps(&ops);
  RunResult r = rebuild();
  platform::setFileOps(nullptr);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_GT(calls, 20);
  EXPECT_EQ(missing, 0);
  EXPECT_NE(contents(path("db"))["NODELIST.FDX"], old_["NODELIST.FDX"]);
  EXPECT_TRUE(leftBeside().empty());
}

// Browsers come and go while their busy files are carried over.
TEST_F(SharedFolderTest, ABusyFileThatGoesDuringTheCarryOverIsNoFailure) {
  oldDatabase();
  write("db/FDNODE3.BSY", "");
  write("db/FDNODE4.BSY", "");
  bool gone = false;
  WatchOps ops([&](platform::FileOp op, std::string_view what) {
    // The first look at a busy file after the carry-over listed it: its browser just ended.
    if (!gone && op == platform::FileOp::kStat && what == "FDNODE3.BSY") {
      gone = fs::remove(path("db/FDNODE3.BSY"));
    }
  });
  platform::setFileOps(&ops);
  RunResult r = rebuild();
  platform::setFileOps(nullptr);
  ASSERT_TRUE(gone);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(path("db/FDNODE3.BSY")));
  EXPECT_TRUE(fs::exists(path("db/FDNODE4.BSY")));
  EXPECT_TRUE(leftBeside().empty());
}

// A browser or the mailer that ends between the carry-over and the swap takes its file from
// the old folder only: the copy in the new one has nobody left to remove it, and would hold up
// every waiting compile (or freeze the database) for good. What belongs to a program still
// running, or to one that came meanwhile, must stay.
TEST_F(SharedFolderTest, ACopyWhoseOriginalWentBeforeTheSwapGoesToo) {
  using Step = std::function<void(const fs::path& old)>;  // old: the old database's folder
  struct Case {
    const char* what;
    const char* name;   // carried over
    Step beforeSwap;    // the old folder still the target, its files carried over
    Step afterSwap;     // the new folder in place
    const char* left;   // what the new folder holds under name at the end; nullptr: nothing
    Step landing = {};  // at the first removal from the old folder after the swap
  };
  const auto remove = [](const std::string& name) {
    return [name](const fs::path& old) { ASSERT_TRUE(fs::remove(old / name)); };
  };
  const std::vector<Case> cases{
      {"a browser still running", "FDNODE3.BSY", {}, {}, ""},
      {"a browser that ended before the swap", "FDNODE3.BSY", remove("FDNODE3.BSY"), {}, nullptr},
      {"a browser with a task number that ended before the swap",
       "FDNODEa.7",
       remove("FDNODEa.7"),
       {},
       nullptr},
      {"a freeze lifted before the swap", "FDNLFREZ.ALL", remove("FDNLFREZ.ALL"), {}, nullptr},
      {"a browser that ends after the swap",
       "FDNODE3.BSY",
       {},
       [this](const fs::path& old) {
         ASSERT_TRUE(fs::remove(old / "FDNODE3.BSY"));
         ASSERT_TRUE(fs::remove(path("db/FDNODE3.BSY")));
       },
       nullptr},
      // It removes the name from the new folder as it ends: the copy is its pair.
      {"another browser took the number in the old folder",
       "FDNODE3.BSY",
       [this](const fs::path& old) {
         ASSERT_TRUE(fs::remove(old / "FDNODE3.BSY"));
         write("db/FDNODE3.BSY", "");
       },
       {},
       ""},
      {"a new browser took the number in the new folder", "FDNODE3.BSY", remove("FDNODE3.BSY"),
       [this](const fs::path&) {
         ASSERT_TRUE(fs::remove(path("db/FDNODE3.BSY")));
         write("db/FDNODE3.BSY", "the new browser's");
       },
       "the new browser's"},
      // Its path lookup passed the folder's name before the swap, its removal lands after it.
      {"a browser's removal by name on its way into the old folder",
       "FDNODE3.BSY",
       {},
       {},
       nullptr,
       remove("FDNODE3.BSY")},
  };
  // Where folders cannot be exchanged, the old one is renamed aside first.
  for (const bool exchange : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (exchange ? "" : ", two renames"));
      oldDatabase();
      write(std::string("db/") + c.name, "");
      write("db/FDNODE4.BSY", "");  // a browser that runs on throughout
      bool swapping = false, swapped = false, landed = false;
      fs::path old;
      WatchOps ops(
          [&](platform::FileOp op, std::string_view what) {
            const std::string to = fs::path(what).filename().string();
            const bool swap = op == platform::FileOp::kExchange ||
                              (op == platform::FileOp::kRename && to.rfind("db.old", 0) == 0);
            if (!swapping && swap) {
              swapping = true;
              if (c.beforeSwap) c.beforeSwap(path("db"));
            } else if (swapping && !swapped && op != platform::FileOp::kRename && !swap) {
              swapped = true;
              const std::vector<std::string> beside = leftBeside();
              ASSERT_EQ(beside.size(), 1u);
              old = path(beside.front());
              if (c.afterSwap) c.afterSwap(old);
            } else if (swapped && !landed && op == platform::FileOp::kUnlink) {
              landed = true;
              if (c.landing) c.landing(old);
            }
          },
          exchange ? 0 : EINVAL);
      platform::setFileOps(&ops);
      RunResult r = rebuild({"--no-wait"});
      platform::setFileOps(nullptr);
      ASSERT_TRUE(swapped);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_NE(contents(path("db"))["NODELIST.FDX"], old_["NODELIST.FDX"]);
      if (c.left == nullptr) {
        EXPECT_FALSE(fs::exists(path(std::string("db/") + c.name)));
      } else {
        EXPECT_EQ(read(path(std::string("db/") + c.name)), c.left);
      }
      EXPECT_TRUE(fs::exists(path("db/FDNODE4.BSY")));
      EXPECT_TRUE(leftBeside().empty());
    }
  }
}

// A browser whose path lookup passed the folder just before the swap makes its busy file in
// the old one as it is being removed: that orphan must not keep the old database beside.
TEST_F(SharedFolderTest, ABusyFileMadeInTheOldFolderDuringItsRemovalGoesWithIt) {
  oldDatabase();
  bool planted = false;
  WatchOps ops([&](platform::FileOp op, std::string_view what) {
    if (planted || op != platform::FileOp::kRemoveFolder) return;
    planted = true;
    write(fs::path(what).filename().string() + "/FDNODE9.BSY", "");
  });
  platform::setFileOps(&ops);
  RunResult r = rebuild();
  platform::setFileOps(nullptr);
  ASSERT_TRUE(planted);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(leftBeside().empty());
}

}  // namespace
}  // namespace compile_test
