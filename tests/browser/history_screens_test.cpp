// "!" at the prompt, H in the detail window and --json '!' over a database rebuilt from one
// week's list to the next, and what they say when HISTORY is missing or damaged.
#include <string>

#include "browser/history_view.h"
#include "browser/json_lines.h"
#include "browser_fixture.h"
#include "nodelist/history_file.h"
#include "platform/files/file_ops.h"
#include "platform/terminal/key_codes.h"

namespace browser_test {
namespace {

namespace keys = platform::keys;
using Shot = RecordingTerminal::Shot;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const std::string kWeek1 =
    ";A FidoNet Nodelist for Friday, December 20, 1996 -- Day number 355 : 0\r\n" +
    std::string(kNodelist);
// Node Five gone, a new 2:280/106, Held One back to normal, the home node's sysop and flags
// changed, and in zone 1 the node of net 280 down.
const std::string kWeek2 = [] {
  std::string list = replaced(kWeek1, "Friday, December 20, 1996 -- Day number 355",
                              "Friday, December 27, 1996 -- Day number 362");
  list = replaced(list, ",5,Node_Five,Berlin,Nina_Five,49-30-5555,9600,CM\r\n", "");
  list = replaced(list, "Hold,102,", ",102,");
  list = replaced(list, ",100,Home_BBS,Berlin,John_Smith,49-30-1000,33600,CM,XA,V32B",
                  ",100,Home_BBS,Berlin,Jane_Smith,49-30-1000,33600,CM,XA,V34");
  list = replaced(list, ",1,One_In_Zone_One,", "Down,1,One_In_Zone_One,");
  list =
      replaced(list, "Host,281,", ",106,New_Node,Berlin,Ned_New,49-30-1060,9600,CM\r\nHost,281,");
  return list;
}();

class HistoryScreens : public BrowserTest {
 protected:
  void SetUp() override {
    dir_ = uniqueDirectory("tessary-history");
    compileFixture(dir_, kWeek1);
    open(compileFixture(dir_, kWeek2));
  }
  const Shot& shot(int index) const { return terminal_->shots.at(static_cast<size_t>(index)); }
  int find(const std::string& text, int from = 0) const { return terminal_->find(text, from); }
  // The list row that shows text, or an empty string.
  static std::string rowWith(const Shot& s, const std::string& text) {
    for (int r = 3; r <= 20; ++r) {
      if (s.row(r).find(text) != std::string::npos) return s.row(r);
    }
    return {};
  }
  std::string json(const std::string& text, std::string* problem = nullptr) {
    std::string out;
    browser::writeJsonLines(
        *database_, text, AKA{2, 280, 100, 0},
        [&](std::string_view piece) {
          out += piece;
          return true;
        },
        problem);
    return out;
  }
};

TEST_F(HistoryScreens, TheNewestListsChangesAreListedAndAnEntryThatStaysIsChosen) {
  // Down to the home node's line (the third: 1:280/1, 2:280/5, 2:280/100) and Enter.
  keys({keys::kDown, keys::kDown, keys::kEnter});
  FDNFind* chosen = controller_->searchFor("!");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 100, 0}));

  const int list = find(" Changes in FidoNet day 362, Friday 1996-12-27 ");
  ASSERT_GE(list, 0);
  const Shot& s = shot(list);
  EXPECT_NE(rowWith(s, "~ 1:280/1").find("One In Zone One"), std::string::npos) << s.text;
  EXPECT_NE(rowWith(s, "~ 1:280/1").find("status"), std::string::npos) << s.text;
  // A removed entry's line shows what it was.
  const std::string removed = rowWith(s, "- 2:280/5");
  EXPECT_NE(removed.find("Node Five"), std::string::npos) << s.text;
  EXPECT_NE(removed.find("removed: system: Node Five"), std::string::npos) << removed;
  EXPECT_NE(rowWith(s, "~ 2:280/100").find("Home BBS"), std::string::npos) << s.text;
  EXPECT_NE(rowWith(s, "~ 2:280/100").find("sysop, flags"), std::string::npos) << s.text;
  EXPECT_NE(rowWith(s, "~ 2:280/102").find("status"), std::string::npos) << s.text;
  EXPECT_NE(rowWith(s, "+ 2:280/106").find("New Node"), std::string::npos) << s.text;
  EXPECT_NE(rowWith(s, "+ 2:280/106").find("added"), std::string::npos) << s.text;
  // Nothing that stayed as it was.
  EXPECT_EQ(rowWith(s, "2:280/7 "), "") << s.text;
}

TEST_F(HistoryScreens, AnAddressNarrowsTheListAndARemovedEntryShowsWhatItWas) {
  // Enter and Tab on the removed node show its last fields and choose nothing; Tab on the
  // new one shows its details, Esc goes back to the prompt.
  keys({keys::kEnter, keys::kEsc, keys::kTab, keys::kEsc, keys::kEnd, keys::kTab, keys::kEsc,
        keys::kEsc});
  EXPECT_EQ(controller_->searchFor("!2:280/?"), nullptr);
  const int list = find(" Changes in FidoNet day 362");
  ASSERT_GE(list, 0);
  EXPECT_EQ(rowWith(shot(list), "1:280/1"), "") << shot(list).text;
  EXPECT_NE(rowWith(shot(list), "- 2:280/5"), "") << shot(list).text;
  const int box = find("2:280/5 was removed in FidoNet day 362", list);
  ASSERT_GT(box, list);
  EXPECT_NE(shot(box).text.find("sysop: Nina Five"), std::string::npos) << shot(box).text;
  EXPECT_GT(find("2:280/5 was removed", box + 1), box);
  const int details = find("SysOp: Ned New", box);
  EXPECT_GT(details, box);

  // One entry, and an address with nothing changed says so.
  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("!2:280/7"), nullptr);
  EXPECT_TRUE(terminal_->everShowed("Nothing of 2:280/7 changed in FidoNet day 362"));
}

TEST_F(HistoryScreens, HInTheDetailsShowsTheEntrysWholeHistory) {
  // A third week: the home node removed, then back in the fourth.
  const std::string week3 = replaced(
      replaced(kWeek2, "December 27, 1996 -- Day number 362", "January 3, 1997 -- Day number 003"),
      ",100,Home_BBS,Berlin,Jane_Smith,49-30-1000,33600,CM,XA,V34\r\n", "");
  compileFixture(dir_, week3);
  open(compileFixture(dir_, replaced(kWeek2, "December 27, 1996 -- Day number 362",
                                     "January 10, 1997 -- Day number 010")));
  keys({keys::kTab});
  type("H");
  keys({keys::kEsc, keys::kEsc, keys::kEsc});
  controller_->searchFor("!2:280/100");
  const int history = find(" History of 2:280/100 ");
  ASSERT_GE(history, 0);
  const Shot& s = shot(history);
  const std::string lines[] = {
      "FidoNet day 355, Friday 1996-12-20", "listed already",
      "FidoNet day 362, Friday 1996-12-27", "changed",
      "sysop: John Smith -> Jane Smith",    "flags: CM,XA,V32B -> CM,XA,V34",
      "FidoNet day 003, Friday 1997-01-03", "removed",
      "FidoNet day 010, Friday 1997-01-10", "added again"};
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = s.text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << s.text;
    at = found;
  }
  // The details window is there again after it, and the list behind it.
  EXPECT_GT(find("SysOp: Jane Smith", history), history);
}

TEST_F(HistoryScreens, JsonLinesGiveTheSameChangesAsObjects) {
  const std::string all = json("!");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5) << all;
  EXPECT_NE(all.find("{\"change\":\"removed\",\"address\":\"2:280/5\",\"list\":{\"network\":"
                     "\"FidoNet\",\"day\":\"362\",\"date\":\"1996-12-27\"},\"system\":\"Node "
                     "Five\",\"fields\":{\"system\":\"Node Five\",\"location\":\"Berlin\""),
            std::string::npos)
      << all;
  EXPECT_EQ(json("!2:280/100"),
            "{\"change\":\"changed\",\"address\":\"2:280/100\",\"list\":{\"network\":\"FidoNet\","
            "\"day\":\"362\",\"date\":\"1996-12-27\"},\"system\":\"Home BBS\",\"fields\":{"
            "\"sysop\":{\"old\":\"John Smith\",\"new\":\"Jane Smith\"},\"flags\":{\"old\":"
            "\"CM,XA,V32B\",\"new\":\"CM,XA,V34\"}}}\n");
  EXPECT_EQ(json("!1:?"), json("!1:280/1"));
  EXPECT_EQ(json("!3:?"), "");
}

TEST_F(HistoryScreens, ADamagedOrMissingHistoryIsSaidAndTheBrowserGoesOn) {
  const std::string history = databaseDir_ + "HISTORY";
  const std::string good = test_files::readFile(history);
  struct Case {
    const char* what;
    std::string text;
    const char* said;
  };
  const Case cases[] = {
      {"cut", good.substr(0, good.size() / 2), "is damaged"},
      {"garbage", "TESSARY HISTORY 1\n=\tnot a date\n\x01\x02\nEND\n", "is damaged (line 2"},
      {"gone", "", "keeps no history of changes yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.text.empty()) {
      fs::remove(history);
    } else {
      writeFile(history, c.text);
    }
    std::string problem;
    EXPECT_EQ(json("!", &problem), "");
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    keys({keys::kEsc});
    EXPECT_EQ(controller_->searchFor("!"), nullptr);
    EXPECT_TRUE(terminal_->everShowed(c.said));
    // Everything else works as before.
    FDNFind* chosen = controller_->searchFor("2:280/100");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->address(), (AKA{2, 280, 100, 0}));
  }
}

}  // namespace
TEST_F(HistoryScreens, AfterASwapTheChangesAreThoseOfTheListsOpened) {
  // A rebuild from week 1 alone takes the folder's name: its HISTORY knows nothing of day 362.
  const fs::path next = uniqueDirectory("tessary-history-next");
  compileFixture(next, kWeek1);
  const std::string before = json("!");
  ASSERT_NE(before.find("\"day\":\"362\""), std::string::npos) << before;
  std::string held = databaseDir_;
  held.pop_back();
  ASSERT_EQ(platform::fileOps().exchange((next / "db").string(), held), 0);
  EXPECT_EQ(json("!"), before);
  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("!"), nullptr);
  EXPECT_TRUE(terminal_->everShowed(" Changes in FidoNet day 362, Friday 1996-12-27 "));
  // Once the compile has taken the old folder away, its history is gone with it: the new
  // one's lists are not this index's, and the database did keep a history, so the answer is
  // that it changed, not that it never had one.
  fs::remove_all(next / "db");
  std::string problem;
  EXPECT_EQ(json("!", &problem), "");
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(database_->anyFileChanged());
  const std::string changed = database_->changedFileMessage();
  EXPECT_NE(changed.find("HISTORY has changed since the index was built; run tessary-compile"),
            std::string::npos)
      << changed;
  keys({keys::kEsc, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("!"), nullptr);
  EXPECT_TRUE(terminal_->everShowed("HISTORY has changed since the index"))
      << terminal_->screens.back();
  EXPECT_FALSE(terminal_->everShowed("keeps no history of changes yet"));
  fs::remove_all(next);
}

}  // namespace browser_test
