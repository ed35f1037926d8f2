// Without -o the database goes where the browser looks when there is no FD: the user's data
// folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include "compile_fixture.h"

namespace compile_test {
namespace {

const char* const kNodelist = "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n";

// Sets or unsets a variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(CompileTest, WithoutOutputFolderWritesTheDataFolder) {
  const std::string nl = write("NODELIST.123", kNodelist);
  // SETUP.FD leaves 58 characters for the folder: a home folder of a usual length.
  const fs::path base = fs::temp_directory_path() / ("tsy-c" + std::to_string(::getpid()));
  fs::remove_all(base);
  auto path = [&](const std::string& name) { return base / name; };
  struct Case {
    std::optional<std::string> xdg, home;
    fs::path expected;  // empty: refused
  };
  const Case cases[] = {
      {path("xdg").string(), path("home").string(), path("xdg") / "tessary"},
      {std::nullopt, path("home").string(), path("home") / ".local/share/tessary"},
      // A relative XDG_DATA_HOME does not count.
      {std::string("relative"), path("home").string(), path("home") / ".local/share/tessary"},
      {std::nullopt, std::nullopt, {}},
      // A home folder too long for SETUP.FD's paths: the way out needs FD as well.
      {std::nullopt, path(std::string(40, 'h')).string(), {}},
  };
  for (const Case& c : cases) {
    ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
    ScopedVariable home("HOME", c.home);
    const RunResult r = run({nl, "--home", "2:280/1", "--quiet"});
    if (c.expected.empty()) {
      EXPECT_EQ(r.code, 2);
      EXPECT_NE(r.err.find(c.home ? "give a shorter folder with -o DIR and start tessary with "
                                    "FD=DIR"
                                  : "no output folder given"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(c.home && fs::exists(*c.home)) << "nothing is left behind";
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(c.expected / "NODELIST.FDX")) << c.expected;
    // --home alone asks for SETUP.FD here: the browser finds nothing else without FD.
    const std::string setup = read(c.expected / "SETUP.FD");
    ASSERT_EQ(setup.size(), 14699u) << c.expected;
    EXPECT_EQ(std::string(setup.c_str() + 9903), c.expected.string() + "/");
    fs::remove_all(path("xdg"));
    fs::remove_all(path("home"));
  }

  // Without --home there is no SETUP.FD to write; the database alone is made, and the user
  // is told that the browser will not find it so.
  ScopedVariable xdg("XDG_DATA_HOME", path("xdg").string());
  const std::string note = "tessary finds this database only with a SETUP.FD beside it";
  RunResult r = run({nl});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("xdg/tessary/NODELIST.FDX")));
  EXPECT_FALSE(fs::exists(path("xdg/tessary/SETUP.FD")));
  EXPECT_NE(r.err.find(note), std::string::npos) << r.err;

  // Once SETUP.FD is there, a rebuild without --home keeps it and needs no note.
  ASSERT_EQ(run({nl, "--home", "2:280/1", "--quiet", "--no-wait"}).code, 0);
  r = run({nl, "--no-wait"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("xdg/tessary/SETUP.FD")));
  EXPECT_EQ(r.err.find(note), std::string::npos) << r.err;
  fs::remove_all(base);
}

}  // namespace
}  // namespace compile_test
