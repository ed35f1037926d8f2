#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "multitask/multitasker.h"
#include "platform/clock.h"
#include "platform/dos/dos.h"
#include "platform/terminal/key_codes.h"
#include "window/key_codes.h"

namespace {

namespace keys = platform::keys;

class FakeClock : public platform::Clock {
 public:
  int64_t calendarSeconds() override { return calendar; }
  int64_t steadyMilliseconds() override { return steady; }
  int64_t calendar = 1'700'000'000;
  int64_t steady = 0;
};

class KeyWaitTest : public DesktopTest {
 protected:
  void SetUp() override {
    platform::setClock(&clock);
    DesktopTest::SetUp();
  }
  void TearDown() override {
    desk.reset();
    platform::setClock(nullptr);
  }
  FakeClock clock;
};

TEST_F(KeyWaitTest, AnyKeyGivesTheCharacterOrTheScanWord) {
  const std::vector<std::pair<uint16_t, uint16_t>> cases = {
      {keys::kUp, 0x4800},
      {0x1E61, 97},
      {keys::kEnter, 13},
      {keys::kKeypadEnter, 13},
      {keys::kEsc, 27},
      {keys::kCtrlPgUp, 0x8400},
      {keys::kCtrlPgDn, 0x7600},
      {keys::kShiftTab, 0x0F00},
      {0x0082, 0x82},
  };
  for (const auto& [word, code] : cases) {
    term->pushKey(word);
    EXPECT_EQ(desk->getKey(0), code) << std::hex << word;
  }
}

TEST_F(KeyWaitTest, AKeyListSwallowsEverythingElse) {
  term->pushKeys({keys::kUp, 0x1E61, keys::kLeft, keys::kKeypadEnter});
  EXPECT_EQ(desk->getKey(27, 13, 0), 13);
  EXPECT_EQ(term->pendingEvents(), 0u);
  // An entry of 256 or more takes only its own key word.
  term->pushKeys({keys::kEnter, keys::kDown});
  EXPECT_EQ(desk->getKey(0x5000, 0), 0x5000);
  // The first entry wins; otherwise the last that accepts.
  struct ListCase {
    std::vector<uint16_t> list;
    uint16_t word;
    uint16_t result;
  };
  const std::vector<ListCase> lists = {
      {{13, keys::kEnter, 0}, keys::kEnter, 13},
      {{keys::kEnter, 13, 0}, keys::kEnter, keys::kEnter},
      {{27, 13, keys::kEnter, 0}, keys::kEnter, keys::kEnter},
      {{27, keys::kEnter, 13, 0}, keys::kEnter, 13},
      {{27, 13, keys::kEnter, 0}, keys::kKeypadEnter, 13},
  };
  for (const ListCase& c : lists) {
    term->pushKey(c.word);
    EXPECT_EQ(desk->getKey(std::span<const uint16_t>(c.list)), c.result)
        << ::testing::PrintToString(c.list) << " " << std::hex << c.word;
  }
}

TEST_F(KeyWaitTest, MouseClicks) {
  ASSERT_EQ(desk->initMouse(), 1);
  EXPECT_TRUE(term->mouseReporting());
  // Right: Esc where Esc is taken, swallowed elsewhere.
  term->pushMousePress(5, 5, 1);
  term->pushKey(keys::kEnter);
  EXPECT_EQ(desk->getKey(13, 0), 13);
  term->pushMousePress(5, 5, 1);
  EXPECT_EQ(desk->getKey(27, 13, 0), 27);
  EXPECT_EQ(desk->mouseClicked, 0);
  // Left: ends any wait with 0 and the 0-based cell.
  term->pushMousePress(12, 7, 0);
  EXPECT_EQ(desk->getKey(27, 13, 0), 0);
  EXPECT_EQ(desk->mouseClicked, 1);
  EXPECT_EQ(desk->mouseCol, 12);
  EXPECT_EQ(desk->mouseRow, 7);
  // A key right after a click must not look like another click.
  term->pushKey(keys::kDown);
  EXPECT_EQ(desk->getKey(0), 0x5000);
  EXPECT_EQ(desk->mouseClicked, 0);
}

TEST_F(KeyWaitTest, TheWheelEndsOnlyAWaitThatAsksForIt) {
  ASSERT_EQ(desk->initMouse(), 1);
  // Ordinary waits never see it: a message box stays, a list of keys is not matched.
  term->pushWheel(4, 6, true);
  term->pushKey(0x1E61);
  EXPECT_EQ(desk->getKey(0), 97);
  term->pushWheel(4, 6, false);
  term->pushKey(keys::kEsc);
  EXPECT_EQ(desk->getKey(27, 13, 0), 27);
  // A wait for the wheel gets each notch with the pointer's cell, and no click.
  term->pushWheel(4, 6, true);
  term->pushWheel(9, 2, false);
  EXPECT_EQ(desk->getKeyOrWheel(), window::keys::kWheelDown);
  EXPECT_EQ(desk->mouseCol, 4);
  EXPECT_EQ(desk->mouseRow, 6);
  EXPECT_EQ(desk->getKeyOrWheel(), window::keys::kWheelUp);
  EXPECT_EQ(desk->mouseCol, 9);
  EXPECT_EQ(desk->mouseClicked, 0);
  // Later plain waits ignore it again; with the mouse off so does a wait for it.
  term->pushWheel(1, 1, true);
  term->pushKey(keys::kTab);
  EXPECT_EQ(desk->getKey(0), 9);
  desk->disableMouse();
  term->pushWheel(1, 1, true);
  term->pushKey(keys::kTab);
  EXPECT_EQ(desk->getKeyOrWheel(), 9);
  // Turns made before the list takes the mouse are thrown away with the presses.
  term->pushWheel(1, 1, true);
  term->pushKey(keys::kEnter);
  desk->enableMouse();
  EXPECT_EQ(desk->getKeyOrWheel(), 13);
}

TEST_F(KeyWaitTest, DisabledMouseAndPressesBeforeEnableAreIgnored) {
  ASSERT_EQ(desk->initMouse(), 1);
  desk->disableMouse();
  term->pushMousePress(1, 1, 0);
  term->pushKey(keys::kTab);
  EXPECT_EQ(desk->getKey(0), 9);
  term->pushMousePress(1, 1, 0);
  term->pushKey(0x1E61);
  term->pushMousePress(2, 2, 1);
  desk->enableMouse();
  EXPECT_EQ(desk->getKey(0), 97);
  EXPECT_EQ(desk->mouseClicked, 0);
}

TEST_F(KeyWaitTest, NoMouseMeansNoFlagsAndNoReporting) {
  term->setHasMouse(false);
  EXPECT_EQ(desk->initMouse(), 0);
  EXPECT_EQ(desk->mousePresent, 0);
  EXPECT_EQ(desk->mouseEnabled, 0);
  EXPECT_FALSE(term->mouseReporting());
  term->pushMousePress(3, 3, 0);
  term->pushKey(keys::kEnter);
  EXPECT_EQ(desk->getKey(0), 13);
}

TEST_F(KeyWaitTest, IdleHookRunsFirstThenOnlyAfterTheInterval) {
  int calls = 0;
  desk->setIdleInterval(20);
  desk->setIdleHandler([&](g_desktop& d) {
    ++calls;
    d.printAt(d.backgroundWindow, "idle", 1, 1);
  });
  term->pushTimeout();
  term->pushKey(keys::kEnter);
  EXPECT_EQ(desk->getKey(0), 13);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(desk->lastIdleTime, clock.calendar);
  // What the hook drew reached the terminal before the wait.
  EXPECT_EQ(term->text(0, 0, 4), "idle");

  const std::vector<std::pair<int64_t, int>> steps = {
      {20'000, 1},  // exactly the interval: not yet
      {20'999, 1},
      {21'000, 2},  // more than 20 whole seconds
      {30'000, 2},
  };
  for (const auto& [at, expected] : steps) {
    clock.steady = at;
    term->pushTimeout();
    term->pushKey(keys::kEnter);
    desk->getKey(0);
    EXPECT_EQ(calls, expected) << at;
  }
  // The wait never blocks past the next call, and not at all with nothing due.
  EXPECT_GT(term->lastWaitTimeout(), 0);
  EXPECT_LE(term->lastWaitTimeout(), 21'000);

  // The calendar clock stepping back does not stop the hook.
  clock.calendar -= 3600;
  clock.steady = 50'000;
  term->pushTimeout();
  term->pushKey(keys::kEnter);
  desk->getKey(0);
  EXPECT_EQ(calls, 3);
}

TEST_F(KeyWaitTest, WithoutAHookTheWaitHasNoTimeout) {
  term->pushTimeout();
  term->pushKey(keys::kEnter);
  desk->getKey(0);
  EXPECT_EQ(term->lastWaitTimeout(), -1);
}

TEST_F(KeyWaitTest, QuitCallsTheHandlerOnceAndLaterWaitsGiveEsc) {
  int quits = 0;
  desk->setQuitHandler([&] { ++quits; });
  term->pushQuit();
  EXPECT_EQ(desk->getKey(13, 0), 27);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(desk->quitRequested());
  term->pushKey(keys::kEnter);
  EXPECT_EQ(desk->getKey(13, 0), 27);
  EXPECT_EQ(desk->getKey(0), 27);
  EXPECT_EQ(quits, 1);
}

// Without a tty every wait gets Esc, forever: a wait that cannot take it must end.
TEST_F(KeyWaitTest, AnUnattendedWaitThatCannotTakeEscEndsTheRun) {
  int quits = 0;
  desk->setQuitHandler([&] { ++quits; });
  term->pushKey(0x1E61);  // still someone typing: swallowed as usual
  EXPECT_EQ(desk->getKey(13, 0), 27);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(term->pendingEvents(), 0u);
}

TEST_F(KeyWaitTest, ScreenIsFlushedBeforeEveryWait) {
  desk->printAt(desk->backgroundWindow, "ready", 1, 1);
  term->pushKey(keys::kEnter);
  desk->getKey(0);
  EXPECT_EQ(term->text(0, 0, 5), "ready");
  // Nothing changed: the next flush sends no cells.
  term->pushKey(keys::kEnter);
  desk->getKey(0);
  EXPECT_EQ(term->changedCellsAtLastPresent(), 0);
}

TEST_F(KeyWaitTest, ASmallTerminalTakesNoKeysUntilItIsLargeEnough) {
  make(0, 60, 20);
  EXPECT_EQ(desk->columns, 80);
  EXPECT_EQ(desk->rows, 25);
  desk->printAt(desk->backgroundWindow, "corner", 75, 25);
  // Typed on the notice: nobody saw what they would do.
  term->pushKey(keys::kEnter);
  term->pushKey('x');
  term->pushResize(100, 30);
  term->pushKey('y');
  EXPECT_EQ(desk->getKey(0), 'y');
  EXPECT_EQ(term->columns(), 100);
  EXPECT_EQ(desk->columns, 100);
  EXPECT_EQ(desk->rows, 30);
  EXPECT_EQ(term->text(99, 29, 1), " ");
  EXPECT_EQ(term->screenUtf8().find("needs at least"), std::string::npos);
  // With nobody there to type, the wait ends as any other would, however small.
  term->pushResize(60, 20);
  EXPECT_EQ(desk->getKey(0), 27);
}

}  // namespace

namespace {

TEST_F(KeyWaitTest, ReadKeyBufferPeeksAndTakesWithoutWaiting) {
  term->setWhenEmpty(platform::HeadlessTerminal::WhenEmpty::kNothing);
  EXPECT_EQ(desk->readKeyBuffer(1), 0);
  term->pushKeys({keys::kUp, 0x1E61, 0x0082});
  EXPECT_EQ(desk->readKeyBuffer(0), 0x4800);
  EXPECT_EQ(desk->readKeyBuffer(1), 0x4800);
  EXPECT_EQ(desk->readKeyBuffer(1), 0x1E61);  // scan and character together
  EXPECT_EQ(desk->readKeyBuffer(0), 0x82);
  EXPECT_EQ(desk->getKey(0), 0x82);
}

// Every look for a key comes right after the time slice was given back: a multitasker
// gets our slice before we poll, never only after a key was already there.
TEST(KeyWaitTimeSlice, ReleasedBeforeEachLookForAKey) {
  std::vector<std::string> log;
  class LoggingDos final : public platform::DosInterface {
   public:
    explicit LoggingDos(std::vector<std::string>& log) : log_(log) {}
    void interrupt(std::uint8_t number, platform::Registers& r) override {
      if (number == 0x2F && r.ax == 0x1680) log_.push_back("release");
    }
    bool readFar(std::uint16_t, std::uint16_t, std::uint8_t*, std::size_t) override {
      return false;
    }

   private:
    std::vector<std::string>& log_;
  };
  class LoggingTerminal final : public platform::HeadlessTerminal {
   public:
    explicit LoggingTerminal(std::vector<std::string>& log) : log_(log) {}
    bool waitInput(int timeoutMs) override {
      log_.push_back(timeoutMs == 0 ? "look" : "wait");
      return HeadlessTerminal::waitInput(timeoutMs);
    }

   private:
    std::vector<std::string>& log_;
  };
  LoggingDos dos(log);
  platform::setDos(&dos);
  auto terminal = std::make_unique<LoggingTerminal>(log);
  LoggingTerminal* input = terminal.get();
  g_desktop desk(0, 0, ' ', std::move(terminal));
  activeMultitasker = kMultitaskerWindows;
  input->pushTimeout();
  input->pushKey(0x1E61);
  log.clear();
  EXPECT_EQ(desk.getKey(0), 'a');
  activeMultitasker = kMultitaskerNone;
  platform::setDos(nullptr);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), "release");
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "look") {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(log[i - 1], "release") << "look " << i << " without a release before it";
    }
  }
}

}  // namespace
