#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "compile_fixture.h"
#include "index_walk.h"
#include "list_parser.h"

namespace compile_test {
namespace {

const char* const kNodelist =
    ";A A small nodelist\r\n"
    "Zone,2,Europe_Zone,Somewhere,Zoe_Zonal,49-1-100,9600,CM\r\n"
    "Region,24,Region_24,Berlin,Rita_Regis,49-30-100,9600,CM\r\n"
    ",5,Region_Node,Berlin,Paul_Plain,49-30-105,2400,\r\n"
    "Host,280,Net_280,Hamburg,Hank_Host,49-40-100,9600,CM\r\n"
    "Hub,100,Hub_Hundred,Hamburg,Hugo_Hubb,49-40-101,9600,CM\r\n"
    ",101,Under_Hub,Hamburg,Ann_Lee,49-40-102,9600,CM\r\n"
    "Pvt,102,Private_One,Hamburg,Pete_Pvt,-Unpublished-,9600,\r\n"
    "Hold,103,Held_Node,Hamburg,Holly_Hold,49-40-104,9600,\r\n"
    "Down,104,Down_Node,Hamburg,Dan_Down,49-40-105,9600,\r\n"
    "Zone,1,North_America,Somewhere,Zed_One,1-555-100,9600,CM\r\n"
    "Host,103,Net_103,Town,Tom_Host,1-555-103,9600,\r\n"
    ",1,Node_1_103,Town,Ann_Lee,1-555-104,9600,\r\n"
    "\x1a";

struct NodeEntry {
  uint16_t zone, net, node, point;
  uint32_t ref;
  uint16_t hubNet, hubNode;
  int status;
};

NodeEntry decode(const std::string& e) {
  return {be16(e, 9), be16(e, 11), be16(e, 13), be16(e, 15),
          le32(e, 0), le16(e, 17), le16(e, 19), static_cast<int8_t>(e[21])};
}

std::vector<NodeEntry> nodeEntries(const std::string& fdx, TreeWalk* out = nullptr) {
  TreeWalk w = walkIndex(fdx, 741, 23);
  EXPECT_EQ(w.problem, "");
  std::vector<NodeEntry> v;
  for (const auto& e : w.entries) v.push_back(decode(e));
  if (out) *out = w;
  return v;
}

TEST_F(CompileTest, NodeIndexHoldsEveryLineInAddressOrderWithStatusHubAndRecord) {
  fs::path db = compile(kNodelist, {"--country", "49"});
  std::string fdx = read(db / "NODELIST.FDX");
  std::string raw = read(db / "NODELIST.123");
  EXPECT_EQ(raw, kNodelist);  // copied byte for byte

  // Header.
  EXPECT_EQ(le32(fdx, 12), 741u);
  EXPECT_EQ(le32(fdx, 8), 1u);
  EXPECT_EQ(fdx.substr(256, 4), std::string("\x03"
                                            "123"));
  EXPECT_EQ(fdx[260], 2);
  EXPECT_EQ(le16(fdx, 272), 0);  // newer layout
  EXPECT_EQ(le16(fdx, 274), 49);

  struct Want {
    uint16_t z, n, f;
    int status;
    uint16_t hubNet, hubNode;
    const char* name;
  };
  const std::vector<Want> want{
      {1, 1, 0, 1, 0, 0, "North_America,"},     {1, 103, 0, 3, 0, 0, "Net_103,"},
      {1, 103, 1, 0, 0, 0, "Node_1_103,"},      {2, 2, 0, 1, 0, 0, "Europe_Zone,"},
      {2, 24, 0, 2, 0, 0, "Region_24,"},        {2, 24, 5, 0, 0, 0, "Region_Node,"},
      {2, 280, 0, 3, 0, 0, "Net_280,"},         {2, 280, 100, 4, 280, 100, "Hub_Hundred,"},
      {2, 280, 101, 0, 280, 100, "Under_Hub,"}, {2, 280, 102, 5, 280, 100, "Private_One,"},
      {2, 280, 103, 6, 280, 100, "Held_Node,"}, {2, 280, 104, 7, 280, 100, "Down_Node,"}};
  auto got = nodeEntries(fdx);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].zone, want[i].z);
    EXPECT_EQ(got[i].net, want[i].n);
    EXPECT_EQ(got[i].node, want[i].f);
    EXPECT_EQ(got[i].point, 0);
    EXPECT_EQ(got[i].status, want[i].status);
    EXPECT_EQ(got[i].hubNet, want[i].hubNet);
    EXPECT_EQ(got[i].hubNode, want[i].hubNode);
    EXPECT_EQ(got[i].ref >> 24, 0u);
    EXPECT_EQ(raw.substr(got[i].ref & 0xFFFFFF, std::string(want[i].name).size()), want[i].name);
  }
}

TEST_F(CompileTest, OlderLayoutMarksTheHeader) {
  fs::path db = compile(kNodelist, {"--layout", "0", "--country", "49"});
  std::string fdx = read(db / "NODELIST.FDX");
  EXPECT_NE(le16(fdx, 272), 0);
}

TEST_F(CompileTest, LineEndsAndEndMarkDoNotChangeTheIndex) {
  std::string lf = kNodelist;
  for (std::size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
  lf.pop_back();  // no end mark
  auto withCrlf = nodeEntries(read(compile(kNodelist) / "NODELIST.FDX"));
  auto withLf = nodeEntries(read(compile(lf) / "NODELIST.FDX"));
  ASSERT_EQ(withCrlf.size(), withLf.size());
  std::string raw = read(path("db") / "NODELIST.123");
  for (std::size_t i = 0; i < withLf.size(); ++i) {
    EXPECT_EQ(withLf[i].zone, withCrlf[i].zone);
    EXPECT_EQ(withLf[i].node, withCrlf[i].node);
    // Offsets differ by the CRs before the line, but still name the system-name field.
    std::size_t at = withLf[i].ref & 0xFFFFFF;
    EXPECT_EQ(raw[at - 1], ',');
  }
}

std::string netOf(int nodes) {
  std::string text = "Zone,3,Z3,Place,Zed_Three,3-1,9600,\nHost,50,N50,Place,Hal_Host,3-2,9600,\n";
  for (int i = 1; i <= nodes; ++i) {
    text += "," + std::to_string(i) + ",Sys_" + std::to_string(i) + ",Place,Sy_Sop" +
            std::to_string(i) + ",3-50-" + std::to_string(i) + ",9600,CM\n";
  }
  return text;
}

TEST_F(CompileTest, PageEntriesSetTheDepthOfABalancedTree) {
  struct Case {
    int pageEntries;
    int nodes;
    int depth;
  };
  for (Case c : std::vector<Case>{{32, 30, 1},
                                  {32, 40, 2},
                                  {2, 6, 2},
                                  {2, 25, 4},
                                  {2, 79, 5},
                                  {3, 62, 4},
                                  {1, 13, 4},
                                  {1, 29, 5}}) {
    SCOPED_TRACE("page entries " + std::to_string(c.pageEntries) + ", entries " +
                 std::to_string(c.nodes + 2));
    fs::path db = compile(netOf(c.nodes), {"--page-entries", std::to_string(c.pageEntries)});
    for (auto [file, page, entry] :
         {std::tuple{"NODELIST.FDX", 741, 23}, std::tuple{"USERLIST.FDX", 1061, 33}}) {
      TreeWalk w = walkIndex(read(db / file), page, entry);
      ASSERT_EQ(w.problem, "") << file;
      EXPECT_EQ(w.entries.size(), static_cast<std::size_t>(c.nodes + 2)) << file;
      EXPECT_EQ(*w.leafDepths.rbegin(), c.depth) << file;
      EXPECT_LE(w.maxEntries, c.pageEntries) << file;
      if (c.pageEntries > 1) {
        EXPECT_EQ(w.leafDepths.size(), 1u) << file;
      }
    }
    auto entries = nodeEntries(read(db / "NODELIST.FDX"));
    for (std::size_t i = 1; i < entries.size(); ++i) {
      EXPECT_LT(std::tie(entries[i - 1].net, entries[i - 1].node),
                std::tie(entries[i].net, entries[i].node));
    }
  }
}

TEST_F(CompileTest, LinesBeyondFiveLevelsAreReportedAndSkipped) {
  // One entry a page holds at most 32 entries in five levels: two of these 34 lines go.
  compile(netOf(32), {"--page-entries", "1"});
  auto entries = nodeEntries(read(path("db") / "NODELIST.FDX"));
  EXPECT_EQ(entries.size(), 32u);
  EXPECT_EQ(entries.back().node, 30);
  EXPECT_NE(last_.err.find("NODELIST.123:33: the node index would need more than 5 levels"),
            std::string::npos)
      << last_.err;
  EXPECT_NE(last_.err.find("NODELIST.123:34:"), std::string::npos);
}

TEST_F(CompileTest, LinesThatCannotBeIndexedAreReportedWithTheirLineAndSkipped) {
  struct Case {
    std::string line;
    const char* message;
  };
  const std::vector<Case> cases{
      {"Host,70000,Big,City,Sys_Op,1-1,9600,", "number beyond 65535"},
      {",12a,Odd,City,Sys_Op,1-1,9600,", "not a number"},
      {",,Empty,City,Sys_Op,1-1,9600,", "not a number"},
      {"Host,281", "missing fields"},
      {"Hub", "missing fields"},
      {"Boss2,7,Sys,City,Sys_Op,1-1,9600,", "unknown keyword"},
      {",1,Again,City,Sys_Op,1-1,9600,", "address 2:280/1 listed twice (first at NODELIST.123:3)"},
      {",3,Short,City,Sys_Op,1-1", "6 fields; a nodelist line has at least 7"},
      {",3,Short", "3 fields; a nodelist line has at least 7"},
      {std::string(",3,Nul\0Name,City,Sys_Op,1-1,9600,", 32), "the line holds a NUL byte; skipped"},
      {",3,Long_Phone,City,Sys_Op," + std::string(41, '5') + ",9600,",
       "phone number of 41 characters, more than the 40 a node record holds; skipped"},
      {",3,S,P," + std::string(250, 'x') + ",1-1,9600,",
       "the fields up to the baud rate run past the 253 characters the browser reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text =
        "Zone,2,Z,P,Zed_Zone,1,9600,\nHost,280,N,P,Hal_Host,1,9600,\n"
        ",1,S,P,Sy_Sop,1,9600,\n" +
        c.line + "\n,2,S2,P,Sy_Two,1,9600,\n";
    compile(text);
    EXPECT_NE(last_.err.find("NODELIST.123:4: " + std::string(c.message)), std::string::npos)
        << last_.err;
    auto entries = nodeEntries(read(path("db") / "NODELIST.FDX"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3].node, 2);
  }
  // A skipped Host line still starts its net, or the nodes below it would land in the last.
  compile(
      "Zone,2,Z,P,Zed_Zone,1,9600,\nHost,281,N,P\n,5,S,P,Sy_Sop,1,9600,\n"
      ",6," +
      std::string(47, 'n') + ",P," + std::string(37, 's') + ",1,9600,\n");
  EXPECT_NE(last_.err.find("NODELIST.123:2: 4 fields;"), std::string::npos) << last_.err;
  EXPECT_NE(
      last_.err.find(
          "NODELIST.123:4: system name of 47 characters is shown as its first 30 at 80 columns;"
          " sysop name of 37 characters is shown as its first 36 at 80 columns\n"),
      std::string::npos)
      << last_.err;
  auto netEntries = nodeEntries(read(path("db") / "NODELIST.FDX"));
  ASSERT_EQ(netEntries.size(), 3u);
  EXPECT_EQ(netEntries[1].net, 281);
  EXPECT_EQ(netEntries[2].node, 6);
  // Before any Zone line there is no address to give.
  compile(",1,S,P,Sy_Sop,1,9600,\nZone,2,Z,P,Zed_Zone,1,9600,\n");
  EXPECT_NE(last_.err.find("NODELIST.123:1: no Zone"), std::string::npos) << last_.err;
}

// Each limit of a list line met exactly and passed by one: the line at the limit is indexed
// with nothing said about it (but the cut text the longest line needs), the line past it is
// named with the reason, and indexed only when the browser can still show it.
TEST_F(CompileTest, ALineAtEachLimitIsTakenAndOnePastItIsNamed) {
  auto line = [](const std::string& number, std::size_t name, std::size_t location,
                 std::size_t sysop, std::size_t phone) {
    return "," + number + "," + std::string(name, 'n') + "," + std::string(location, 'l') + "," +
           std::string(sysop, 's') + "," + std::string(phone, '5') + ",9600,CM";
  };
  struct Case {
    const char* limit;
    std::string atLimit;
    const char* atLimitMessage;  // "" for none
    std::string past;
    const char* pastMessage;
    bool pastIndexed;
  };
  const Case cases[] = {
      {"node number", line("65535", 1, 1, 1, 3), "", line("65536", 1, 1, 1, 3),
       "number beyond 65535: \"65536\"", false},
      {"system name", line("3", 30, 1, 1, 3), "", line("3", 31, 1, 1, 3),
       "system name of 31 characters is shown as its first 30 at 80 columns", true},
      {"location", line("3", 1, 40, 1, 3), "", line("3", 1, 41, 1, 3),
       "location of 41 characters is shown as its first 40 at 80 columns", true},
      {"sysop name", line("3", 1, 1, 36, 3), "", line("3", 1, 1, 37, 3),
       "sysop name of 37 characters is shown as its first 36 at 80 columns", true},
      {"phone number", line("3", 1, 1, 1, 40), "", line("3", 1, 1, 1, 41),
       "phone number of 41 characters, more than the 40 a node record holds; skipped", false},
      // From the system name to the end of the baud rate: 1+1+240+3+4 characters and 4 commas
      // are the 253 the browser reads of a line.
      {"line read", line("3", 1, 1, 240, 3),
       "sysop name of 240 characters is shown as its first 36 at 80 columns",
       line("3", 1, 1, 241, 3),
       "the fields up to the baud rate run past the 253 characters the browser reads of a line;"
       " skipped",
       false},
  };
  auto indexed = [&](uint16_t node) {
    auto entries = nodeEntries(read(path("db") / "NODELIST.FDX"));
    return std::any_of(entries.begin(), entries.end(),
                       [&](const NodeEntry& e) { return e.net == 280 && e.node == node; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string head =
        "Zone,2,Z,P,Zed_Zone,1,9600,\nHost,280,N,P,Hal_Host,1,9600,\n,1,S,P,Sy_Sop,1,9600,\n";
    const uint16_t node = c.atLimit.rfind(",65535,", 0) == 0 ? 65535 : 3;
    compile(head + c.atLimit + "\n");
    const std::string said = std::string(c.atLimitMessage).empty()
                                 ? ""
                                 : "NODELIST.123:4: " + std::string(c.atLimitMessage) + "\n";
    EXPECT_EQ(last_.err, said);
    EXPECT_TRUE(indexed(node));
    compile(head + c.past + "\n");
    EXPECT_NE(last_.err.find("NODELIST.123:4: " + std::string(c.pastMessage) + "\n"),
              std::string::npos)
        << last_.err;
    // The zone, the net and node 1, and the line past the limit when it is shown.
    EXPECT_EQ(nodeEntries(read(path("db") / "NODELIST.FDX")).size(), c.pastIndexed ? 4u : 3u);
    EXPECT_EQ(indexed(3), c.pastIndexed);
  }
}

// A world list has hundreds of names longer than their record field: each file lists its
// first five and counts the rest in one line, and every one still counts as a warning.
TEST_F(CompileTest, CutTextsListTheFirstFiveOfEachFileAndCountTheRest) {
  auto lines = [](int from, int count) {
    std::string text;
    for (int n = from; n < from + count; ++n) {
      text += "," + std::to_string(n) + "," + std::string(31, 'n') + ",P,Sy_Op,1,9600,\n";
    }
    return text;
  };
  const std::string head = "Zone,2,Z,P,Zed_Zone,1,9600,\nHost,280,N,P,Hal_Host,1,9600,\n";
  const std::string list = write("NODELIST.123", head + lines(1, 8));
  const std::string pvt = write(
      "PRIVATE.TXT", "Zone,3,Z,P,Zed_Zone,1,9600,\nHost,300,N,P,Hal_Host,1,9600,\n" + lines(20, 2));
  RunResult r = run({list, "--private", pvt, "-o", path("db").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string cut = ": system name of 31 characters is shown as its first 30 at 80 columns\n";
  for (int line = 3; line <= 7; ++line) {
    EXPECT_NE(r.err.find("NODELIST.123:" + std::to_string(line) + cut), std::string::npos) << r.err;
  }
  EXPECT_EQ(r.err.find("NODELIST.123:8:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("NODELIST.123:10:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NODELIST.123: 3 more lines with a text longer than its record field"),
            std::string::npos)
      << r.err;
  // The next file starts its own count.
  EXPECT_NE(r.err.find("PRIVATE.TXT:4" + cut), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("PRIVATE.TXT: "), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("warnings 10\n"), std::string::npos) << r.out;
  EXPECT_EQ(nodeEntries(read(path("db") / "NODELIST.FDX")).size(), 14u);
}

// On a terminal the progress line and the messages share the screen: a message never lands
// after "Reading NAME:", and the progress starts again on a line of its own.
TEST_F(CompileTest, LineMessagesEndTheProgressLineFirst) {
  std::string text = "Zone,2,Z,P,Zed_Zone,1,9600,\n,1," + std::string(31, 'n') + ",P,S,1,9600,\n";
  const std::string comment = ";" + std::string(1000, 'c') + "\n";
  while (text.size() < (std::size_t{1} << 20)) text += comment;
  const auto badLine = std::count(text.begin(), text.end(), '\n') + 1;
  text += ",2,S,P,S,1\n";
  std::ostringstream screen;
  CompilerHooks hooks;
  hooks.pause = [](int) {};
  int code =
      runCompiler({"tessary-compile", write("NODELIST.123", text), "-o", path("db").string()},
                  screen, screen, hooks);
  ASSERT_EQ(code, 0) << screen.str();
  const std::string s = screen.str();
  EXPECT_EQ(s.find("NODELIST.123:2: system name"), 0u) << s;
  EXPECT_NE(s.find("\nReading NODELIST.123: 10% 20%"), std::string::npos) << s;
  EXPECT_NE(s.find("\nNODELIST.123:" + std::to_string(badLine) + ": 6 fields;"), std::string::npos)
      << s;
  EXPECT_NE(s.find(" 100%\nCompiled 2 entries"), std::string::npos) << s;
}

}  // namespace
}  // namespace compile_test

namespace compile {
namespace {

TEST(ListParser, RecordOffsetsStopAt24Bits) {
  std::ostringstream err;
  Diagnostics d(err);
  // The host's name field lies 3 bytes below the last 24-bit offset, the node's beyond it:
  // the reading stops there, with no warning for it or the lines after it.
  std::vector<ListEntry> withNet;
  std::string hosted = "Host,5,H,P,S,1,9600,\n,1,A,P,S,1,9600,\n,2,B,P,S,1,9600,\n";
  const ListEnd end =
      parseList({"big.pvt", hosted, kMaxRecordOffset - 10, uint16_t{2}, false}, d, withNet);
  ASSERT_EQ(withNet.size(), 1u);
  EXPECT_EQ(withNet[0].offset, kMaxRecordOffset - 10 + 7);
  EXPECT_EQ(end.pastRecordOffsets, 2);
  EXPECT_EQ(err.str(), "");
  // A name field at the last offset itself is still reached.
  std::vector<ListEntry> atLast;
  parseList({"big.pvt", hosted, kMaxRecordOffset - 7, uint16_t{2}, false}, d, atLast);
  ASSERT_EQ(atLast.size(), 1u);
  EXPECT_EQ(atLast[0].offset, kMaxRecordOffset);
}

}  // namespace
}  // namespace compile
