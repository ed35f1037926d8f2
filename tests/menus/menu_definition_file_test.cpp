/*
 * Builds menu definition files in memory with appendSection and reads single sections back by name
 * with readMenuSection. Sections lie back to back, each a 38-byte header followed by its records,
 * so a later one is reached only by skipping the records the earlier headers declare. The damaged
 * files show what is kept when those sizes and the real bytes disagree: whole records stay, and a
 * section that cannot be reached is not found.
 */
#include "menus/menu_definition_file.h"

#include <gtest/gtest.h>

#include "memory_file.h"

namespace menus {
namespace {

using testing::appendSection;
using testing::MemoryFile;
using testing::SectionEntry;

// Three sections; the second is larger than 64 KiB, and its second record starts with the
// name of the third section exactly where a 16-bit skip would land.
std::vector<uint8_t> threeSections() {
  std::vector<uint8_t> file;
  appendSection(file, "File", 2, 1, 16, 32, {{"Open", "Open a ^file^"}, {"Quit", "Leave"}});
  // A record takes 128 + 128 = 256 bytes, so 257 of them make 65792. Cut to 16 bits that is 256,
  // the start of big[1].
  std::vector<SectionEntry> big(257, SectionEntry{"entry", "help"});
  big[1].text = "Tools";
  appendSection(file, "Edit", 2, 1, 128, 128, big);
  appendSection(file, "Tools", 3, 2, 20, 40,
                {{"Sort", "Sort the list"}, {"Count", "Count"}, {"Dump", ""}});
  return file;
}

TEST(MenuDefinitionFile, FindsTheThirdSectionBySkippingTheOthers) {
  MemoryFile file(threeSections());
  MenuDefinitionSection s = readMenuSection(file, "Tools");
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.itemCol, 3);
  EXPECT_EQ(s.firstRow, 2);
  ASSERT_EQ(s.entries.size(), 3u);
  EXPECT_EQ(s.entries[0].text, "Sort");
  EXPECT_EQ(s.entries[0].help, "Sort the list");
  EXPECT_EQ(s.entries[2].text, "Dump");
  EXPECT_EQ(s.entries[2].help, "");

  // The same handle is used again after reading the last section, so this passes only if the
  // search starts over from the beginning of the file.
  MenuDefinitionSection first = readMenuSection(file, "File");
  ASSERT_TRUE(first.found);
  ASSERT_EQ(first.entries.size(), 2u);
  EXPECT_EQ(first.entries[1].text, "Quit");
}

TEST(MenuDefinitionFile, NamesMustMatchExactly) {
  MemoryFile file(threeSections());
  for (const char* name : {"tools", "Tool", "Toolsx", "", "Missing"}) {
    MenuDefinitionSection s = readMenuSection(file, name);
    EXPECT_FALSE(s.found) << name;
    EXPECT_TRUE(s.entries.empty()) << name;
  }
}

TEST(MenuDefinitionFile, UnterminatedTextsAreCutAtTheLimit) {
  std::vector<uint8_t> bytes;
  const std::string longText(250, 'x');
  // Both texts fill their fields without a closing NUL. The help field has 5 bytes, so
  // appendSection has already cut "abcdefgh" to "abcde".
  appendSection(bytes, "Long", 1, 1, 250, 5, {{longText, "abcdefgh"}});
  MemoryFile file(bytes);
  MenuDefinitionSection s = readMenuSection(file, "Long");
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].text, std::string(kMenuTextLimit, 'x'));
  EXPECT_EQ(s.entries[0].help, "abcde");
}

TEST(MenuDefinitionFile, DamagedFilesEndTheSearchOrTheSection) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool found;
    size_t entries;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> b;
    appendSection(b, "Menu", 1, 1, 10, 10, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // The 98 bytes become 83: the second record ends at 78, and the 5 bytes left of the third do
    // not make an entry.
    b.resize(b.size() - 15);  // the last record is cut in half
    cases.push_back({"short last record", b, true, 2});
  }
  {
    std::vector<uint8_t> b;
    appendSection(b, "Menu", 1, 1, 10, 10, {{"a", "1"}}, 60000);
    cases.push_back({"count beyond the end", b, true, 1});
  }
  {
    std::vector<uint8_t> b;
    // The header declares 65535 records of 510 bytes but none follow, so the skip passes over
    // "Menu" as well. MemoryFile accepts a seek past its end; the next read there returns 0.
    appendSection(b, "Other", 1, 1, 255, 255, {}, 65535);
    appendSection(b, "Menu", 1, 1, 10, 10, {{"a", "1"}});
    cases.push_back({"skip beyond the end", b, false, 0});
  }
  {
    std::vector<uint8_t> b;
    appendSection(b, "Menu", 1, 1, 10, 10, {{"a", "1"}});
    // The name is intact in these 20 bytes, but a header needs all 38 to count.
    b.resize(20);
    cases.push_back({"short header", b, false, 0});
  }
  {
    std::vector<uint8_t> b;
    // Records of no bytes still count as entries, although a read of them returns 0 just as at the
    // end of the file.
    appendSection(b, "Menu", 1, 1, 0, 0, {{"", ""}, {"", ""}});
    cases.push_back({"empty records", b, true, 2});
  }
  cases.push_back({"empty file", {}, false, 0});
  for (Case& c : cases) {
    MemoryFile file(c.bytes);
    MenuDefinitionSection s = readMenuSection(file, "Menu");
    EXPECT_EQ(s.found, c.found) << c.what;
    EXPECT_EQ(s.entries.size(), c.entries) << c.what;
  }
}

}  // namespace
}  // namespace menus
