// Runs the built program the way a batch file would: exit codes and messages of start-up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  }
  void TearDown() override { fs::remove_all(dir); }

  // fd: the FD value, or nullptr to leave it unset (SETUP.FD then comes from the cwd folder).
  Outcome run(const std::vector<std::string>& args, const char* fd = "") {
    std::string command =
        "cd " + shellQuote((dir / "cwd").string()) + " && env -u FD -u FDOPT -u TASK";
    if (fd != nullptr) command += " FD=" + shellQuote(*fd ? fd : (dir / "fd").string());
    command += " " + shellQuote(TESSARY_BINARY_DIR "/tessary");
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
      {{"/DROP:"}, "\nNo Drop File specified, but /DROP used"},
      {{"/CRITERION:"}, "\nNo Criterion specified, but /CRITERION used"},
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

TEST_F(ProgramTest, SetupFailuresExitTenAndTwelve) {
  Outcome r = run({});
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.err, "Unable to open SETUP.FD: No such file or directory\n");
  EXPECT_NE(r.out.find("Ensure you have defined your FD environment variable"), std::string::npos);

  setup_image::Values values;
  values.size = 1000;
  writeSetup(values);
  r = run({});
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.out,
            "\nUnable to load SETUP.FD\nThe file has 1000 bytes; FrontDoor's SETUP.FD has at least "
            "14699\n");

  values.size = 14699;
  values.stamp = 0x94053100 - 1;
  writeSetup(values);
  r = run({"/?"});  // configuration is read before the switches
  EXPECT_EQ(r.code, 12);
  EXPECT_EQ(r.out, "\nThis version only runs on FrontDoor 2.30 or equivalent or above\n");
}

TEST_F(ProgramTest, SetupFdInTheCurrentDirectoryInAnyCase) {
  setup_image::write(dir / "cwd" / "Setup.Fd", {});
  const Outcome r = run({"-H"}, nullptr);
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
