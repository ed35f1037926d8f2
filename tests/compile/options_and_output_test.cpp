#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <set>

#include "compile_fixture.h"
#include "index_walk.h"

namespace compile_test {
namespace {

const char* const kNodelist = "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n";

TEST_F(CompileTest, ExitCodesForOptionsAndInputs) {
  std::string nl = write("NODELIST.123", kNodelist);
  std::string out = path("db").string();
  // Nobody writes to it: opening it to look must not wait for a writer.
  const std::string fifo = path("nodes.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(path("phone.d"));
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const std::vector<Case> cases{
      {{}, 2, "no NODELIST"},
      {{nl, "-o", out, "--bogus"}, 2, "unknown option --bogus"},
      {{nl, "-o", out, "--page-entries", "0"}, 2, "1 to 32"},
      {{nl, "-o", out, "--page-entries", "33"}, 2, "1 to 32"},
      {{nl, "-o", out, "--layout", "2"}, 2, "0 or 1"},
      {{nl, "-o", out, "--country", "70000"}, 2, "0 to 65535"},
      {{nl, "-o", out, "--setup"}, 2, "--setup needs --home"},
      {{nl, "-o", out, "--home", "2:280"}, 2, "--home needs an address"},
      {{nl, "-o", out, "--extension", "LONG"}, 2, "1 to 3"},
      {{nl, "-o", out, "--extension", "fdx"}, 2, "not FDX"},
      {{nl, nl, "-o", out}, 2, "NODELIST given twice"},
      {{nl, "-o", out, "--name", "fsxNet"}, 2, "--name needs FILE=NAME"},
      {{path("missing.txt").string(), "-o", out}, 1, "missing.txt: No such file or directory"},
      {{nl, "-o", out, "--private", path("missing.pvt").string()}, 1, "cannot open"},
      {{write("empty.123", ";A nothing\r\n"), "-o", out}, 1, "could be indexed"},
      // A device would be read for ever.
      {{"/dev/zero", "-o", out}, 1, "not a regular file"},
      {{nl, "-o", out, "--phone", "/dev/zero"}, 1, "not a regular file"},
      {{nl, "-o", out, "--nodes", fifo}, 1, "not a regular file"},
      {{nl, "-o", out, "--phone", path("phone.d").string()}, 1, "it is a folder"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("db"))) << c.message;
  }
  RunResult help = run({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--page-entries N"), std::string::npos);
  // What a new user types first; it needs no nodelist.
  RunResult version = run({"--version"});
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out,
            "tessary-compile 1.00\n"
            "Copyright (c) 2026-2027 The Tessary developers\n"
            "Free software under the MIT licence; there is NO WARRANTY.\n");
  EXPECT_EQ(run({"--version=2"}).code, 2);
}

TEST_F(CompileTest, SummaryCountsKindsAndDepthsUnlessQuiet) {
  RunResult r = run({write("NODELIST.123", kNodelist), "-o", path("db").string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("zones 1, regions 0, hosts 1"), std::string::npos) << r.out;
  // The two users are the sysops of the zone and the host. The prefix count leaves out DOM and
  // INTL, which the phone index holds even without a table.
  EXPECT_NE(r.out.find("users 2, phone prefixes 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tree depth: nodes 1, users 1, phone 1"), std::string::npos) << r.out;
  compile(kNodelist);
  EXPECT_EQ(last_.out, "");
}

TEST_F(CompileTest, SetupFilePointsAtTheDatabase) {
  fs::path db = compile(kNodelist, {"--setup", "--home", "2:280/1"});
  std::string s = read(db / "SETUP.FD");
  ASSERT_EQ(s.size(), 14699u);
  std::string folder = fs::absolute(db).lexically_normal().string() + "/";
  // Reading up to the first NUL checks the text and its terminator at once.
  EXPECT_EQ(std::string(s.c_str() + 9406), folder);
  EXPECT_EQ(std::string(s.c_str() + 9903), folder);
  EXPECT_EQ(s[9619], '\0');  // semaphores go to the system path
  // 2:280/1 is stored as consecutive little-endian 16-bit words, 2, 280 and 1, with a fourth that
  // is 0 because the address names no point.
  EXPECT_EQ(le16(s, 9976), 2);
  EXPECT_EQ(le16(s, 9978), 280);
  EXPECT_EQ(le16(s, 9980), 1);
  EXPECT_EQ(le16(s, 9982), 0);
  EXPECT_GE(le32(s, 11539), 0x94053100u);
  EXPECT_GT(static_cast<uint8_t>(s[11459]), 0);
  for (int i = 0; i < 11; ++i) EXPECT_NE(s[3480 + i], '\0') << i;
}

TEST_F(CompileTest, SetupPathMustFitItsField) {
  // The last component alone, at 80 characters, is past the limit, however short the temporary
  // folder is.
  std::string deep = path(std::string(80, 'd')).string();
  RunResult r = run({write("NODELIST.123", kNodelist), "-o", deep, "--setup", "--home", "2:2/0"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("at most 71 characters"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(deep));

  // The browser makes DIR/ + "\" + NODELIST.FDX of it, which must fit in 71 characters too.
  std::string base = fs::absolute(dir_).lexically_normal().string() + "/";
  // The filler below is withSlash - base.size() - 1 characters in unsigned arithmetic, so a base
  // that is too long would wrap round to a huge count.
  if (base.size() >= 50) GTEST_SKIP() << "temporary folder too deep for this check";
  // The two lengths lie on either side of the limit: 58 with the slash, plus 1 for the backslash
  // and 12 for NODELIST.FDX, makes 71, and 59 makes 72.
  for (std::size_t withSlash : {58u, 59u}) {
    std::string folder = base + std::string(withSlash - base.size() - 1, 'f');
    RunResult fit = run(
        {write("NODELIST.123", kNodelist), "-o", folder, "--setup", "--home", "2:2/0", "--quiet"});
    std::string name = folder + "/\\NODELIST.FDX";
    EXPECT_EQ(fit.code, name.size() <= 71 ? 0 : 2) << withSlash << ": " << fit.err;
  }
}

std::vector<std::string> folderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CompileTest, OutputReplacesOnlyADatabaseAndLeavesNoWorkFolders) {
  std::string pvt = write("a.pvt", "Host,999,P,P,Pia_Vate,1,9600,\r\n");
  compile(kNodelist, {"--private", pvt, "--home", "2:280/1"});
  EXPECT_TRUE(fs::exists(path("db") / "FDNET.PVT"));
  // A second run replaces the whole database, so no file of the first is left over.
  compile(kNodelist, {"--extension", "7"});
  EXPECT_EQ(folderNames(path("db")),
            (std::vector<std::string>{"HISTORY", "NETWORKS", "NODELIST.7", "NODELIST.FDX",
                                      "PHONE.FDA", "PHONE.FDX", "USERLIST.FDX"}));

  // A folder that holds anything else, even beside a database, is never replaced.
  fs::create_directories(path("mine"));
  write("mine/letter.txt", "keep me");
  for (bool withDatabase : {false, true}) {
    if (withDatabase) write("mine/NODELIST.FDX", "");
    RunResult r = run({path("NODELIST.123").string(), "-o", path("mine").string()});
    EXPECT_EQ(r.code, 1);
    // Which file stands in the way, and what to do.
    EXPECT_NE(r.err.find(path("mine").string() +
                         " holds letter.txt, which is no part of a compiled database; not"
                         " replacing it: choose another -o, or move what is in the way"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(path("mine/letter.txt")));
  }
  // Of the raw nodelists only the one the old index names is ours; a sysop's other lists
  // and archives beside it keep the folder from being replaced.
  for (const char* other : {"db/NODELIST.ZIP", "db/NODELIST.358"}) {
    write(other, "mine");
    RunResult r = run({path("NODELIST.123").string(), "-o", path("db").string(), "--quiet"});
    EXPECT_EQ(r.code, 1) << other;
    EXPECT_NE(r.err.find(fs::path(other).filename().string() + ", which is no part"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read(path(other)), "mine");
    fs::remove(path(other));
  }
  // Busy files and freeze semaphores belong in a database folder and carry over.
  for (const char* shared : {"db/FDNODE1a.5", "db/FDNLFREZ.ALL"}) {
    write(shared, "");
  }
  compile(kNodelist);
  EXPECT_EQ(
      folderNames(path("db")),
      (std::vector<std::string>{"FDNLFREZ.ALL", "FDNODE1a.5", "HISTORY", "NETWORKS", "NODELIST.123",
                                "NODELIST.FDX", "PHONE.FDA", "PHONE.FDX", "USERLIST.FDX"}));

  // A rebuild without --setup keeps the SETUP.FD the folder had, byte for byte.
  compile(kNodelist, {"--setup", "--home", "2:280/1"});
  const std::string setup = read(path("db") / "SETUP.FD");
  ASSERT_FALSE(setup.empty());
  compile(kNodelist, {"--extension", "8"});
  EXPECT_EQ(read(path("db") / "SETUP.FD"), setup);
  EXPECT_TRUE(fs::exists(path("db") / "NODELIST.8"));

  for (const auto& name : folderNames(dir_)) {
    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    EXPECT_EQ(name.find(".old"), std::string::npos) << name;
  }
}

// A mailer's event may start the compiler with few descriptors to spare. The files of a
// database are synced together at the end, but never more of them held open than it may.
// A big list's stored copy is written while the list is read, into a work folder made then:
// the database must be the same, and a compile that stops before its swap must leave no
// folder behind, nor make the target's missing parents.
TEST_F(CompileTest, TheListWrittenWhileItIsReadLeavesTheSameOrNothing) {
  const std::string good = std::string(kNodelist) + ",1,B,P,Sy_Op,49-3,9600,\r\n";
  const fs::path late = compile(good, {"--setup", "--home", "2:280/1"});
  fs::rename(late, path("late"));
  earlyListBytes_ = 1;
  const fs::path early = compile(good, {"--setup", "--home", "2:280/1"});
  ASSERT_EQ(folderNames(early), folderNames(path("late")));
  for (const std::string& name : folderNames(early)) {
    if (name == "SETUP.FD") continue;  // it names its folder
    EXPECT_EQ(read(early / name), read(path("late") / name)) << name;
  }
  fs::remove_all(early);
  fs::remove_all(path("late"));

  struct Case {
    const char* what;
    std::string list;
    std::string target;
  };
  // Big enough for a progress line, whose start waits for the CRC's verdict: the compile
  // ends there, in the middle of the reading, with the list still being written.
  std::string big = ";A Nodelist for Friday, December 27, 1996 -- Day number 362 : 12345\r\n";
  big += kNodelist;
  for (int node = 1; big.size() < (std::size_t{3} << 19); ++node) {
    big +=
        "," + std::to_string(node) + ",Bbs,Town,Sy_Op,49-3-" + std::to_string(node) + ",9600,\r\n";
  }
  const Case cases[] = {
      {"a big list's CRC that does not match, said as its progress starts", big, "db"},
      {"no entry to index", "Bogus,1,X,Y,Z,1,9600\r\n", "db"},
      {"a CRC that does not match",
       ";A Nodelist for Friday, December 27, 1996 -- Day number 362 : 12345\r\n" + good, "db"},
      {"its folder not there yet", "Bogus,1,X,Y,Z,1,9600\r\n", "new/deeper/db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = folderNames(dir_);
    const RunResult r = run({write("NODELIST.123", c.list), "-o", path(c.target).string()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(folderNames(dir_), before);
  }
}

TEST_F(CompileTest, AFewFreeDescriptorsAreEnoughForEveryFile) {
  const std::string pvt = write("a.pvt", "Host,999,P,P,Pia_Vate,1,9600,\r\n");
  const std::string points = write("a.pts", "Boss,2:280/1\r\n,1,P,P,Pat_Point,1,9600,\r\n");
  const std::vector<std::string> options{"--private", pvt,       "--points", points,
                                         "--home",    "2:280/1", "--setup"};
  const fs::path plenty = compile(kNodelist, options);

  // Room for four more descriptors than are open now: the lowest four free numbers fit.
  std::set<int> open;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    open.insert(std::stoi(fd.path().filename().string()));
  }
  int limit = 0;
  for (int free = 0; free < 4; ++limit) {
    if (!open.count(limit) || fcntl(limit, F_GETFD) < 0) ++free;
  }
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  rlimit few = was;
  few.rlim_cur = static_cast<rlim_t>(limit);
  std::vector<std::string> args{path("NODELIST.123").string(), "-o", path("few").string(),
                                "--quiet"};
  args.insert(args.end(), options.begin(), options.end());
  // Also with the stored list written while the list is read, its file open meanwhile.
  for (const std::size_t early : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(early != 0 ? "stored list written early" : "stored list written with the rest");
    earlyListBytes_ = early;
    fs::remove_all(path("few"));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const RunResult r = run(args);
    setrlimit(RLIMIT_NOFILE, &was);

    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> names = folderNames(plenty);
    EXPECT_EQ(folderNames(path("few")), names);
    for (const std::string& name : names) {
      // SETUP.FD names the folder it is in.
      if (name == "SETUP.FD") continue;
      EXPECT_EQ(read(path("few") / name), read(plenty / name)) << name;
    }
  }
}

TEST_F(CompileTest, WorkFoldersOfAStoppedCompileAreNamedAndLeftAlone) {
  for (const char* left : {"db.partial0", "db.old3"}) {
    fs::create_directories(path(left));
    write(std::string(left) + "/NODELIST.FDX", "half");
  }
  // Begins like the name of a work folder but has no number after it, so it must not be reported.
  fs::create_directories(path("db.partial-notes"));
  compile(kNodelist);
  for (const char* left : {"db.partial0", "db.old3"}) {
    EXPECT_NE(last_.err.find((path(left).string() + " is left from an interrupted compile")),
              std::string::npos)
        << last_.err;
    EXPECT_EQ(read(path(left) / "NODELIST.FDX"), "half");
  }
  EXPECT_EQ(last_.err.find("partial-notes"), std::string::npos) << last_.err;
  EXPECT_TRUE(fs::exists(path("db") / "NODELIST.FDX"));
}

}  // namespace
}  // namespace compile_test
