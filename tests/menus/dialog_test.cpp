/*
 * Drives a g_dialog on a headless terminal: a test adds buttons, queues keys or clicks, calls
 * run() and checks the result, selectedButton and the drawn cells. Input has to be queued before
 * run(), which takes it from the script. In these tests 13 means a button was chosen, 0 a click
 * that chose none, and a letter without a button comes back as itself. selectedButton counts from
 * 1 and carries over between runs.
 */
#include "menus/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_screen.h"
#include "platform/terminal/key_codes.h"

namespace menus {
namespace {

namespace k = platform::keys;
using testing::MenuScreen;

// Three different values, so a cell's attribute tells which of the dialog's colours drew it.
constexpr uint16_t kNormal = 0x07;
constexpr uint16_t kHotkey = 0x0E;
constexpr uint16_t kSelect = 0x70;

// Buttons in the framed window (20,10)-(60,14): interior (c, r) is screen (20 + c, 10 + r).
struct DialogFixture : ::testing::Test {
  DialogFixture() {
    window = screen.desktop->openWindow(20, 10, 60, 14);
    screen.desktop->showWindow(window);
    dialog = std::make_unique<g_dialog>(screen.desktop.get(), window, kNormal, kHotkey, kSelect);
  }
  // Members are destroyed in reverse order, so the dialog goes before the desktop whose raw
  // pointer it was given.
  MenuScreen screen;
  int window = 0;
  std::unique_ptr<g_dialog> dialog;
};

TEST_F(DialogFixture, HotkeysChooseInEitherCase) {
  dialog->addButton("^Y^es", 5, 2);
  dialog->addButton("^N^o", 15, 2);
  dialog->addButton("Can^c^el", 25, 2);
  EXPECT_EQ(dialog->buttonCount, 3);
  EXPECT_EQ(dialog->buttonList.head->value.hotkey, 'Y');
  EXPECT_EQ(dialog->buttonList.tail->value.hotkey, 'c');
  struct Case {
    char typed;
    int selected;
  };
  for (const Case& c : std::vector<Case>{{'n', 2}, {'N', 2}, {'y', 1}, {'C', 3}, {'c', 3}}) {
    dialog->selectedButton = 1;
    screen.text(std::string(1, c.typed));
    EXPECT_EQ(dialog->run(), 13) << c.typed;
    EXPECT_EQ(dialog->selectedButton, c.selected) << c.typed;
  }
  // Any other letter ends the choice unchanged.
  screen.text("q");
  EXPECT_EQ(dialog->run(), 'q');
  EXPECT_EQ(dialog->selectedButton, 3);
}

TEST_F(DialogFixture, LabelsAreDrawnWithoutCarets) {
  dialog->addButton("E^x^it", 2, 1);
  dialog->addButton("Plain", 10, 1);
  dialog->addButton("^O^k", 20, 1);
  dialog->addButton("a^bc^", 26, 1);  // no caret pair: shown as it stands
  dialog->draw();
  screen.keys({k::kEsc});
  dialog->run();
  EXPECT_EQ(screen.textAt(22, 11, 4), "Exit");
  EXPECT_EQ(screen.textAt(30, 11, 5), "Plain");
  EXPECT_EQ(screen.textAt(40, 11, 2), "Ok");
  EXPECT_EQ(screen.textAt(46, 11, 5), "a^bc^");
  // The selected button is one colour; the others show their hotkey.
  for (int col = 22; col < 26; ++col) EXPECT_EQ(screen.attrAt(col, 11), kSelect) << col;
  for (int col = 30; col < 35; ++col) EXPECT_EQ(screen.attrAt(col, 11), kNormal) << col;
  EXPECT_EQ(screen.attrAt(40, 11), kHotkey);
  EXPECT_EQ(screen.attrAt(41, 11), kNormal);
  // Hotkey 0 stands for none: neither the unpaired carets of the last button nor "Plain" sets one.
  EXPECT_EQ(dialog->buttonList.tail->value.hotkey, 0);
  EXPECT_EQ(dialog->buttonList.head->next->value.hotkey, 0);
}

TEST_F(DialogFixture, ArrowsAndTabsMoveAroundTheButtons) {
  dialog->addButton("One", 2, 1);
  dialog->addButton("Two", 8, 1);
  dialog->addButton("Three", 14, 1);
  struct Case {
    std::vector<uint16_t> keys;
    int selected;
  };
  // Each case starts on button 1 of 3. Up steps forward like Right and Tab, Down steps back, and
  // both ends wrap: Tab, Tab, Shift+Tab, Up goes 1, 2, 3, 2, 3.
  const std::vector<Case> cases = {
      {{k::kRight}, 2},
      {{k::kUp}, 2},
      {{k::kTab}, 2},
      {{k::kLeft}, 3},
      {{k::kDown}, 3},
      {{k::kShiftTab}, 3},
      {{k::kRight, k::kRight, k::kRight}, 1},  // right on the last: the first
      {{k::kTab, k::kTab, k::kShiftTab, k::kUp}, 3},
  };
  for (const Case& c : cases) {
    dialog->selectedButton = 1;
    for (uint16_t key : c.keys) screen.keys({key});
    screen.keys({k::kEnter});
    EXPECT_EQ(dialog->run(), 13);
    EXPECT_EQ(dialog->selectedButton, c.selected);
  }
  // Plain letters never choose a button without a hotkey.
  screen.text("t");
  EXPECT_EQ(dialog->run(), 't');
}

TEST_F(DialogFixture, ClicksSelectThenChoose) {
  dialog->addButton("^A^ccept", 5, 3);
  dialog->addButton("^C^ancel", 20, 3);
  // Screen row 13; "Cancel" covers columns 40-45.
  screen.click(45, 13);
  EXPECT_EQ(dialog->run(), 0);
  EXPECT_EQ(dialog->selectedButton, 2);
  EXPECT_EQ(screen.desktop->mouseClicked, 0);
  screen.click(40, 13);
  EXPECT_EQ(dialog->run(), 13);
  EXPECT_EQ(dialog->selectedButton, 2);
  // Just past the visible label, or on another row: no button.
  for (auto [col, row] : {std::pair{46, 13}, std::pair{40, 12}, std::pair{24, 13}}) {
    // Column 24 is one cell left of "Accept", which starts at 25. A miss leaves mouseClicked at 1,
    // while a hit clears it.
    screen.click(col, row);
    EXPECT_EQ(dialog->run(), 0);
    EXPECT_EQ(dialog->selectedButton, 2);
    EXPECT_EQ(screen.desktop->mouseClicked, 1);
  }
}

TEST_F(DialogFixture, LaterOfTwoEqualHotkeysWins) {
  dialog->addButton("^S^ave", 2, 1);
  dialog->addButton("^s^kip", 10, 1);
  // The capital matches the first button exactly, yet the second is chosen: case gives no
  // priority.
  screen.text("S");
  EXPECT_EQ(dialog->run(), 13);
  EXPECT_EQ(dialog->selectedButton, 2);
}

TEST(Dialog, WithoutButtonsKeysStillEndIt) {
  MenuScreen screen;
  const int window = screen.desktop->openWindow(20, 10, 60, 14);
  g_dialog dialog(screen.desktop.get(), window, kNormal, kHotkey, kSelect);
  // Tab and Right neither end the run nor move selectedButton, which is 1 even with an empty list.
  screen.keys({k::kTab, k::kRight});
  screen.text("x");
  EXPECT_EQ(dialog.run(), 'x');
  EXPECT_EQ(dialog.selectedButton, 1);
}

}  // namespace
}  // namespace menus
