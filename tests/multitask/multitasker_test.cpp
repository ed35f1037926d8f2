/*
 * Tests multitasker detection and time-slice release against a scripted DOS. The fixture installs
 * a fake interrupt handler before a test and takes it away afterwards. The tests set the fake's
 * answers, call the functions under test, and compare the returned kind, the global
 * activeMultitasker or the recorded interrupt calls. That global survives from one call to the
 * next, so the fixture and the table loop reset it to keep one case from colouring another. The
 * name table is checked without the fixture.
 */
#include "multitask/multitasker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"

namespace {

// Answers the three detection questions as a configured machine would and records every call.
class FakeDos final : public platform::DosInterface {
 public:
  bool desqView = false;
  std::uint8_t windowsAl = 0x00;
  std::uint8_t dosMajor = 5;
  std::uint8_t dosMinor = 0;
  std::vector<std::pair<int, std::uint16_t>> calls;  // interrupt number, AX on entry

  // AX is logged before an answer overwrites AL or AH, so the log holds what the caller asked. A
  // call that matches no branch leaves the registers as they came.
  void interrupt(std::uint8_t number, platform::Registers& r) override {
    calls.emplace_back(number, r.ax);
    // Setting CX and DX to the letters DE and SQ makes this an impossible date for DOS, which
    // answers AL = FFh; DESQview answers something else.
    if (number == 0x21 && r.ax == 0x2B01 && r.cx == 0x4445 && r.dx == 0x5351) {
      r.setAl(desqView ? 0x00 : 0xFF);
    } else if (number == 0x21 && r.ah() == 0x30) {
      // Major goes to AL and minor to AH: 20 and 10 come back as AX = 0A14h.
      r.setAl(dosMajor);
      r.setAh(dosMinor);
    } else if (number == 0x2F && r.ax == 0x1600) {
      r.setAl(windowsAl);
    }
  }
  bool readFar(std::uint16_t, std::uint16_t, std::uint8_t*, std::size_t) override { return false; }
};

class MultitaskerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setDos(&fake);
    activeMultitasker = kMultitaskerNone;
  }
  void TearDown() override {
    // The fake is a member of the fixture and dies with it, so the pointer has to be withdrawn
    // here, before the destructor runs.
    platform::setDos(nullptr);
    activeMultitasker = kMultitaskerNone;
  }
  FakeDos fake;
};

TEST_F(MultitaskerTest, DetectionTable) {
  struct Case {
    const char* what;
    bool desqView;
    std::uint8_t windowsAl;
    std::uint8_t major, minor;
    MultitaskerKind expected;
  };
  // The rows pin precedence and limits. DESQview beats Windows and OS/2 versions, and Windows
  // beats OS/2 versions. Windows counts from AL = 03h, while 80h and FFh do not count although
  // they are larger. At major 20, minor 9 still gives the 2.0 kind and minor 10 the 2.1 kind;
  // majors 10 and 19 give none whatever their minor.
  const Case cases[] = {
      {"plain DOS 5.0", false, 0x00, 5, 0, kMultitaskerNone},
      {"DOS 3.20", false, 0x00, 3, 20, kMultitaskerNone},
      {"DESQview", true, 0x00, 5, 0, kMultitaskerDesqView},
      {"DESQview inside Windows", true, 0x03, 5, 0, kMultitaskerDesqView},
      {"DESQview in an OS/2 box", true, 0x00, 20, 30, kMultitaskerDesqView},
      {"no enhanced mode (80h)", false, 0x80, 5, 0, kMultitaskerNone},
      {"Windows/386 2.x (01h)", false, 0x01, 5, 0, kMultitaskerNone},
      {"Windows/386 2.x (FFh)", false, 0xFF, 5, 0, kMultitaskerNone},
      {"version 2 reported", false, 0x02, 5, 0, kMultitaskerNone},
      {"Windows 3.x", false, 0x03, 5, 0, kMultitaskerWindows},
      {"Windows 4", false, 0x04, 7, 0, kMultitaskerWindows},
      {"Windows wins over an OS/2 version", false, 0x03, 20, 10, kMultitaskerWindows},
      {"OS/2 1.x box", false, 0x00, 10, 0, kMultitaskerNone},
      {"OS/2 1.x box, minor 30", false, 0x00, 10, 30, kMultitaskerNone},
      {"DOS 19.99", false, 0x00, 19, 99, kMultitaskerNone},
      {"OS/2 2.0", false, 0x00, 20, 0, kMultitaskerOs2v20},
      {"OS/2 2.0, minor 9", false, 0x00, 20, 9, kMultitaskerOs2v20},
      {"OS/2 2.1", false, 0x00, 20, 10, kMultitaskerOs2v21},
      {"OS/2 Warp 3", false, 0x00, 20, 30, kMultitaskerOs2v21},
      {"OS/2 Warp 4", false, 0x00, 20, 40, kMultitaskerOs2v21},
      {"later major", false, 0x00, 30, 0, kMultitaskerOs2v20},
  };
  for (const Case& c : cases) {
    fake.desqView = c.desqView;
    fake.windowsAl = c.windowsAl;
    fake.dosMajor = c.major;
    fake.dosMinor = c.minor;
    // Needed because a detection that finds nothing leaves the global alone: without the reset, a
    // "none" row after a Windows row would still read Windows in the second check.
    activeMultitasker = kMultitaskerNone;
    EXPECT_EQ(detectMultitasker(), c.expected) << c.what;
    EXPECT_EQ(activeMultitasker, c.expected) << c.what;
  }
}

TEST_F(MultitaskerTest, DetectorsRunInOrderAndStopAtFirstYes) {
  detectMultitasker();
  // With the fake's default answers nobody says yes, so the full sequence is logged, including the
  // DOS version being asked for twice.
  const std::vector<std::pair<int, std::uint16_t>> all = {
      {0x21, 0x2B01}, {0x2F, 0x1600}, {0x21, 0x3000}, {0x21, 0x3000}};
  EXPECT_EQ(fake.calls, all);

  fake.calls.clear();
  // A yes to the second question must keep both version queries from being issued.
  fake.windowsAl = 0x03;
  detectMultitasker();
  const std::vector<std::pair<int, std::uint16_t>> toWindows = {{0x21, 0x2B01}, {0x2F, 0x1600}};
  EXPECT_EQ(fake.calls, toWindows);
}

TEST_F(MultitaskerTest, NothingFoundLeavesActiveKindAlone) {
  activeMultitasker = kMultitaskerWindows;
  // The return value and the global may differ: the result says none while the earlier kind stays
  // active.
  EXPECT_EQ(detectMultitasker(), kMultitaskerNone);
  EXPECT_EQ(activeMultitasker, kMultitaskerWindows);
}

TEST_F(MultitaskerTest, ReleaseCallsTheActiveKindsRoutine) {
  using Calls = std::vector<std::pair<int, std::uint16_t>>;
  const Calls idle = {{0x2F, 0x1680}};
  struct Case {
    MultitaskerKind kind;
    Calls expected;
  };
  // The three DESQview calls are compared as a sequence, so their order matters as well as their
  // values. Kind 9 lies outside the named kinds and must raise no interrupt, just like none.
  const Case cases[] = {
      {kMultitaskerNone, {}},
      {kMultitaskerDesqView, {{0x15, 0x101A}, {0x15, 0x1000}, {0x15, 0x1025}}},
      {kMultitaskerWindows, idle},
      {kMultitaskerOs2v20, idle},
      {kMultitaskerOs2v21, idle},
      {static_cast<MultitaskerKind>(9), {}},
  };
  for (const Case& c : cases) {
    activeMultitasker = c.kind;
    fake.calls.clear();
    releaseTimeSlice();
    EXPECT_EQ(fake.calls, c.expected) << "kind " << c.kind;
  }
}

TEST_F(MultitaskerTest, HostAnswersAsPlainDos) {
  platform::setDos(nullptr);
  EXPECT_EQ(detectMultitasker(), kMultitaskerNone);
}

TEST(MultitaskerNames, TableByKind) {
  EXPECT_EQ(std::string(multitaskerName(kMultitaskerNone)), "No MultiTasker");
  EXPECT_EQ(std::string(multitaskerName(kMultitaskerDesqView)), "DesqView");
  EXPECT_EQ(std::string(multitaskerName(kMultitaskerWindows)), "MicroSoft Windows");
  EXPECT_EQ(std::string(multitaskerName(kMultitaskerOs2v20)), "OS/2 2.0");
  EXPECT_EQ(std::string(multitaskerName(kMultitaskerOs2v21)), "OS/2 2.1 or above");
  // A value without a name of its own must give the same text as none.
  EXPECT_EQ(std::string(multitaskerName(static_cast<MultitaskerKind>(7))), "No MultiTasker");
}

}  // namespace
