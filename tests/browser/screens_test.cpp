#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>

#include "browser_fixture.h"
#include "platform/terminal/key_codes.h"

namespace browser_test {
namespace {

namespace keys = platform::keys;
using Shot = RecordingTerminal::Shot;

constexpr uint8_t kBar = kColours[FDTessary::kBarColour];

// Net 2:500: its host and nodes 1 to nodes, node n run by Sysop_n at System_n.
std::string longNet(int nodes) {
  std::string list =
      ";S Long net\r\nZone,2,Zone_Two,Europe,Zed,49-1-0,9600,CM\r\n"
      "Host,500,System_0,Town,Sysop_0,49-2-0,9600,CM\r\n";
  for (int n = 1; n <= nodes; ++n) {
    const std::string i = std::to_string(n);
    list += "," + i + ",System_" + i + ",Town,Sysop_" + i + ",49-2-" + i + ",9600,CM\r\n";
  }
  return list;
}

// Steady time that moves only when a test says so.
class ManualClock : public platform::Clock {
 public:
  int64_t calendarSeconds() override { return 1'800'000'000 + now / 1000; }
  int64_t steadyMilliseconds() override { return now; }
  int64_t now = 1'000'000;
};

// The list line under the bar (1 = first list row), 0 when no row carries the bar.
int barLine(const Shot& shot) {
  for (int r = 3; r <= 20; ++r) {
    if (shot.attr(3, r) == kBar) return r - 2;
  }
  return 0;
}

class Screens : public BrowserTest {
 protected:
  const Shot& shot(int index) const { return terminal_->shots.at(static_cast<size_t>(index)); }
  int find(const std::string& text, int from = 0) const { return terminal_->find(text, from); }

  // Runs the queued actions, one per idle call, before the controller's freeze check.
  void scriptIdle(std::deque<std::function<void()>> actions) {
    platform::setClock(&clock_);
    idleActions_ = std::move(actions);
    desktop_->setIdleHandler([this](g_desktop& d) {
      if (!idleActions_.empty()) {
        idleActions_.front()();
        idleActions_.pop_front();
      }
      controller_->checkFreeze(d);
    });
  }
  fs::path semaphore() const { return fs::path(semaphoreDir_) / "FDNC.NOW"; }

  JumpingClock clock_;
  std::deque<std::function<void()>> idleActions_;
};

TEST_F(Screens, RightAndLeftMoveBetweenLevelsAndKeepPositions) {
  keys({keys::kDown, keys::kRight, keys::kLeft, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("?:"), nullptr);

  const int zones = find(" Zones ");
  ASSERT_GE(zones, 0);
  EXPECT_NE(shot(zones).row(3).find("Zoe Coordinator"), std::string::npos);
  const int nets = find(" Nets in zone 2 ", zones);
  ASSERT_GT(nets, zones);
  // The zone entry, the region and the hosts; a net above 32767 stays unsigned.
  for (const char* net : {"Zed Zoner", "(Region)", "Hans Host", "40000"}) {
    EXPECT_NE(shot(nets).text.find(net), std::string::npos) << net;
  }
  const int back = find(" Zones ", nets);
  ASSERT_GT(back, nets);
  EXPECT_EQ(barLine(shot(back)), 2);  // on zone 2, where Right left it
  EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeAbandoned);
}

TEST_F(Screens, NodeListFrameColumnsAndLegend) {
  keys({keys::kEsc});
  controller_->searchFor("2:280/?");
  const int nodes = find(" Nodes in net 2:280 ");
  ASSERT_GE(nodes, 0);
  const Shot& s = shot(nodes);
  EXPECT_EQ(s.row(3).rfind("│ 0     Hans Host                    Net 280      ", 0), 0u)
      << s.row(3);
  // Status right-aligned in columns 68 to 75; a host shows none.
  for (auto [r, status] :
       {std::pair{4, "(Hub) │"}, {8, "(Pvt) │"}, {9, "(Hold) │"}, {10, "(Down) │"}}) {
    EXPECT_NE(s.row(r).find(status), std::string::npos) << s.row(r);
  }
  EXPECT_EQ(s.row(3).find('('), std::string::npos);
  EXPECT_EQ(barLine(s), 1);
  EXPECT_EQ(s.attr(3, 4), kColours[FDTessary::kTextColour]);  // lines off the bar

  EXPECT_EQ(s.row(21).rfind("├──", 0), 0u) << s.row(21);
  EXPECT_NE(s.row(22).find("Enter-Select  Tab-Verbose  Esc-Abort   ← -Nets   → -Points"),
            std::string::npos)
      << s.row(22);
  EXPECT_EQ(s.attr(11, 22), kColours[FDTessary::kKeyNameColour]);  // "Enter"
  EXPECT_EQ(s.attr(16, 22), kColours[FDTessary::kTextColour]);     // "-Select"
  EXPECT_EQ(s.attr(50, 22), kColours[FDTessary::kKeyNameColour]);  // the left arrow
  EXPECT_NE(s.row(23).find("Esc to Exit"), std::string::npos);
}

TEST_F(Screens, WithoutColoursTheBarAndTheFieldAreReverseAndTheRestPlain) {
  open(databaseDir_, false, true);
  type("2:280/?\r");
  keys({keys::kEsc, keys::kEsc});
  EXPECT_EQ(controller_->promptForAddress(), nullptr);
  const int nodes = find(" Nodes in net 2:280 ");
  ASSERT_GE(nodes, 0);
  const Shot& s = shot(nodes);
  EXPECT_EQ(s.attr(3, 3), 0x70);    // the bar, on the first line
  EXPECT_EQ(s.attr(3, 4), 0x07);    // the other lines
  EXPECT_EQ(s.attr(1, 3), 0x07);    // the frame
  EXPECT_EQ(s.attr(11, 22), 0x0F);  // "Enter" in the legend
  EXPECT_EQ(s.attr(16, 22), 0x07);
  const int prompt = find("Address :");
  ASSERT_GE(prompt, 0);
  EXPECT_EQ(shot(prompt).attr(21, 10), 0x70);  // the field while it is edited
}

TEST_F(Screens, LeftFromNodesForgetsTheNodePositionButASearchKeepsIt) {
  // Node 5 is line 3 and has no points: the node list comes back on it. Left then shows
  // the nets with the bar on 2:280 (after 2:2 and 2:24), though they were never shown.
  keys({keys::kDown, keys::kDown, keys::kRight, keys::kEnter, keys::kLeft, keys::kRight,
        keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:280/?"), nullptr);

  const int noPoints = find("No Points Found");
  ASSERT_GE(noPoints, 0);
  const int again = find(" Nodes in net 2:280 ", noPoints);
  ASSERT_GT(again, noPoints);
  EXPECT_EQ(barLine(shot(again)), 3);
  const int nets = find(" Nets in zone 2 ", again);
  ASSERT_GT(nets, again);
  EXPECT_EQ(barLine(shot(nets)), 3);
  const int nodes = find(" Nodes in net 2:280 ", nets);
  ASSERT_GT(nodes, nets);
  EXPECT_EQ(barLine(shot(nodes)), 1);

  // The next search of the same level starts where the bar was left.
  keys({keys::kDown, keys::kEsc});
  controller_->searchFor("2:280/?");
  const int later = find(" Nodes in net 2:280 ", nodes + 1);
  ASSERT_GT(later, nodes);
  EXPECT_EQ(controller_->nodeListPosition, 2);
  // Started on line 1, the last screen would show the bar there.
  keys({keys::kEsc});
  controller_->searchFor("2:280/?");
  EXPECT_EQ(barLine(terminal_->shots.back()), 2);
}

TEST_F(Screens, ARememberedLineCountsOnlyInItsOwnList) {
  struct Step {
    const char* text;
    std::vector<uint16_t> keys;
    const char* title;  // the list whose first screen is looked at
    int bar;
  };
  // Each step runs after the ones before it, in one controller.
  const Step steps[] = {
      {"2:280/?", {keys::kDown, keys::kDown, keys::kDown, keys::kEsc}, " Nodes in net 2:280 ", 1},
      {"2:280/?", {keys::kEsc}, " Nodes in net 2:280 ", 4},  // the same list: kept
      {"2:281/?", {keys::kEsc}, " Nodes in net 2:281 ", 1},  // another net's list
      {"2:?", {keys::kDown, keys::kEsc}, " Nets in zone 2 ", 1},
      {"1:?", {keys::kEsc}, " Nets in zone 1 ", 1},                           // another zone's nets
      {"2:280/?", {keys::kLeft, keys::kEsc}, " Nets in zone 2 ", 3},          // Left: on 2:280
      {"2:280/100.?", {keys::kLeft, keys::kEsc}, " Nodes in net 2:280 ", 5},  // on node 100
      {"2:280/?", {keys::kDown, keys::kDown, keys::kLeft, keys::kLeft, keys::kEsc}, " Zones ", 2},
  };
  for (const Step& step : steps) {
    const int from = static_cast<int>(terminal_->shots.size());
    terminal_->pushKeys(std::vector<uint16_t>(step.keys));
    EXPECT_EQ(controller_->searchFor(step.text), nullptr);
    // A step that moves first shows its own list before the one looked at.
    const int at = find(step.title, from);
    ASSERT_GE(at, from) << step.text << " never showed " << step.title;
    EXPECT_EQ(barLine(shot(at)), step.bar) << step.text << " " << step.title;
  }
}

TEST_F(Screens, DigitsTypedTogetherFindANumberAndAPauseStartsAgain) {
  ManualClock clock;
  platform::setClock(&clock);
  // A timeout runs the idle hook, which lets two seconds pass.
  desktop_->setIdleHandler([&clock](g_desktop&) { clock.now += 2000; });
  type("103");
  terminal_->pushTimeout();
  type("7");
  type("9");  // 79 names no node: the bar stays on 7
  keys({keys::kDown, keys::kEsc});
  controller_->searchFor("2:280/?");

  const int nodes = find(" Nodes in net 2:280 ");
  ASSERT_GE(nodes, 0);
  const int typed = find("Go to 103", nodes);
  ASSERT_GT(typed, nodes);
  EXPECT_EQ(barLine(shot(typed)), 8);
  EXPECT_NE(shot(typed).row(23).find("└─ Go to 103 ──"), std::string::npos) << shot(typed).row(23);
  const int seven = find("Go to 7 ", typed);
  ASSERT_GT(seven, typed);
  EXPECT_EQ(barLine(shot(seven)), 4);
  const int seventyNine = find("Go to 79", seven);
  ASSERT_GT(seventyNine, seven);
  EXPECT_EQ(barLine(shot(seventyNine)), 4);
  // The next key takes the note away and gives the frame back.
  const Shot& after = terminal_->shots.back();
  EXPECT_EQ(barLine(after), 5);
  EXPECT_EQ(after.text.find("Go to"), std::string::npos);
  EXPECT_EQ(after.row(23).rfind("└────", 0), 0u) << after.row(23);
}

// A net four screens long: wherever the bar goes, by page, to either end or by a typed
// number far below the first page, each row shows its own node's sysop and system.
TEST_F(Screens, EveryRowOfALongNetShowsItsOwnEntry) {
  constexpr int kNodes = 75;
  open(compileFixture(dir_, longNet(kNodes)));
  ManualClock clock;
  platform::setClock(&clock);
  type("62");
  keys({keys::kHome, keys::kCtrlPgDn, keys::kPgUp, keys::kUp, keys::kCtrlPgUp, keys::kPgDn,
        keys::kPgDn, keys::kEnd, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:500/?"), nullptr);

  const int first = find(" Nodes in net 2:500 ");
  ASSERT_GE(first, 0);
  // The node numbers under the bar, shot after shot, and every row checked on the way.
  std::vector<int> barNodes;
  for (int i = first; i < static_cast<int>(terminal_->shots.size()); ++i) {
    const Shot& s = shot(i);
    if (s.text.find(" Nodes in net 2:500 ") == std::string::npos) continue;
    for (int r = 3; r <= 20; ++r) {
      const std::string row = s.row(r);
      const size_t at = row.find(' ') + 1;
      ASSERT_TRUE(at < row.size() && std::isdigit(static_cast<unsigned char>(row[at]))) << row;
      const int n = std::atoi(row.c_str() + at);
      const std::string number = std::to_string(n);
      EXPECT_NE(row.find(" Sysop " + number + " "), std::string::npos) << row;
      EXPECT_NE(row.find(" System " + number + " "), std::string::npos) << row;
      if (s.attr(3, r) == kBar) barNodes.push_back(n);
    }
  }
  barNodes.erase(std::unique(barNodes.begin(), barNodes.end()), barNodes.end());
  // The host, then 62 typed from the first page (6 on the way); Home is the top row of the
  // page around 62; Ctrl+PgDn the last node; PgUp a page up; Ctrl+PgUp the host; PgDn
  // twice; End the page's last row.
  const std::vector<int> expected = {0, 6, 62, 53, 75, 57, 56, 0, 18, 36, 53};
  EXPECT_EQ(barNodes, expected);
}

// Lines below the first page are read as they come into sight: a list copied over the
// indexed one meanwhile closes the list with the reason, and no row ever shows another
// node's texts.
TEST_F(Screens, AListCopiedUnderALongListClosesItWhenTheNextPageIsRead) {
  open(compileFixture(dir_, longNet(60)));
  const fs::path raw = fs::path(databaseDir_) / "NODELIST.001";
  scriptIdle({[raw] {
    std::string text = test_files::readFile(raw);
    text.insert(text.find("Host,500"), ",9,Moved_In,Nowhere,Mo_Ved,1-555-0009,9600,CM\r\n");
    writeFile(raw, text);
  }});
  terminal_->pushTimeout();
  keys({keys::kPgDn, keys::kPgDn, keys::kEsc, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:500/?"), nullptr);
  EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeAbandoned);

  const int shown = find(" Nodes in net 2:500 ");
  ASSERT_GE(shown, 0);
  EXPECT_NE(shot(shown).text.find("Sysop 17 "), std::string::npos) << shot(shown).text;
  const int told = find("has changed since", shown);
  ASSERT_GT(told, shown);
  EXPECT_NE(shot(told).text.find("NODELIST.001"), std::string::npos) << shot(told).text;
  EXPECT_FALSE(terminal_->everShowed("Moved"));
  EXPECT_FALSE(terminal_->everShowed("Sysop 18 "));
}

// A freeze lets go of the files while a long list is open: the pages not yet seen were read
// before that, so scrolling on shows every entry as the list had it, not a bare number.
TEST_F(Screens, AFreezeUnderALongListLeavesEveryPageReadable) {
  open(compileFixture(dir_, longNet(60)));
  scriptIdle({[this] { writeFile(semaphore(), ""); }});
  terminal_->pushTimeout();
  keys({keys::kPgDn, keys::kPgDn, keys::kCtrlPgDn, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:500/?"), nullptr);

  const int frozen = find("Frozen due to semaphore");
  ASSERT_GE(frozen, 0);
  int pages = 0;
  for (int i = frozen; i < static_cast<int>(terminal_->shots.size()); ++i) {
    const Shot& s = shot(i);
    if (s.text.find(" Nodes in net 2:500 ") == std::string::npos) continue;
    ++pages;
    for (int r = 3; r <= 20; ++r) {
      const std::string row = s.row(r);
      const size_t at = row.find(' ') + 1;
      ASSERT_TRUE(at < row.size() && std::isdigit(static_cast<unsigned char>(row[at]))) << row;
      const std::string number = std::to_string(std::atoi(row.c_str() + at));
      EXPECT_NE(row.find(" Sysop " + number + " "), std::string::npos) << row;
      EXPECT_NE(row.find(" System " + number + " "), std::string::npos) << row;
    }
  }
  EXPECT_GE(pages, 3);
  EXPECT_TRUE(terminal_->everShowed("Sysop 60 "));
}

TEST_F(Screens, ManyTypedDigitsStayInsideTheBottomFrame) {
  // Keys held down come in faster than the pause: the note shows the last ones only.
  ManualClock clock;
  platform::setClock(&clock);
  type(std::string(90, '1') + "2");
  keys({keys::kEsc});
  controller_->searchFor("2:280/?");
  const int typed = find("12 ");
  ASSERT_GE(typed, 0);
  const std::string bottom = shot(typed).row(23);
  EXPECT_NE(bottom.find("└─ Go to 1111"), std::string::npos) << bottom;
  EXPECT_NE(bottom.find("12 ─┘"), std::string::npos) << bottom;
}

TEST_F(Screens, LettersFindANameInTheUserList) {
  type("PI");
  keys({keys::kEnter});
  FDNFind* chosen = controller_->searchFor("point");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{1, 234, 5, 6}));  // Pia Point, after Peter and Petra
  EXPECT_TRUE(terminal_->everShowed("Go to PI"));
}

TEST_F(Screens, PointListNeedsAPointOtherThanTheNodeItself) {
  keys({keys::kEsc});
  controller_->searchFor("2:280/100.?");
  const int points = find(" Points in node 2:280/100 ");
  ASSERT_GE(points, 0);
  EXPECT_NE(shot(points).row(3).find("John Smith"), std::string::npos);  // point 0 first
  EXPECT_NE(shot(points).row(4).find("Peter Point"), std::string::npos);

  // The node's own entry is missing, its one point is there.
  keys({keys::kEnter});
  FDNFind* chosen = controller_->searchFor("2:280/999.?");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 999, 1}));
  EXPECT_FALSE(terminal_->everShowed("No Points Found"));
}

TEST_F(Screens, LeftFromPointsShowsTheNodes) {
  keys({keys::kLeft, keys::kEsc});
  controller_->searchFor("2:280/100.?");
  const int points = find(" Points in node 2:280/100 ");
  ASSERT_GE(points, 0);
  EXPECT_GT(find(" Nodes in net 2:280 ", points), points);
}

TEST_F(Screens, DetailWindowTitleHubAndTechnicalInfo) {
  // Node 5 (hub 2:280/1), then the host (no hub), then 2:280/7 from the node database,
  // chosen with Enter after the technical window was closed.
  keys({keys::kDown, keys::kDown, keys::kTab, keys::kEsc, keys::kUp, keys::kUp, keys::kTab,
        keys::kEsc, keys::kDown, keys::kDown, keys::kDown, keys::kTab});
  type("?");
  keys({keys::kEsc, keys::kEnter});
  FDNFind* chosen = controller_->searchFor("2:280/?");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 7, 0}));
  EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeChosen);

  const int hubbed = find(" 2:280/5 ");
  ASSERT_GE(hubbed, 0);
  const std::string top = shot(hubbed).row(8);
  EXPECT_EQ(top.rfind("│ ┌ 2:280/5 ─", 0), 0u) << top;  // left-aligned
  EXPECT_NE(top.find("─ Hub 2:280/1 ┐"), std::string::npos) << top;
  EXPECT_NE(shot(hubbed).text.find("SysOp: Nina Five"), std::string::npos);
  EXPECT_NE(shot(hubbed).text.find("Speed: 9600"), std::string::npos);

  const int host = find(" 2:280/0 ", hubbed);
  ASSERT_GT(host, hubbed);
  const std::string hostTop = shot(host).row(8);
  EXPECT_EQ(hostTop.find("Hub"), std::string::npos);
  // Centred: the runs of frame (3 bytes a cell) on both sides differ by one cell at most.
  const size_t left = hostTop.find("┌") + 3, right = hostTop.find("┐");
  const size_t title = hostTop.find(" 2:280/0 ");
  ASSERT_NE(title, std::string::npos);
  const int before = static_cast<int>(title - left) / 3;
  const int after = static_cast<int>(right - title - 9) / 3;
  EXPECT_LE(std::abs(before - after), 1) << hostTop;

  const int technical = find("Technical Info", host);
  ASSERT_GT(technical, host);
  EXPECT_NE(shot(technical).text.find("IsFDA:  Yes"), std::string::npos);
  EXPECT_NE(shot(technical).text.find("Storage:  Internal"), std::string::npos);
  EXPECT_NE(shot(technical).text.find("NLDBOffset:  01000000"), std::string::npos);
}

// Down, Hold and Pvt are shown wherever the entry is: the details, the flags window, the
// text search and the user list, not in the node list alone.
TEST_F(Screens, TheStatusIsShownWhereverTheEntryIs) {
  struct Case {
    const char* address;
    const char* text;   // found by "=text"
    const char* sysop;  // found in the user list
    const char* tag;
    const char* row;
    bool warned;  // in the flags window, above the ways in
  };
  const Case cases[] = {
      {"2:280/101", "Private One", "Private", "(Pvt)", "Pvt: private, no published number", true},
      {"2:280/102", "Held One", "Hold", "(Hold)", "Hold: mail is held for it", true},
      {"2:280/103", "Down One", "Down", "(Down)", "Down: not to be called", true},
      {"2:280/1", "Hub One", "Hub", "(Hub)", "Hub", false},
      {"2:280/5", "Node Five", "Five", "", "Node", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    terminal_->shots.clear();
    keys({keys::kTab, 'F', keys::kEsc, keys::kEsc, keys::kEsc});
    controller_->searchFor((std::string("=") + c.text).c_str());
    const int list = find(" Entries with ");
    ASSERT_GE(list, 0);
    const std::string line = shot(list).row(3);
    EXPECT_NE(line.find(c.address), std::string::npos) << line;
    EXPECT_NE(line.find(std::string(c.tag) + " │"), std::string::npos) << line;
    const int details = find(std::string("Status: ") + c.row, list);
    EXPECT_GT(details, list) << shot(list + 1).text;
    const int flags = find(" Flags of ", details);
    ASSERT_GT(flags, details);
    const bool warned = shot(flags).text.find(std::string("│ ") + c.row) != std::string::npos;
    EXPECT_EQ(warned, c.warned) << shot(flags).text;

    terminal_->shots.clear();
    keys({keys::kEsc});
    controller_->searchFor(c.sysop);
    const int users = find(" Userlist Browser ");
    ASSERT_GE(users, 0);
    bool tagged = false;
    for (int r = 3; r <= 20; ++r) {
      const std::string row = shot(users).row(r);
      if (row.find(c.address) != std::string::npos) tagged = row.find(c.tag) != std::string::npos;
    }
    EXPECT_TRUE(tagged) << shot(users).text;
  }
}

TEST(ListDate, FromTheFirstLine) {
  struct Case {
    const char* line;
    const char* shown;
  };
  const Case cases[] = {
      {";A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696",
       "Nodelist of Friday, December 27, 1996 (day 362)"},
      {";A fsxNet Nodelist for Friday, August 21, 2026 -- Day number 233 : 02100",
       "Nodelist of Friday, August 21, 2026 (day 233)"},
      {";A The list for the net for Monday, May 4, 2026 -- Day number 124",
       "Nodelist of Monday, May 4, 2026 (day 124)"},
      {";A Nodelist -- Day number 007 : 12345", "Nodelist of day 007"},
      {";A Nodelist for Sunday, March 9, 2025 -- no day", "Nodelist of Sunday, March 9, 2025"},
      {";A Nodelist for Sun\x1b[2J -- Day number 1", "Nodelist of Sun?[2J (day 1)"},
      {";S Test list", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FDTessary::listDate(c.line), c.shown) << c.line;
}

// The prompt says which week's list it answers from, and after a rebuild the new one's.
TEST_F(Screens, ThePromptShowsTheStoredListsDate) {
  const std::string week1 =
      ";A FidoNet Nodelist for Friday, August 14, 2026 -- Day number 226\r\n" +
      std::string(kNodelist).substr(std::string(kNodelist).find('\n') + 1);
  open(compileFixture(dir_, week1));
  keys({keys::kEsc});
  controller_->promptForAddress();
  const int prompt = find("Address :");
  ASSERT_GE(prompt, 0);
  EXPECT_NE(shot(prompt).text.find("─ Nodelist of Friday, August 14, 2026 (day 226) ─"),
            std::string::npos)
      << shot(prompt).text;

  // A rebuild with the next week's list, seen by the freeze check.
  writeFile(semaphore(), "");
  controller_->checkFreeze(*desktop_);
  fs::remove(semaphore());
  std::string week2 = week1;
  week2.replace(week2.find("August 14"), 9, "August 21");
  week2.replace(week2.find("226"), 3, "233");
  compileFixture(dir_, week2, {"--no-wait"});
  controller_->checkFreeze(*desktop_);
  keys({keys::kEsc});
  controller_->promptForAddress();
  const int again = find("Nodelist of Friday, August 21, 2026 (day 233)", prompt);
  ASSERT_GT(again, prompt);
  EXPECT_EQ(shot(again).text.find("August 14"), std::string::npos);
}

TEST_F(Screens, DetailValuesStayInsideTheirRow) {
  // 2:280/104's flags are longer than the 61 cells after "Flags:".
  for (int i = 0; i < 9; ++i) keys({keys::kDown});
  keys({keys::kTab, keys::kEsc, keys::kEsc});
  controller_->searchFor("2:280/?");
  const int details = find(" 2:280/104 ");
  ASSERT_GE(details, 0);
  const Shot& s = shot(details);
  EXPECT_NE(
      s.row(16).find("Flags: CM,XA,V32B,V42B,V34,IBN:binkp.some-long-host-name.example.or»│ │"),
      std::string::npos)
      << s.row(16);
  EXPECT_NE(s.row(17).find("Status: Node"), std::string::npos) << s.row(17);
  EXPECT_NE(s.row(18).find("└"), std::string::npos);
  EXPECT_NE(s.row(18).find("Enter to Select, F-Flags, T-Test, Esc to Exit"), std::string::npos)
      << s.row(18);
}

TEST_F(Screens, FlagsWindowExplainsEveryFlagAndScrolls) {
  // F opens it, Esc goes back to the details; F3 opens it again, PgDn scrolls, Esc twice
  // leaves details and list.
  keys({keys::kDown, keys::kTab});
  type("F");
  keys({keys::kEsc, platform::keys::functionKey(3), keys::kPgDn, keys::kEsc, keys::kEsc,
        keys::kEsc});
  controller_->searchFor("2:281/?");

  const int flags = find(" Flags of 2:281/1 ");
  ASSERT_GE(flags, 0);
  const Shot& s = shot(flags);
  // No INA and no host for a system name: the phone field is the address.
  for (const char* way : {"binkp  10.0.0.5:24554", "telnet 10.0.0.5:2323", "ifcico 10.0.0.5:60179",
                          "vmodem 10.0.0.5:3141", "ftp    10.0.0.5:21"}) {
    EXPECT_NE(s.text.find(way), std::string::npos) << way << "\n" << s.text;
  }
  EXPECT_NE(s.row(4).find("binkp  10.0.0.5:24554"), std::string::npos) << s.row(4);
  EXPECT_NE(s.text.find("CM                accepts mail 24 hours a day"), std::string::npos)
      << s.text;
  EXPECT_NE(s.text.find("TAX               online 0:00 to 23:00 UTC"), std::string::npos);
  EXPECT_NE(s.text.find("Tbx               online 1:30 to 23:30 UTC"), std::string::npos);
  EXPECT_EQ(s.text.find("NEWFLAG"), std::string::npos);  // below the first page

  // Esc went back to the details, which F3 left for the window again.
  const int back = find(" 2:281/1 ", flags + 1);
  ASSERT_GT(back, flags);
  EXPECT_EQ(shot(back).text.find("Flags of"), std::string::npos);
  const int again = find(" Flags of 2:281/1 ", back);
  ASSERT_GT(again, back);
  const int scrolled = find("NEWFLAG           not a standard flag", again);
  ASSERT_GT(scrolled, again);
  EXPECT_NE(shot(scrolled).text.find("REC               user flag: region echomail coordinator"),
            std::string::npos);
  EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeAbandoned);
}

// Texts longer than the record's widths (system name 30, location 40, sysop 36): whole on a
// wide screen, where the columns have the room, and cut as they always were at 80 columns,
// also where a column or the detail window would have room for more.
TEST_F(Screens, LongTextsShowWholeOnAWideScreenAndCutAt80) {
  // None has a blank just after a width, which the column's padding would look like.
  const std::string system = "Long_Named_Systems_Of_Altona_By_The_Elbe_Harbour";
  const std::string location = "Hamburg_Altona_North_Of_The_Elbe_By_The_Harbour_Side";
  const std::string sysop = "Maximilian_Alexander_Longname_The_Third_Of_Altona";
  auto spaced = [](std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
  };
  const std::string texts = "," + system + "," + location + "," + sysop;
  const fs::path more = dir_ / "more";
  fs::create_directories(more);
  const std::string db =
      compileFixture(more, std::string(kNodelist) + "Zone,3" + texts + ",3-555-0000,9600,CM\r\n" +
                               "Host,282,Net_282,Town,Harry_Host,3-282-0000,9600,CM\r\n" + ",1" +
                               texts + ",3-282-1111,9600,CM\r\n");
  const std::string wholeSystem = spaced(system);
  const std::string wholeLocation = spaced(location);
  const std::string wholeSysop = spaced(sysop);

  struct Case {
    const char* name;
    const char* typed;
    std::vector<uint16_t> keys;      // before the Esc keys that close everything
    const char* title;               // of the screen looked at
    std::vector<std::string> wide;   // shown at 132 x 40
    std::vector<std::string> at80;   // shown at 80 x 25
    std::vector<std::string> not80;  // never shown at 80 x 25
  };
  const Case cases[] = {
      {"node list",
       "3:282/?",
       {},
       " Nodes in net 3:282 ",
       {wholeSysop, wholeSystem},
       {wholeSysop.substr(0, 28)},
       {wholeSysop.substr(0, 29)}},
      // "Zone Name" is 38 cells wide at 80 columns: the record's 30 characters, no more.
      {"zone list",
       "?:",
       {},
       " Zones ",
       {wholeSysop, wholeSystem},
       {"│ 3     " + wholeSysop.substr(0, 28) + " " + wholeSystem.substr(0, 30) + "        "},
       {wholeSystem.substr(0, 31)}},
      // 61 cells for each value at 80 columns.
      {"details",
       "3:282/?",
       {keys::kDown, keys::kTab},
       "SysOp:",
       {"Site: " + wholeSystem, wholeLocation + "  ", "SysOp: " + wholeSysop},
       {"Site: " + wholeSystem.substr(0, 30) + " ", wholeLocation.substr(0, 40) + " ",
        "SysOp: " + wholeSysop.substr(0, 36) + " "},
       {wholeSystem.substr(0, 31), wholeLocation.substr(0, 41), wholeSysop.substr(0, 37)}},
      // Only the system name's column grows past the record's width at 132 columns.
      {"text list",
       "=altona",
       {},
       " Entries with \"altona\" ",
       {wholeSystem.substr(0, 42) + " " + wholeLocation.substr(0, 25)},
       {wholeSystem.substr(0, 20) + " " + wholeLocation.substr(0, 12) + " " +
        wholeSysop.substr(0, 15)},
       {}},
  };
  for (const Case& c : cases) {
    for (const bool wide : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (wide ? " at 132 x 40" : " at 80 x 25"));
      open(db, false, false, wide ? 132 : 80, wide ? 40 : 25);
      for (uint16_t key : c.keys) keys({key});
      keys({keys::kEsc, keys::kEsc, keys::kEsc});
      controller_->searchFor(c.typed);
      const int at = find(c.title);
      ASSERT_GE(at, 0);
      const std::string& text = shot(at).text;
      for (const std::string& shown : wide ? c.wide : c.at80) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
      }
      if (wide) continue;
      for (const std::string& cut : c.not80) {
        EXPECT_EQ(text.find(cut), std::string::npos) << cut << "\n" << text;
      }
    }
  }
}

TEST_F(Screens, FindByTextListsFullAddressesAndEscGoesBackToThePrompt) {
  // A list with details and Esc, nothing found, then a choice.
  type("=BERLIN\r");
  keys({keys::kDown, keys::kTab, keys::kEsc, keys::kEsc});
  type("=nobody at all\r");
  keys({keys::kEnter});
  type("=point seven\r");
  keys({keys::kEnter});
  FDNFind* chosen = controller_->promptForAddress();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 100, 7}));

  const int list = find(" Entries with \"BERLIN\" ");
  ASSERT_GE(list, 0);
  const Shot& s = shot(list);
  EXPECT_NE(s.row(3).find("│ 2:280/0         Net 280              Berlin       Hans Host"),
            std::string::npos)
      << s.row(3);
  bool point = false;
  for (int r = 3; r <= 20; ++r) {
    const std::string line = s.row(r);
    EXPECT_EQ(line.find("Potsdam"), std::string::npos) << line;
    if (line.find("2:280/100.3") != std::string::npos) {
      point = line.find("Point Three") != std::string::npos &&
              line.find("Peter Point") != std::string::npos;
    }
  }
  EXPECT_TRUE(point) << s.text;
  EXPECT_NE(s.row(22).find("Enter-Select  Tab-Verbose  Esc-Abort"), std::string::npos);
  const int details = find("SysOp: Hubert Hub", list);
  ASSERT_GT(details, list);
  const int prompt = find("Address :", details);
  ASSERT_GT(prompt, details);
  const int none = find("No Nodes Found", prompt);
  ASSERT_GT(none, prompt);
  EXPECT_GT(find(" Entries with \"point seven\" ", none), none);
}

TEST_F(Screens, FindByTextShowsALongPointAddressWhole) {
  // 2:65535/12345.30000 is wider than the usual address column.
  const fs::path more = dir_ / "more";
  fs::create_directories(more);
  writeFile(more / "far-points.txt",
            "Boss,2:65535/12345\r\n,30000,Far_Point,Far,Fiona_Far,-Unpublished-,9600,\r\n");
  const std::string list =
      std::string(kNodelist) + ",12345,Far_Node,Far,Felix_Far,49-99-2222,9600,CM\r\n";
  open(compileFixture(more, list, {"--points", (more / "far-points.txt").string()}));
  keys({keys::kEsc});
  controller_->searchFor("=fiona");
  const int at = find(" Entries with \"fiona\" ");
  ASSERT_GE(at, 0);
  EXPECT_NE(shot(at).row(3).find("│ 2:65535/12345.30000 Far Point"), std::string::npos)
      << shot(at).row(3);
  EXPECT_NE(shot(at).row(3).find("Fiona Far"), std::string::npos) << shot(at).row(3);
}

TEST_F(Screens, UserListShowsPointAddressesAndChoosesTheLine) {
  keys({keys::kDown, keys::kEnter});
  FDNFind* chosen = controller_->searchFor("point");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 100, 7}));  // Petra, after Peter
  const int users = find(" Userlist Browser ");
  ASSERT_GE(users, 0);
  EXPECT_NE(shot(users).row(3).find("Peter Point           2:280/100.3"), std::string::npos)
      << shot(users).row(3);
  EXPECT_NE(shot(users).row(5).find("1:234/5.6"), std::string::npos);

  // A node without a point shows no ".0"; Tab and Enter in the details choose too.
  keys({keys::kTab, keys::kEnter});
  chosen = controller_->searchFor("Fred Smith");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{1, 234, 5, 0}));
  const int fred = find("Fred Smith", users + 1);
  ASSERT_GE(fred, 0);
  EXPECT_NE(shot(fred).row(3).find("1:234/5 "), std::string::npos) << shot(fred).row(3);
}

TEST_F(Screens, SecondClickOnALineChoosesIt) {
  open(databaseDir_, true);
  // The pause lets the list take the mouse before the clicks arrive.
  terminal_->pushTimeout();
  terminal_->pushMousePress(10, 4);  // list line 3 (node 5)
  terminal_->pushMousePress(10, 4);
  FDNFind* chosen = controller_->searchFor("2:280/?");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 5, 0}));
}

TEST_F(Screens, EmptyResultsShowTheirBoxAndGiveUp) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{"nobody", "No Users Found"}, {"3:1/?", "No Nodes Found"}, {"?:?", "No Nets Found"}};
  for (const Case& c : cases) {
    keys({keys::kEnter});
    EXPECT_EQ(controller_->searchFor(c.text), nullptr) << c.text;
    EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeAbandoned) << c.text;
    const int box = find(c.message);
    ASSERT_GE(box, 0) << c.text;
    EXPECT_NE(shot(box).text.find("Press a key"), std::string::npos);
  }
}

TEST_F(Screens, AQuitSignalStopsAListingWithinOneEntry) {
  // Net 2:280, zone 2 and the entries in Berlin are more than three; the signal comes while
  // the third is read.
  for (const char* text : {"2:280/?", "2:?", "=BERLIN"}) {
    SCOPED_TRACE(text);
    terminal_->quitLooks = 0;
    terminal_->quitAfter = 2;
    EXPECT_EQ(controller_->searchFor(text), nullptr);
    EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeAbandoned);
    // One look before each entry, one after the listing: no entry was read after the signal.
    EXPECT_EQ(terminal_->quitLooks, 4);
    EXPECT_FALSE(terminal_->everShowed("Nodes in net 2:280"));
    EXPECT_FALSE(terminal_->everShowed("Nets in zone 2"));
    EXPECT_FALSE(terminal_->everShowed("Entries with"));
  }
}

TEST_F(Screens, NumbersBeyondSixteenBitsFindNothing) {
  // Wrapped or held at the top, these would name listed nodes: 2:40000/1, 2:65535/1.
  for (const char* text : {"2:105536/1", "2:70000/1", "2:99999999999999999999/1"}) {
    EXPECT_EQ(controller_->searchFor(text), nullptr) << text;
    EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeAbandoned);
  }
  EXPECT_NE(controller_->searchFor("2:40000/1"), nullptr);
  EXPECT_NE(controller_->searchFor("2:65535/1"), nullptr);
}

TEST_F(Screens, TitleRowFollowsFreezeAndThaw) {
  desktop_->flush();
  EXPECT_EQ(row(1).rfind("    Frontdoor Tessary; 1.00; ", 0), 0u) << row(1);

  writeFile(semaphore(), "");
  controller_->checkFreeze(*desktop_);
  desktop_->flush();
  EXPECT_EQ(row(1).rfind(FDTessary::frozenTitle(), 0), 0u) << row(1);
  EXPECT_TRUE(database_->isClosed());

  // Frozen: no search can look, and none says that a node or a list is not there.
  for (const char* text : {"5", "2:280/5", "?:", "2:280/?", "smith", "=Hub"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(controller_->searchFor(text), nullptr);
    EXPECT_TRUE(controller_->rebuilding);
    EXPECT_EQ(controller_->notListed, "");
  }
  EXPECT_FALSE(terminal_->everShowed(" Found"));
  // At the prompt the help row tells why nothing happened, until the next key.
  type("2:280/5\r");
  type("2:280/?\r");
  keys({keys::kEsc});
  EXPECT_EQ(controller_->promptForAddress(), nullptr);
  const int told = find(FDTessary::kRebuildingText);
  ASSERT_GE(told, 0);
  EXPECT_GE(find(FDTessary::kRebuildingText, find("2:280/?", told)), 0);
  EXPECT_FALSE(terminal_->everShowed(" Found"));
  EXPECT_FALSE(terminal_->everShowed("is not listed"));

  fs::remove(semaphore());
  controller_->checkFreeze(*desktop_);
  desktop_->flush();
  EXPECT_EQ(row(1).rfind("    Frontdoor Tessary; 1.00; ", 0), 0u) << row(1);
  EXPECT_NE(controller_->searchFor("5"), nullptr);
}

TEST_F(Screens, FreezeUnderAListLeavesItAndTheDetailsSayWhyTheyHaveNothing) {
  scriptIdle({[this] { writeFile(semaphore(), ""); }});
  terminal_->pushTimeout();
  keys({keys::kDown, keys::kTab, keys::kEnter, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:280/?"), nullptr);
  const int frozen = find("Frozen due to semaphore");
  ASSERT_GE(frozen, 0);
  EXPECT_NE(shot(frozen).text.find("Hubert Hub"), std::string::npos);
  const int nothing = find(FDTessary::kRebuildingText, frozen);
  EXPECT_GT(nothing, frozen);
  EXPECT_FALSE(terminal_->everShowed("No Information Available"));
}

// The sysop copies another list over the stored one while a list is on screen: the details
// and the choice of a line read the file again, and must not give another node's texts.
TEST_F(Screens, AListCopiedUnderAListGivesNeitherDetailsNorAChoice) {
  const fs::path raw = fs::path(databaseDir_) / "NODELIST.001";
  scriptIdle({[raw] {
    std::string text = test_files::readFile(raw);
    text.insert(text.find("Zone,1"), ",9,Moved_In,Nowhere,Mo_Ved,1-555-0009,9600,CM\r\n");
    writeFile(raw, text);
  }});
  terminal_->pushTimeout();
  keys({keys::kDown, keys::kTab, keys::kEsc, keys::kEnter, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:280/?"), nullptr);
  const int told = find("has changed since");
  ASSERT_GE(told, 0);
  EXPECT_NE(shot(told).text.find("NODELIST.001"), std::string::npos) << shot(told).text;
  // Told again for the choice, after the first box was gone.
  const int gone = [&] {
    for (int i = told; i < static_cast<int>(terminal_->shots.size()); ++i) {
      if (shot(i).text.find("has changed") == std::string::npos) return i;
    }
    return -1;
  }();
  ASSERT_GT(gone, told);
  EXPECT_GT(find("has changed since", gone), gone);
  EXPECT_FALSE(terminal_->everShowed("Site:"));
  EXPECT_FALSE(terminal_->everShowed("Moved"));
}

// A list left open through a rebuild shows the rebuilt nodelist once it thaws: changed lines
// anew, deleted ones gone, the bar on its entry or on the next one.
TEST_F(Screens, AfterAThawTheOpenListIsReadAgain) {
  std::string newer = kNodelist;
  const std::size_t five = newer.find(",5,Node_Five");
  newer.erase(five, newer.find("\r\n", five) + 2 - five);
  newer.replace(newer.find("Hub_One"), 7, "Hub_Anew");
  ASSERT_EQ(newer.find("Node_Five"), std::string::npos);
  // Frozen, then rebuilt and thawed, while the bar is on 2:280/5.
  scriptIdle({[this] { writeFile(semaphore(), ""); },
              [this, newer] {
                fs::remove(semaphore());
                compileFixture(dir_, newer, {"--no-wait"});
              }});
  keys({keys::kDown, keys::kDown});
  terminal_->pushTimeout();
  keys({keys::kDown, keys::kUp});
  terminal_->pushTimeout();
  keys({keys::kTab, keys::kEsc, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:280/?"), nullptr);

  const int frozen = find("Frozen due to semaphore");
  ASSERT_GE(frozen, 0);
  EXPECT_NE(shot(frozen).text.find("Nina Five"), std::string::npos) << shot(frozen).text;
  const int anew = find("Hub Anew", frozen);
  ASSERT_GT(anew, frozen);
  EXPECT_EQ(shot(anew).text.find("Nina Five"), std::string::npos) << shot(anew).text;
  EXPECT_EQ(shot(anew).text.find("Frozen"), std::string::npos) << shot(anew).text;
  // The bar went to the next node, 7.
  const int details = find(" 2:280/7 ", anew);
  ASSERT_GT(details, anew) << shot(anew).text;
  EXPECT_NE(shot(details).text.find("Seven Internal"), std::string::npos) << shot(details).text;
}

// Details open through a rebuild that took their node away say so.
TEST_F(Screens, DetailsOfANodeARebuildRemovedSaySo) {
  std::string newer = kNodelist;
  const std::size_t five = newer.find(",5,Node_Five");
  newer.erase(five, newer.find("\r\n", five) + 2 - five);
  // The thaw comes while the details wait, or while the flags window opened from them does.
  for (const bool inFlags : {false, true}) {
    SCOPED_TRACE(inFlags ? "thawed under the flags window" : "thawed under the details");
    open(compileFixture(dir_));
    terminal_->shots.clear();
    scriptIdle({[this] { writeFile(semaphore(), ""); },
                [this, newer] {
                  fs::remove(semaphore());
                  compileFixture(dir_, newer, {"--no-wait"});
                }});
    keys({keys::kDown, keys::kDown, keys::kTab});
    terminal_->pushTimeout();
    keys({'F'});
    if (!inFlags) keys({keys::kEsc});
    terminal_->pushTimeout();
    if (inFlags) keys({keys::kEsc});
    keys({keys::kEsc, keys::kEsc});
    EXPECT_EQ(controller_->searchFor("2:280/?"), nullptr);
    const int gone = find("2:280/5 is no longer listed");
    ASSERT_GE(gone, 0);
    EXPECT_FALSE(terminal_->everShowed("No Information Available"));
    // Back in the list, read again without node 5.
    int after = -1;
    for (int i = gone; i < static_cast<int>(terminal_->shots.size()) && after < 0; ++i) {
      const std::string& text = shot(i).text;
      if (text.find("no longer listed") == std::string::npos &&
          text.find(" Nodes in net 2:280 ") != std::string::npos) {
        after = i;
      }
    }
    ASSERT_GT(after, gone);
    EXPECT_EQ(shot(after).text.find("Nina Five"), std::string::npos) << shot(after).text;
    EXPECT_NE(shot(after).text.find("Sven Seven"), std::string::npos) << shot(after).text;
  }
}

// The nodelist freezes under the list, so the lookup of the choice made there finds
// nothing: the prompt asks again and says why. Esc there looks the choice up once more,
// which finds nothing while the freeze lasts and the node chosen once it has thawed.
TEST_F(Screens, EscAtThePromptLooksUpAFailedChoiceOnceMore) {
  for (bool thawed : {false, true}) {
    SCOPED_TRACE(thawed ? "thawed before Esc" : "still frozen at Esc");
    std::deque<std::function<void()>> idle{[this] { writeFile(semaphore(), ""); }};
    if (thawed) idle.push_back([this] { fs::remove(semaphore()); });
    scriptIdle(idle);
    type("2:280/?\r");
    terminal_->pushTimeout();
    keys({keys::kDown, keys::kEnter});
    terminal_->pushTimeout();
    keys({keys::kEsc});
    FDNFind* chosen = controller_->promptForAddress();
    EXPECT_TRUE(terminal_->everShowed("Frozen due to semaphore"));
    EXPECT_TRUE(terminal_->everShowed(FDTessary::kRebuildingText));
    EXPECT_EQ(database_->isClosed() != 0, !thawed);
    if (thawed) {
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->address(), (AKA{2, 280, 5, 0}));
    } else {
      EXPECT_EQ(chosen, nullptr);
    }
    fs::remove(semaphore());
    controller_->checkFreeze(*desktop_);
  }
  // Esc after a search that chose nothing is nothing, as ever.
  type("2:999/1\r");
  keys({keys::kEsc});
  EXPECT_EQ(controller_->promptForAddress(), nullptr);
}

TEST_F(Screens, PromptAsksAgainUntilAChoice) {
  type("2:999/1\r");  // not listed: asked again, the help row says so until the next key
  type("280/5\r");
  FDNFind* chosen = controller_->promptForAddress();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{2, 280, 5, 0}));
  const char* help = "Enter network address or user name search string.";
  const int prompt = find("Address :");
  ASSERT_GE(prompt, 0);
  EXPECT_NE(shot(prompt).text.find(help), std::string::npos);
  const int missed = find("2:999/1 is not listed", prompt);
  ASSERT_GT(missed, prompt);
  EXPECT_EQ(shot(missed).text.find(help), std::string::npos);
  const int typed = missed + 1;
  ASSERT_LT(typed, static_cast<int>(terminal_->shots.size()));
  EXPECT_NE(shot(typed).text.find(help), std::string::npos) << shot(typed).text;
  EXPECT_EQ(shot(typed).text.find("is not listed"), std::string::npos);

  // A lone node number is completed from home before it is named.
  type("8\r");
  keys({keys::kEsc});
  EXPECT_EQ(controller_->promptForAddress(), nullptr);
  EXPECT_TRUE(terminal_->everShowed("2:280/8 is not listed"));

  keys({keys::kEsc});
  EXPECT_EQ(controller_->promptForAddress(), nullptr);
}

}  // namespace
}  // namespace browser_test
