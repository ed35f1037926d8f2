#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop_fixture.h"

namespace {

using DesktopStyleTest = DesktopTest;

TEST_F(DesktopStyleTest, MiddleRow) {
  const std::vector<std::vector<int>> cases = {{0, 25, 10}, {1, 50, 23}, {2, 25, 12}, {3, 25, 10}};
  for (const auto& c : cases) {
    make(c[0], 80, c[1]);
    EXPECT_EQ(desk->middleRow(), c[2]) << "style " << c[0] << " rows " << c[1];
  }
}

TEST_F(DesktopStyleTest, BackgroundsByStyle) {
  make(0);
  EXPECT_EQ(text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(attr(40, 12), 0x07);
  g_window bg;
  ASSERT_TRUE(desk->findWindow(desk->backgroundWindow, bg));
  EXPECT_EQ(bg.shadow, 0);
  EXPECT_EQ(bg.frameStyle, 2);
  EXPECT_EQ(bg.x2, 80);
  EXPECT_EQ(bg.y2, 25);

  make(2);
  EXPECT_EQ(text(1, 2, 80), std::string(80, static_cast<char>(205)));
  EXPECT_EQ(attr(1, 2), 0x01);
  EXPECT_EQ(text(1, 24, 80), std::string(80, static_cast<char>(196)));
  EXPECT_EQ(attr(80, 24), 0x01);
  EXPECT_EQ(text(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(attr(1, 25), 0x07);

  make(3);
  EXPECT_EQ(ch(1, 1), 218);
  EXPECT_EQ(ch(80, 4), 217);
  EXPECT_EQ(attr(1, 1), 0x71);
  EXPECT_EQ(attr(40, 2), 0x71);
  EXPECT_EQ(text(1, 24, 80), std::string(80, static_cast<char>(196)));
  EXPECT_EQ(attr(1, 24), 0x01);
  EXPECT_EQ(attr(1, 25), 0x07);
  ASSERT_TRUE(desk->findWindow(desk->backgroundWindow, bg));
  EXPECT_EQ(bg.y1, 5);
  EXPECT_EQ(desk->activeWindow, desk->backgroundWindow);
}

TEST_F(DesktopStyleTest, SizeComesFromTheTerminalButIsAtLeast80By25) {
  const std::vector<std::vector<int>> cases = {
      {80, 25, 80, 25}, {132, 50, 132, 50}, {40, 10, 80, 25}, {100, 20, 100, 25}};
  for (const auto& c : cases) {
    make(1, c[0], c[1]);
    EXPECT_EQ(desk->columns, c[2]);
    EXPECT_EQ(desk->rows, c[3]);
    // A terminal smaller than the desktop shows the part that fits.
    desk->printAt(desk->backgroundWindow, "fit", std::min(c[0], c[2]) - 2, std::min(c[1], c[3]));
    desk->flush();
    EXPECT_EQ(term->text(std::min(c[0], c[2]) - 3, std::min(c[1], c[3]) - 1, 3), "fit");
  }
}

TEST_F(DesktopStyleTest, RestoresTheScreenOnce) {
  make(1);
  const int id = desk->openTitledWindow(10, 5, 40, 12, " x ", 1, "", 0);
  desk->showWindow(id);
  desk->setCursorShape(id, 0);
  desk->restoreScreen();
  desk->restoreScreen();
  EXPECT_EQ(desk->restored, 1);
  EXPECT_EQ(term->restoreCount(), 1);
  EXPECT_EQ(term->rowText(5), std::string(80, ' '));
  EXPECT_EQ(term->cursor().col, 0);
  EXPECT_EQ(term->cursor().row, 0);
  EXPECT_EQ(term->cursor().shape, platform::CursorShape::kUnderline);
}

// Says on the error output when the terminal is given back, so a death test can see the
// order of events.
class ReportingTerminal : public platform::HeadlessTerminal {
 public:
  void restore() override {
    std::fputs("[terminal restored]", stderr);
    std::fflush(stderr);
  }
};

int g_failCode = 0;
bool failCode(int code) { return code == g_failCode; }

void failOn(int code) {
  g_failCode = code;
  g_desktop::setAllocationProbe(&failCode);
  // The message goes to standard output; the death test reads the error output.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST(DesktopAllocationDeathTest, FailureRestoresThenReportsTheCodeAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int code : {2, 3}) {
    // During construction only what was already captured is restored.
    EXPECT_EXIT(
        {
          failOn(code);
          g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
        },
        ::testing::ExitedWithCode(1),
        "\\[terminal restored\\]\nMemory allocation failure\nExit code " + std::to_string(code) +
            "\nCoreleft [0-9]+\n")
        << code;
  }
  EXPECT_EXIT(
      {
        g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
        failOn(4);
        desk.openTitledWindow(1, 1, 10, 10, "t", 0, "f", 0);
      },
      ::testing::ExitedWithCode(1),
      "\\[terminal restored\\]\nMemory allocation failure\nExit code 4\n");
  EXPECT_EXIT(
      {
        g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
        const int id = desk.openWindow(1, 1, 10, 10);
        desk.showWindow(id);
        failOn(1);
        desk.printAt(id, "x", 1, 1);
      },
      ::testing::ExitedWithCode(1), "Exit code 1\n");
  EXPECT_EXIT(
      {
        failOn(0);
        g_desktop::allocationFailure(nullptr, 5);
      },
      ::testing::ExitedWithCode(1), "^\nMemory allocation failure\nExit code 5\n");
  // The run's cleanup comes after the terminal is back and before the message.
  EXPECT_EXIT(
      {
        g_desktop desk(1, 0, ' ', std::make_unique<ReportingTerminal>());
        g_desktop::setFailureCleanup([] {
          std::fputs("[cleaned up]", stderr);
          std::fflush(stderr);
        });
        failOn(4);
        desk.openTitledWindow(1, 1, 10, 10, "t", 0, "f", 0);
      },
      ::testing::ExitedWithCode(1),
      "\\[terminal restored\\]\\[cleaned up\\]\nMemory allocation failure\nExit code 4\n");
}

}  // namespace
