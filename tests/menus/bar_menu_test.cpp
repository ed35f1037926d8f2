#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_file.h"
#include "menu_screen.h"
#include "menus/hbar.h"
#include "menus/vbar.h"
#include "platform/terminal/key_codes.h"

namespace menus {
namespace {

namespace k = platform::keys;
using testing::appendSection;
using testing::MemoryFile;
using testing::MenuScreen;

constexpr uint8_t kNormal = 0x07;  // the desktop's menu defaults
constexpr uint8_t kSelect = 0x71;

// A pull-down in the framed window (10,2)-(30,8): entry k is on screen row 2 + k, its text
// from column 11.
struct PulldownFixture : ::testing::Test {
  PulldownFixture() {
    window = screen.desktop->openWindow(10, 2, 30, 8);
    screen.desktop->showWindow(window);
  }
  void fill(g_vbar& bar) {
    bar.addItem("Open", "Open a ^file^");
    bar.addItem("Save as", "Save under a new name");
    bar.addItem("Quit", "Leave");
  }
  MenuScreen screen;
  int window = 0;
};

TEST_F(PulldownFixture, ArrowsWrapAndOtherKeysEndTheChoice) {
  struct Case {
    std::vector<uint16_t> keys;
    int result;
    int selected;
  };
  const std::vector<Case> cases = {
      {{k::kDown, k::kEnter}, 13, 2},
      {{k::kDown, k::kDown, k::kDown, k::kEnter}, 13, 1},  // past the last: the first
      {{k::kUp, k::kEnter}, 13, 3},                        // before the first: the last
      {{k::kEnd, k::kHome, k::kTab}, 9, 1},
      {{k::kDown, k::kEnd, k::kRight}, 0x4D00, 3},
      {{k::kLeft}, 0x4B00, 1},
  };
  for (const Case& c : cases) {
    g_vbar bar(screen.desktop.get(), window, 1, 1);
    fill(bar);
    for (uint16_t key : c.keys) screen.keys({key});
    EXPECT_EQ(bar.run(), c.result);
    EXPECT_EQ(bar.selectedItem, c.selected);
  }
}

TEST_F(PulldownFixture, SelectedEntryIsPaintedWithItsHelpLine) {
  g_vbar bar(screen.desktop.get(), window, 1, 1);
  fill(bar);
  EXPECT_EQ(bar.width, 7);
  bar.draw();
  screen.keys({k::kDown});
  bar.run();
  // The screen as it stood while waiting after Down: the second entry selected.
  EXPECT_EQ(screen.textAt(11, 3, 7), "Open   ");
  EXPECT_EQ(screen.attrAt(14, 3), kNormal);
  EXPECT_EQ(screen.textAt(11, 4, 7), "Save as");
  EXPECT_EQ(screen.attrAt(11, 4), kSelect);
  EXPECT_EQ(screen.attrAt(17, 4), kSelect);
  EXPECT_EQ(screen.attrAt(18, 4), 0x07);
  EXPECT_EQ(screen.textAt(1, 25, 22), "Save under a new name ");

  // A caret switches the help line to the highlight and back.
  screen.keys({k::kTab});
  g_vbar again(screen.desktop.get(), window, 1, 1);
  fill(again);
  again.run();
  EXPECT_EQ(screen.textAt(1, 25, 12), "Open a file ");
  EXPECT_EQ(screen.attrAt(1, 25), 0x07);
  EXPECT_EQ(screen.attrAt(8, 25), 0x0E);
  EXPECT_EQ(screen.attrAt(11, 25), 0x0E);
  EXPECT_EQ(screen.attrAt(12, 25), 0x07);
  // The highlight spans the widest entry, not just the text.
  EXPECT_EQ(screen.attrAt(17, 3), kSelect);
  EXPECT_EQ(screen.attrAt(18, 3), 0x07);
}

TEST_F(PulldownFixture, TextsAreCutToTheWindowAndTheHelpLimit) {
  g_vbar bar(screen.desktop.get(), window, 2, 1);
  const std::string help(100, 'h');
  bar.addItem("An entry much wider than its window", help);
  EXPECT_EQ(std::string(bar.itemList.head->value.itemText), "An entry much wide");  // 30-10-2
  EXPECT_EQ(std::string(bar.itemList.head->value.helpText), std::string(80, 'h'));
  bar.run();
  EXPECT_EQ(screen.textAt(1, 25, 81), std::string(80, 'h') + " ");

  // An entry column beyond the window leaves no room, never a negative one.
  g_vbar outside(screen.desktop.get(), window, 40, 1);
  EXPECT_EQ(outside.addItem("Open", ""), 1);
  EXPECT_EQ(std::string(outside.itemList.head->value.itemText), "");
  EXPECT_EQ(outside.width, 0);
}

TEST_F(PulldownFixture, ClicksSelectAndChoose) {
  g_vbar bar(screen.desktop.get(), window, 1, 1);
  fill(bar);
  // Another entry: selected, the click taken, 0 returned.
  screen.click(12, 5);
  EXPECT_EQ(bar.run(), 0);
  EXPECT_EQ(bar.selectedItem, 3);
  EXPECT_EQ(screen.desktop->mouseClicked, 0);
  // The selected entry, anywhere across its width: Enter.
  screen.click(17, 5);
  EXPECT_EQ(bar.run(), 13);
  EXPECT_EQ(bar.selectedItem, 3);
  // Beyond the entries' width or below them: left for the menu bar.
  for (auto [col, row] : {std::pair{18, 3}, std::pair{12, 6}, std::pair{40, 1}}) {
    screen.click(col, row);
    EXPECT_EQ(bar.run(), 0);
    EXPECT_EQ(bar.selectedItem, 3);
    EXPECT_EQ(screen.desktop->mouseClicked, 1) << col << "," << row;
  }
}

std::vector<uint8_t> definitionFile() {
  std::vector<uint8_t> file;
  appendSection(file, "File", 1, 1, 16, 32, {{"Open", "Open a file"}, {"Quit", "Leave"}});
  appendSection(file, "Edit", 1, 1, 24, 81, {{"Cut", ""}, {"Copy", ""}, {"Paste", ""}});
  appendSection(file, "Tools", 3, 2, 40, 40,
                {{"Sort the list by name", "Sort"}, {"Count", "Count"}});
  return file;
}

TEST_F(PulldownFixture, LoadsANamedSectionOfADefinitionFile) {
  MemoryFile file(definitionFile());
  g_vbar bar(screen.desktop.get(), window, 1, 1);
  ASSERT_EQ(bar.loadItems(file, "Tools"), 1);
  EXPECT_EQ(bar.itemCol, 3);
  EXPECT_EQ(bar.firstRow, 2);
  ASSERT_EQ(bar.itemCount, 2);
  EXPECT_EQ(std::string(bar.itemList.head->value.itemText), "Sort the list by ");  // 30-10-3
  EXPECT_EQ(std::string(bar.itemList.tail->value.helpText), "Count");

  g_vbar missing(screen.desktop.get(), window, 4, 5);
  missing.addItem("Kept", "");
  EXPECT_EQ(missing.loadItems(file, "View"), 0);
  EXPECT_EQ(missing.itemCount, 1);
  EXPECT_EQ(missing.itemCol, 4);
  EXPECT_EQ(missing.firstRow, 5);
}

TEST_F(PulldownFixture, DamagedDefinitionFileStaysInsideTheScreen) {
  std::vector<uint8_t> bytes;
  appendSection(bytes, "Wild", -30000, 30000, 255, 255,
                {{std::string(255, 'x'), std::string(255, 'y')}, {"a", "b"}});
  bytes.resize(bytes.size() - 100);  // the second record is cut short
  MemoryFile file(bytes);
  g_vbar bar(screen.desktop.get(), window, 1, 1);
  ASSERT_EQ(bar.loadItems(file, "Wild"), 1);
  ASSERT_EQ(bar.itemCount, 1);
  EXPECT_EQ(std::string(bar.itemList.head->value.itemText), std::string(199, 'x'));
  EXPECT_EQ(std::string(bar.itemList.head->value.helpText), std::string(80, 'y'));
  bar.draw();
  screen.keys({k::kDown, k::kEnter});
  EXPECT_EQ(bar.run(), 13);
  EXPECT_EQ(bar.selectedItem, 1);
}

// More entries than 16 bits count: every one is there and can be chosen.
TEST_F(PulldownFixture, SectionOfMoreThan32767EntriesIsKeptWhole) {
  constexpr int kEntries = 40000;
  std::vector<testing::SectionEntry> entries;
  for (int i = 1; i <= kEntries; ++i)
    entries.push_back({"E" + std::to_string(i), "H" + std::to_string(i)});
  std::vector<uint8_t> bytes;
  appendSection(bytes, "Big", 1, 1, 8, 8, entries);
  MemoryFile file(bytes);
  g_vbar bar(screen.desktop.get(), window, 1, 1);
  ASSERT_EQ(bar.loadItems(file, "Big"), 1);
  EXPECT_EQ(bar.itemCount, kEntries);
  // The first entry is selected, with its help line; Up goes round to the last.
  screen.keys({k::kUp, k::kEnter});
  EXPECT_EQ(bar.run(), 13);
  EXPECT_EQ(bar.selectedItem, kEntries);
  EXPECT_EQ(screen.textAt(1, 25, 7), "H40000 ");
  EXPECT_EQ(screen.textAt(11, 3, 2), "E1");
  screen.keys({k::kDown, k::kEnter});
  EXPECT_EQ(bar.run(), 13);
  EXPECT_EQ(bar.selectedItem, 1);
}

// A bar with three titles; each pull-down has its own window below its title.
struct MenuBarFixture : ::testing::Test {
  MenuBarFixture() {
    g_desktop* d = screen.desktop.get();
    for (int i = 0; i < 3; ++i) {
      windows.push_back(d->openWindow(2 + 10 * i, 2, 20 + 10 * i, 7));
      pulldowns.push_back(std::make_unique<g_vbar>(d, windows.back(), 1, 1));
      pulldowns.back()->addItem("First " + std::to_string(i + 1), "");
      pulldowns.back()->addItem("Second " + std::to_string(i + 1), "");
    }
    bar = std::make_unique<g_hbar>(d);
    bar->addItem("File", 2, pulldowns[0].get());
    bar->addItem("Edit", 12, pulldowns[1].get());
    bar->addItem("Help", 22, pulldowns[2].get());
    bar->draw();
  }
  bool shown(int i) {
    g_window w;
    screen.desktop->findWindow(windows[static_cast<size_t>(i)], w);
    return w.shown != 0;
  }
  MenuScreen screen;
  std::vector<int> windows;
  std::vector<std::unique_ptr<g_vbar>> pulldowns;
  std::unique_ptr<g_hbar> bar;
};

TEST_F(MenuBarFixture, RightAndLeftWalkTheTitlesAround) {
  struct Case {
    std::vector<uint16_t> keys;
    int title;
    int entry;
  };
  const std::vector<Case> cases = {
      {{k::kEnter}, 1, 1},
      {{k::kRight, k::kDown, k::kEnter}, 2, 2},
      {{k::kRight, k::kRight, k::kRight, k::kEnter}, 1, 1},  // right from the last title
      {{k::kLeft, k::kDown, k::kEnter}, 3, 2},
  };
  for (const Case& c : cases) {
    bar->selectedItem = 0;
    bar->previousItem = 0;
    for (auto& p : pulldowns) p->selectedItem = 1;
    for (uint16_t key : c.keys) screen.keys({key});
    EXPECT_EQ(bar->run(), c.title);
    EXPECT_EQ(bar->lastKey, 13);
    EXPECT_EQ(pulldowns[static_cast<size_t>(c.title - 1)]->selectedItem, c.entry);
    // Only the chosen title's pull-down stays on the screen.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(i), i == c.title - 1) << c.title << " " << i;
    EXPECT_EQ(screen.attrAt(2 + 10 * (c.title - 1), 1), kSelect);
  }
}

TEST_F(MenuBarFixture, ClickingATitleOpensItsPulldown) {
  screen.click(13, 1);  // on "Edit"
  screen.click(14, 4);  // its second entry: selected, and the choice ends with a click
  EXPECT_EQ(bar->run(), 2);
  EXPECT_EQ(bar->lastKey, 0);
  EXPECT_EQ(pulldowns[1]->selectedItem, 2);
  EXPECT_FALSE(shown(0));
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(screen.attrAt(12, 1), kSelect);
  EXPECT_EQ(screen.attrAt(2, 1), kNormal);

  // The next run opens where it was left; a click on the selected entry chooses it.
  screen.click(14, 4);
  EXPECT_EQ(bar->run(), 2);
  EXPECT_EQ(bar->lastKey, 13);

  // A click beside every title keeps the pull-down open; the next key decides. Just past
  // "File", and below the titles in File's columns, are beside them too.
  screen.click(6, 1);
  screen.click(3, 9);
  screen.click(40, 1);
  screen.keys({k::kDown, k::kEsc});
  EXPECT_EQ(bar->run(), 2);
  EXPECT_EQ(bar->lastKey, 27);
  EXPECT_EQ(pulldowns[1]->selectedItem, 1);
}

}  // namespace
}  // namespace menus
