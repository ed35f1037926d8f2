#include "startup/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "startup/exit_codes.h"

namespace {

struct Parsed {
  int code;
  std::string out;  // what the run prints for the result
  Options options;  // when code is 0
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/local/bin/tessary");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  const StartupResult<Options> parsed = parseOptions(static_cast<int>(args.size()), argv.data());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the parser prints nothing";
  if (!parsed.ok()) return {parsed.exitCode(), parsed.failure().out, {}};
  return {0, "", parsed.value()};
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("FDOPT"); }
  void TearDown() override { ::unsetenv("FDOPT"); }
};

TEST_F(OptionsTest, AcceptedSwitches) {
  struct Case {
    std::vector<std::string> args;
    std::string drop;
    std::string criterion;
    bool mouseOff;
  };
  const Case cases[] = {
      {{}, "", "", false},
      {{"/drop:c:\\out.txt"}, "c:\\out.txt", "", false},
      {{"/DROP=/tmp/Out.txt"}, "/tmp/Out.txt", "", false},
      {{"-CRITERION=2:280/?"}, "", "2:280/?", false},
      {{"/criterion:John_Smith"}, "", "John Smith", false},
      {{"/CRITERION:a=b:c"}, "", "a=b:c", false},
      {{"/CRITERION:=Fido_Net"}, "", "=Fido Net", false},  // a text search
      {{"/DROP:first", "-drop=second"}, "second", "", false},
      {{"/nomouse"}, "", "", true},
      {{"-NoMouse", "/DROP:x"}, "x", "", true},
      // Known by a leading part of a name: accepted, nothing set.
      {{"/D:X", "/:X", "/crit=Y"}, "", "", false},
      // The long forms.
      {{"--drop=/tmp/x", "--CRITERION=2:280/?", "--no-mouse"}, "/tmp/x", "2:280/?", true},
      {{"/DROP:" + std::string(71, 'a')}, std::string(71, 'a'), "", false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.code, 0) << label;
    EXPECT_EQ(p.out, "") << label;
    EXPECT_EQ(p.options.dropFileName, c.drop) << label;
    EXPECT_EQ(p.options.searchCriterion, c.criterion) << label;
    EXPECT_EQ(p.options.noMouse, c.mouseOff) << label;
  }
}

TEST_F(OptionsTest, RefusedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // what follows the usage text
  };
  const Case cases[] = {
      {{"/?"}, ""},
      {{"-h"}, ""},
      {{"/H", "/DROP:"}, ""},
      {{"/dropfile:x"}, "\nCould not understand command line parameter :/DROPFILE:X\n"},
      {{"foo"}, "\nCould not understand command line parameter :FOO\n"},
      {{"/?", "/x"}, "\nCould not understand command line parameter :/X\n"},
      {{"/x", "/y"}, "\nCould not understand command line parameter :/Y\n"},
      {{"/NOMOUSEX"}, "\nCould not understand command line parameter :/NOMOUSEX\n"},
      {{"/CRITERION:"}, "\nNo Criterion specified, but /CRITERION used\n"},
      {{"/DROP:"}, "\nNo Drop File specified, but /DROP used\n"},
      // A drop file never written must not go unnoticed by a script.
      {{"/DROP", "/CRITERION:2:280/5"}, "\nNo Drop File specified, but /DROP used\n"},
      {{"--drop", "/CRITERION:2:280/5"}, "\nNo Drop File specified, but /DROP used\n"},
      {{"--no-mouse=yes"}, "\nCould not understand command line parameter :--NO-MOUSE=YES\n"},
      {{"/DROP:", "/CRITERION="}, "\nNo Criterion specified, but /CRITERION used\n"},
      {{"/DROP:x", "/DROP:"}, "\nNo Drop File specified, but /DROP used\n"},
      // Each refusal ends its line: the shell's prompt must not follow on it.
      {{"--test"}, "\nNo address specified, but --test used\n"},
      {{"/DROP:" + std::string(72, 'a')}, "\nThe /DROP value is longer than 71 characters\n"},
      {{"/CRITERION:" + std::string(72, 'a')},
       "\nThe /CRITERION value is longer than 71 characters\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.code, kExitUsage) << c.args[0];
    ASSERT_NE(p.out.find("\nCommand line parameters\n\n"), std::string::npos) << c.args[0];
    const std::string tail =
        "\nPlease consult documentation for more detail\n" + std::string(c.message);
    ASSERT_GE(p.out.size(), tail.size()) << c.args[0];
    EXPECT_EQ(p.out.substr(p.out.size() - tail.size()), tail) << c.args[0];
    EXPECT_EQ(p.options.dropFileName, "") << c.args[0];
    EXPECT_EQ(p.options.searchCriterion, "") << c.args[0];
  }
}

TEST_F(OptionsTest, WaitIsWholeSecondsAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::uint16_t seconds;  // when accepted
  };
  const Case cases[] = {
      {{}, 0, 60},
      {{"/WAIT:0"}, 0, 0},
      {{"-wait=5"}, 0, 5},
      {{"/WAIT:65535"}, 0, 65535},
      {{"/WAIT:007"}, 0, 7},
      {{"/WAIT:9", "/WAIT:3"}, 0, 3},
      // A wait that would wrap or that is no number could be much shorter than meant.
      {{"/WAIT:65536"}, kExitUsage, 0},
      {{"/WAIT:-1"}, kExitUsage, 0},
      {{"/WAIT:1.5"}, kExitUsage, 0},
      {{"/WAIT: 5"}, kExitUsage, 0},
      {{"/WAIT:"}, kExitUsage, 0},
      {{"/WAIT:99999999999999999999"}, kExitUsage, 0},
  };
  for (const Case& c : cases) {
    const std::string label = c.args.empty() ? "none" : c.args[0];
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.code, c.code) << label << p.out;
    if (c.code == 0) {
      EXPECT_EQ(p.options.waitSeconds, c.seconds) << label;
    } else {
      EXPECT_NE(p.out.find("\nThe /WAIT value is not a number of seconds from 0 to 65535: "),
                std::string::npos)
          << label << p.out;
    }
  }
}

TEST_F(OptionsTest, UsageTextNamesBothValuedSwitches) {
  const Parsed p = parse({"/?"});
  EXPECT_NE(p.out.find("  /DROP:<file>    Create ASCII drop file after selection\n"
                       "  /CRITERION:     Specifies search criterion\n"
                       "  /WAIT:<seconds> How long a criterion waits for a nodelist rebuild"),
            std::string::npos);
  EXPECT_NE(p.out.find("Tessary"), std::string::npos);
}

TEST_F(OptionsTest, FdOptItems) {
  struct Case {
    const char* value;
    int has;
  };
  const Case cases[] = {
      {"ABC,nomouse", 1}, {"NOMOUSE", 1},  {",,NoMouse,", 1}, {" NOMOUSE", 0},
      {"NOMOUSE ", 0},    {"NOMOUSEX", 0}, {"", 0},           {"ABC", 0},
  };
  for (const Case& c : cases) {
    ::setenv("FDOPT", c.value, 1);
    EXPECT_EQ(fdOptHas("NOMOUSE"), c.has) << '"' << c.value << '"';
  }
  ::unsetenv("FDOPT");
  EXPECT_EQ(fdOptHas("NOMOUSE"), 0);

  // Only the first 511 characters are items; longer is refused by the parser.
  ::setenv("FDOPT", (std::string(505, 'x') + ",NOMOUSE").c_str(), 1);
  EXPECT_EQ(fdOptHas("NOMOUSE"), 0);
  ::setenv("FDOPT", (std::string(503, 'x') + ",NOMOUSE").c_str(), 1);
  EXPECT_EQ(fdOptHas("NOMOUSE"), 1);
}

TEST_F(OptionsTest, FdOptSetsNoMouseAndOverlongIsRefused) {
  ::setenv("FDOPT", "abc,NOMOUSE", 1);
  const Parsed fromFdOpt = parse({});
  EXPECT_EQ(fromFdOpt.code, 0);
  EXPECT_TRUE(fromFdOpt.options.noMouse);

  ::setenv("FDOPT", std::string(511, 'x').c_str(), 1);
  EXPECT_EQ(parse({}).code, 0);
  ::setenv("FDOPT", std::string(512, 'x').c_str(), 1);
  const Parsed p = parse({"/DROP:x"});
  EXPECT_EQ(p.code, kExitUsage);
  EXPECT_NE(p.out.find("\nThe FDOPT environment variable is longer than 511 characters\n"),
            std::string::npos);
}

TEST(SwitchMatching, Table) {
  struct Case {
    const char* argument;
    int unrecognised;
  };
  const Case cases[] = {
      {"/DROP:x", 0}, {"-drop=x", 0},    {"/D:x", 0},   {"/:x", 0},      {"/=x", 0},
      {"/DROP", 0},   {"/?", 0},         {"-H", 0},     {"/nomouse", 0}, {"/CRITERIONX:y", 1},
      {"/DR", 1},     {"DROP:x", 1},     {"", 1},       {"/", 1},        {"/H:x", 0},
      {"/?:", 0},     {"/NOMOUSE=1", 0}, {"/DROPS", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isUnrecognisedArgument(c.argument), c.unrecognised) << c.argument;

  std::string value = "kept";
  EXPECT_EQ(takeSwitchValue("/DROP", "DROP", value), 0);
  EXPECT_EQ(takeSwitchValue("/DROPX:y", "DROP", value), 0);
  EXPECT_EQ(takeSwitchValue("DROP:y", "DROP", value), 0);
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(takeSwitchValue("-Drop=", "DROP", value), 1);
  EXPECT_EQ(value, "");

  EXPECT_EQ(isFlagSwitch("-h", "H"), 1);
  EXPECT_EQ(isFlagSwitch("/HELP", "H"), 0);
  EXPECT_EQ(isFlagSwitch("H", "H"), 0);
}

}  // namespace
