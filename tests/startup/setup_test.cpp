#include "startup/setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/test_folder.h"
#include "platform/clock.h"
#include "setup_image.h"
#include "startup/exit_codes.h"

namespace fs = std::filesystem;

namespace {

// 2003-07-05 12:00 UTC: the same date in every time zone from UTC-11 to UTC+11.
class FixedClock final : public platform::Clock {
 public:
  int64_t calendarSeconds() override { return 1057406400; }
  int64_t steadyMilliseconds() override { return 0; }
};

void setOrUnset(const char* name, const char* value) {
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    platform::setClock(&clock);
  }
  void TearDown() override {
    platform::setClock(nullptr);
    for (const char* name : {"TASK", "TESSARY_MACRO", "path"}) ::unsetenv(name);
  }
  static constexpr const char* kSystemPath = "C:\\FD\\";
  FixedClock clock;
};

TEST_F(MacroTest, Expansion) {
  struct Case {
    const char* text;
    const char* task;
    const char* expected;
  };
  ::setenv("TESSARY_MACRO", "x$[SYSPATH]", 1);
  ::setenv("path", "/srv/fd/", 1);
  const Case cases[] = {
      {"$[SYSPATH]SEM", nullptr, "C:\\FD\\SEM"},
      {"$[syspath]", nullptr, "C:\\FD\\"},
      {"N$[PADTASK]", "5", "N005"},
      {"N$[PadTask]", "1234", "N1234"},
      {"N$[PADTASK]", nullptr, "N000"},
      {"N$[PADTASK]", "65541", "N005"},
      {"N$[PADTASK]", "abc", "N000"},
      {"$[YYYY]-$[yyyy]", nullptr, "2003-2003"},
      {"$[YY]", nullptr, "103"},
      {"$[MM]$[DD]", nullptr, "0705"},
      {"C:\\$FD\\", nullptr, "C:\\$FD\\"},
      {"end$", nullptr, "end$"},
      {"ab$[", nullptr, "ab"},
      {"ab$[]cd", nullptr, "abcd"},
      {"a$[SYSPATH", nullptr, "aC:\\FD\\"},
      {"a$[NOT_SET_ANYWHERE]b", nullptr, "ab"},
      {"$[TESSARY_MACRO]", nullptr, "x$[SYSPATH]"},  // inserted text is not scanned again
      {"$[tessary_macro]", nullptr, ""},             // variables keep their case
      {"$[path]", nullptr, "/srv/fd/"},
      {"$[PATH]x", nullptr, nullptr},  // the real PATH: only that it is looked up as written
  };
  for (const Case& c : cases) {
    setOrUnset("TASK", c.task);
    const std::string got = expandMacros(c.text, kSetupTextSize, kSystemPath);
    if (c.expected == nullptr) {
      const char* path = std::getenv("PATH");
      EXPECT_EQ(got, (std::string(path != nullptr ? path : "") + "x").substr(0, 71)) << c.text;
    } else {
      EXPECT_EQ(got, c.expected) << c.text;
    }
  }
}

TEST_F(MacroTest, ResultIsCutBeforeTheLimit) {
  EXPECT_EQ(expandMacros(std::string(80, 'a'), 72, kSystemPath), std::string(71, 'a'));
  EXPECT_EQ(expandMacros(std::string(69, 'a') + "$[SYSPATH]", 72, kSystemPath),
            std::string(69, 'a') + "C:");
  EXPECT_EQ(expandMacros("abc", 1, kSystemPath), "");
  EXPECT_EQ(expandMacros("abc", 0, kSystemPath), "");
  EXPECT_EQ(expandMacros("abc", 3, kSystemPath), "ab");
}

TEST(SetupImage, VersionGate) {
  struct Case {
    std::uint32_t stamp;
    int code;
  };
  const Case cases[] = {
      {0x94053100, 0},
      {0x94053101, 0},
      {0x940530FF, kExitSetupTooOld},
      {0x9404FFFF, kExitSetupTooOld},
      {0x94060000, 0},
      {0xFFFFFFFF, 0},
      {0x00000000, kExitSetupTooOld},
  };
  for (const Case& c : cases) {
    setup_image::Values values;
    values.stamp = c.stamp;
    ::testing::internal::CaptureStdout();
    const StartupResult<SetupValues> setup = applySetupImage(setup_image::make(values));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the decoder prints nothing";
    EXPECT_EQ(setup.exitCode(), c.code) << std::hex << c.stamp;
    const std::string out = setup.ok() ? "" : setup.failure().out;
    EXPECT_EQ(out, c.code == 0
                       ? ""
                       : "\nThis version only runs on FrontDoor 2.30 or equivalent or above\n");
  }
}

TEST(SetupImage, ValuesAndPaths) {
  ::unsetenv("TASK");
  setup_image::Values values;
  values.systemPath = "C:\\FD\\$[SYSPATH]";
  values.semaphorePath = "";
  values.nodelistPath = "$[SYSPATH]NODELIST\\" + std::string(80, 'N');
  values.zone = 2;
  values.net = 280;
  values.node = 65535;
  values.point = 7;
  values.interval = 200;
  const StartupResult<SetupValues> read = applySetupImage(setup_image::make(values));
  ASSERT_TRUE(read.ok());
  const SetupValues& setup = read.value();
  EXPECT_EQ(setup.homeZone, 2);
  EXPECT_EQ(setup.homeNet, 280);
  EXPECT_EQ(setup.homeNode, 65535);
  EXPECT_EQ(setup.homePoint, 7);
  EXPECT_EQ(setup.freezeCheckInterval, 200);
  for (int i = 0; i < kColourTableSize; ++i)
    EXPECT_EQ(setup.colourTable[static_cast<std::size_t>(i)], 0x10 + i);
  // $[SYSPATH] in the system path inserts the text as read; in the others the expanded one.
  const std::string expandedSystem = "C:\\FD\\C:\\FD\\$[SYSPATH]";
  EXPECT_EQ(setup.systemPath, expandedSystem);
  EXPECT_EQ(setup.semaphorePath, expandedSystem);
  // The text is cut at 71 characters as read, before its macros are expanded.
  const std::string readNodelist = ("$[SYSPATH]NODELIST\\" + std::string(80, 'N')).substr(0, 71);
  EXPECT_EQ(setup.nodelistPath, (expandedSystem + readNodelist.substr(10)).substr(0, 71));

  setup_image::Values own;
  own.semaphorePath = "$[SYSPATH]SEM\\";
  const StartupResult<SetupValues> second = applySetupImage(setup_image::make(own));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->semaphorePath, "C:\\FD\\SEM\\");
  EXPECT_EQ(second->nodelistPath, "C:\\FD\\NODELIST\\");

  own.size = 14698;
  EXPECT_EQ(applySetupImage(setup_image::make(own)).exitCode(), kExitSetupNotLoaded);
}

class ReadSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_files::freshTestFolder("tessary-setup");
    ::setenv("FD", dir.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("FD");
    fs::remove_all(dir);
  }
  struct Result {
    int code;
    std::string out, err;
    SetupValues setup;  // when code is 0
  };
  // What the run would print for the result: the reader itself prints nothing.
  static Result read() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const StartupResult<SetupValues> setup = readSetup();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    if (!setup.ok()) return {setup.exitCode(), setup.failure().out, setup.failure().err, {}};
    return {0, "", "", setup.value()};
  }
  fs::path dir;
};

TEST_F(ReadSetupTest, FileNameFromFd) {
  struct Case {
    const char* fd;
    const char* name;
  };
  for (const Case& c :
       {Case{"C:\\FD", "C:\\FD\\SETUP.FD"}, Case{"C:\\FD\\", "C:\\FD\\\\SETUP.FD"},
        Case{"", "\\SETUP.FD"}, Case{nullptr, "SETUP.FD"}, Case{"/srv/fd", "/srv/fd\\SETUP.FD"}}) {
    setOrUnset("FD", c.fd);
    EXPECT_EQ(setupFileName(), c.name) << (c.fd ? c.fd : "(unset)");
  }
}

TEST_F(ReadSetupTest, LinuxDirectoryAndLowerCaseName) {
  setup_image::Values values;
  values.net = 281;
  setup_image::write(dir / "setup.fd", values);
  const Result r = read();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.setup.homeNet, 281);
  // FrontDoor's file may be longer than the part we read.
  values.size = 20000;
  values.net = 282;
  setup_image::write(dir / "setup.fd", values);
  const Result longer = read();
  EXPECT_EQ(longer.code, 0);
  EXPECT_EQ(longer.setup.homeNet, 282);
}

TEST_F(ReadSetupTest, Failures) {
  const std::string tried = (dir / "SETUP.FD").string();
  Result r = read();
  EXPECT_EQ(r.code, kExitSetupNotLoaded);
  EXPECT_EQ(r.err,
            "Unable to open SETUP.FD: No such file or directory\nTried " + tried + " (from FD)\n");
  EXPECT_EQ(r.out,
            "\nEnsure you have defined your FD environment variable or that your SETUP.FD\n"
            "is in the current directory.\n");

  setup_image::Values values;
  values.size = 14698;
  setup_image::write(dir / "SETUP.FD", values);
  r = read();
  EXPECT_EQ(r.code, kExitSetupNotLoaded);
  EXPECT_EQ(r.out,
            "\nUnable to load SETUP.FD\nThe file has 14698 bytes; FrontDoor's SETUP.FD has at "
            "least 14699\nCould not use " +
                tried + "\n");

  values.size = 14699;
  values.stamp = 0x94053100 - 1;
  setup_image::write(dir / "SETUP.FD", values);
  r = read();
  EXPECT_EQ(r.code, kExitSetupTooOld);
  EXPECT_EQ(r.out,
            "\nThis version only runs on FrontDoor 2.30 or equivalent or above\nCould not use " +
                tried + "\n");

  fs::remove(dir / "SETUP.FD");
  fs::create_directory(dir / "SETUP.FD");
  r = read();
  EXPECT_EQ(r.code, kExitSetupNotLoaded);
  EXPECT_EQ(r.err, "Unable to open SETUP.FD: Is a directory\nTried " + tried + " (from FD)\n");
}

TEST_F(ReadSetupTest, UnmappedDriveAndOverlongFd) {
  ::unsetenv("TESSARY_DRIVE_Q");
  ::setenv("FD", "Q:\\FD", 1);
  Result r = read();
  EXPECT_EQ(r.code, kExitSetupNotLoaded);
  EXPECT_NE(r.err.find("TESSARY_DRIVE_Q"), std::string::npos) << r.err;

  // 62 characters still leave room for "\SETUP.FD"; the extra slashes name the same folder.
  setup_image::write(dir / "SETUP.FD", {});
  ASSERT_LT(dir.string().size(), 62u);
  const std::string longest = dir.string() + std::string(62 - dir.string().size(), '/');
  ::setenv("FD", longest.c_str(), 1);
  r = read();
  EXPECT_EQ(r.code, 0) << r.out << r.err;

  ::setenv("FD", (longest + "/").c_str(), 1);
  r = read();
  EXPECT_EQ(r.code, kExitSetupNotLoaded);
  EXPECT_EQ(
      r.out,
      "\nUnable to load SETUP.FD\nThe FD environment variable is longer than 62 characters\n");
}

}  // namespace
