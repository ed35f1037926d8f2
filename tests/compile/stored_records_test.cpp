#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "compile_fixture.h"
#include "diagnostics.h"
#include "index_walk.h"
#include "node_data_file.h"

namespace compile_test {
namespace {

const char* const kNodelist =
    "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\n"
    "Host,280,Net_280,P,Hal_Host,49-2,9600,\r\n"
    "Hub,100,Hub_100,P,Hugo_Hubb,49-3,9600,\r\n"
    ",101,Listed_101,P,Li_Sted,49-4,9600,CM\r\n";

struct Entry {
  uint16_t net, node, point;
  uint32_t ref;
  uint16_t hubNode;
  int status;
};

std::vector<Entry> entries(const fs::path& db) {
  TreeWalk w = walkIndex(readFile(db / "NODELIST.FDX"), 741, 23);
  EXPECT_EQ(w.problem, "");
  std::vector<Entry> v;
  for (const auto& e : w.entries) {
    // The address fields are big-endian, but the reference and the hub are little-endian. The zone
    // at offset 9 is not copied. Casting the status byte to a signed type lets a stored 0xFF come
    // out as -1.
    v.push_back({be16(e, 11), be16(e, 13), be16(e, 15), le32(e, 0), le16(e, 19),
                 static_cast<int8_t>(e[21])});
  }
  return v;
}

// The byte at the given offset holds the text's length and the text follows it. The unsigned cast
// keeps a length above 127 from turning negative where char is signed.
std::string counted(const std::string& record, std::size_t at) {
  return record.substr(at + 1, static_cast<uint8_t>(record[at]));
}

TEST_F(CompileTest, NodesFileBecomesFdnodeRecordsInEitherLayout) {
  // The browser reads a record's texts up to a NUL: the sysop after one would be indexed
  // under a name never shown.
  static constexpr char kNulLine[] = "2:280/204|Nul\0System|X|Nul\0Hidden Sysop|1|9600||\r\n";
  const std::string nodes =
      "; kept nodes\r\n"
      "2:280/101|Kept System|Kept City|Karl Kept|49-40-555|9600|CM,XA,V32B|12\r\n"
      // Blanks and tabs around the fields, as an editor leaves them.
      " 2:280/200 | New Only |\tFar Away\t| Nina New |49-40-556 | #3 | | \r\n"
      "2:280/201|Bad Speed|X|Y|1|1234||\r\n"
      "2:280|Bad Address|X|Y|1|9600||\r\n"
      "2:280/202|Too|Few|Fields\r\n"
      "2:280/203|An Extremely Long System Name Cut Here|X|Y|1|2400|QQQ|-1\r\n" +
      std::string(kNulLine, sizeof kNulLine - 1);
  struct Case {
    int layout;
    uint8_t speed9600;
    uint32_t flags;
  };
  for (Case c : {Case{1, 5, (1u << 0) | (1u << 17) | (1u << 5)},
                 Case{0, 7, (1u << 1) | (1u << 19) | (1u << 21)}}) {
    SCOPED_TRACE(c.layout);
    fs::path db = compile(
        kNodelist, {"--nodes", write("nodes.txt", nodes), "--layout", std::to_string(c.layout)});
    std::string fda = read(db / "FDNODE.FDA");
    ASSERT_EQ(fda.size(), 3u * 178);
    std::string r0 = fda.substr(0, 178);
    EXPECT_EQ(static_cast<int16_t>(le16(r0, 17)), 12);
    EXPECT_EQ(le32(r0, 19), c.flags);
    EXPECT_EQ(static_cast<uint8_t>(r0[23]), c.speed9600);
    EXPECT_EQ(counted(r0, 24), "Kept System");
    EXPECT_EQ(counted(r0, 55), "49-40-555");
    EXPECT_EQ(counted(r0, 96), "Kept City");
    EXPECT_EQ(counted(r0, 137), "Karl Kept");
    std::string r1 = fda.substr(178, 178);
    EXPECT_EQ(static_cast<int16_t>(le16(r1, 17)), -2);  // no cost of its own
    EXPECT_EQ(static_cast<uint8_t>(r1[23]), 3);
    EXPECT_EQ(counted(r1, 24), "New Only");
    EXPECT_EQ(counted(r1, 55), "49-40-556");
    EXPECT_EQ(counted(r1, 96), "Far Away");
    EXPECT_EQ(counted(r1, 137), "Nina New");
    std::string r2 = fda.substr(356, 178);
    EXPECT_EQ(counted(r2, 24), "An Extremely Long System Name ");
    EXPECT_EQ(le32(r2, 19), 0u);

    auto e = entries(db);
    ASSERT_EQ(e.size(), 6u);
    // The listed node now points at its record and keeps its status and hub.
    EXPECT_EQ(e[3].node, 101);
    EXPECT_EQ(e[3].ref, 0x01000000u);
    EXPECT_EQ(e[3].hubNode, 100);
    EXPECT_EQ(e[4].node, 200);
    EXPECT_EQ(e[4].ref, 0x01000001u);
    EXPECT_EQ(e[5].ref, 0x01000002u);

    for (const char* m :
         {"nodes.txt:4: baud rate \"1234\" has no speed code", "nodes.txt:5: bad address",
          "nodes.txt:6: expected 8 fields", "nodes.txt:7: system name longer than 30",
          "nodes.txt:7: flag \"QQQ\"", "nodes.txt:8: the line holds a NUL byte; skipped"}) {
      EXPECT_NE(last_.err.find(m), std::string::npos) << m << "\n" << last_.err;
    }
  }
  // The user index names the kept node by the record's sysop.
  std::string users = read(path("db") / "USERLIST.FDX");
  EXPECT_NE(users.find("KEPT KARL"), std::string::npos);
  EXPECT_EQ(users.find("STED LI"), std::string::npos);
  EXPECT_EQ(users.find("SYSOP"), std::string::npos);
}

// Each field of the nodes file at its limit is taken as it is; one past it is cut or refused.
TEST(NodesFile, FieldsAtTheirLimitsAreTakenAndOnePastIsNamed) {
  auto line = [](const std::string& address, std::size_t name, const std::string& baud,
                 const std::string& cost) {
    return address + "|" + std::string(name, 'n') + "|" + std::string(40, 'l') + "|" +
           std::string(36, 's') + "|" + std::string(40, '5') + "|" + baud + "||" + cost + "\n";
  };
  const std::string text = line("2:280/1", 30, "256000", "-32768") +  // the last speed code
                           line("2:280/2", 30, "300", "32767") +      // the first
                           line("2:280/3", 30, "#255", "") +          // the last code number
                           line("2:280/4", 31, "#0", "0") +           // a name one too long
                           line("2:280/5", 30, "#256", "0") +         // no such code number
                           line("2:280/6", 30, "300", "32768");       // no such cost
  std::ostringstream err;
  compile::Diagnostics d(err);
  std::vector<compile::NodeRecord> records;
  compile::parseNodeDataFile(text, "n", 1, d, records);
  ASSERT_EQ(records.size(), 4u) << err.str();
  EXPECT_EQ(records[0].speedCode, 21);
  EXPECT_EQ(records[0].cost, -32768);
  EXPECT_EQ(records[1].speedCode, 1);
  EXPECT_EQ(records[1].cost, 32767);
  EXPECT_EQ(records[2].speedCode, 255);
  for (const compile::NodeRecord& r : records) {
    EXPECT_EQ(r.systemName, std::string(30, 'n'));
    EXPECT_EQ(r.location, std::string(40, 'l'));
    EXPECT_EQ(r.sysop, std::string(36, 's'));
    EXPECT_EQ(r.phone, std::string(40, '5'));
  }
  EXPECT_EQ(err.str(),
            "n:4: system name longer than 30 characters, cut\n"
            "n:5: baud rate \"#256\" has no speed code in layout 1\n"
            "n:6: bad cost \"32768\"\n");
}

// A private list may carry points after a Boss line of its own; the next node-level line
// ends them, so the nodes after it stay nodes instead of becoming points of the Boss.
TEST_F(CompileTest, ABossSectionEndsAtTheNextNodeLevelLine) {
  const std::string pvt =
      "Boss,2:280/101\r\n"
      ",7,Pvt_Point,P,Pat_Seven,1,9600,\r\n"
      "Host,997,Net_997,P,Ho_St,1,9600,\r\n"
      ",1,After_Boss,P,Af_Ter,1,9600,\r\n"
      "Hub,2,Hub_Two,P,Hu_Bert,1,9600,\r\n";
  fs::path db = compile(kNodelist, {"--private", write("a.pvt", pvt), "--home", "2:280/1"});
  std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> got;
  for (const Entry& e : entries(db)) got.emplace_back(e.net, e.node, e.point);
  const std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> want{
      {2, 0, 0},     {280, 0, 0}, {280, 100, 0}, {280, 101, 0},
      {280, 101, 7}, {997, 0, 0}, {997, 1, 0},   {997, 2, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(last_.err, "");
}

TEST_F(CompileTest, PrivateAndPointListsAreStoredAndIndexedInPlace) {
  // The first private list lacks a final line end; the second must still start on its own.
  std::string pvt1 = "Host,999,Private_Net,P,Pia_Vate,1,9600,\r\n,1,Pvt_One,P,Po_One,1,9600,";
  std::string pvt2 = "Host,998,Other_Net,P,Otto_Her,1,9600,\n,7,Pvt_Seven,P,Ps_Seven,1,9600,\n";
  std::string points =
      ",1,Too_Early,P,Ed_Early,1,9600,\r\n"
      "Boss,2:280/101\r\n"
      ",1,Point_One,P,Pat_One,1,9600,\r\n"
      "Point,2,Point_Two,P,Pat_Two,1,9600,\r\n"
      "Boss,2:280/100\r\n"
      ",5,Hub_Point,P,Pat_Five,1,9600,\r\n\x1a";
  fs::path db =
      compile(kNodelist, {"--private", write("a.pvt", pvt1), "--private", write("b.pvt", pvt2),
                          "--points", write("p.lst", points), "--home", "2:280/1"});
  std::string net = read(db / "FDNET.PVT");
  std::string pts = read(db / "FDPOINT.PVT");
  EXPECT_EQ(net, pvt1 + "\r\n" + pvt2);
  // Only the closing 0x1A is dropped. The Too_Early line stays in the stored file although no
  // index entry leads to it.
  EXPECT_EQ(pts, points.substr(0, points.size() - 1));

  struct Want {
    uint16_t net, node, point;
    uint32_t storage;
    const char* name;
    uint16_t hub;
  };
  const std::vector<Want> want{
      {280, 100, 0, 0, "Hub_100,", 100},    {280, 100, 5, 32, "Hub_Point,", 100},
      {280, 101, 0, 0, "Listed_101,", 100}, {280, 101, 1, 32, "Point_One,", 100},
      {280, 101, 2, 32, "Point_Two,", 100}, {998, 0, 0, 16, "Other_Net,", 0},
      {998, 7, 0, 16, "Pvt_Seven,", 0},     {999, 0, 0, 16, "Private_Net,", 0},
      {999, 1, 0, 16, "Pvt_One,", 0}};
  auto got = entries(db);
  // Nodes 100 and 101 are in the nodelist's 4 entries and in the table too, so they are subtracted
  // once: 4 + 9 - 2 = 11.
  ASSERT_EQ(got.size(), 4 + want.size() - 2);
  std::size_t g = 2;  // after the zone and host entries
  for (const Want& w : want) {
    SCOPED_TRACE(w.name);
    ASSERT_LT(g, got.size());
    const Entry& e = got[g++];
    EXPECT_EQ(std::tie(e.net, e.node, e.point), std::tie(w.net, w.node, w.point));
    EXPECT_EQ(e.ref >> 24, w.storage);
    const std::string& file = w.storage == 0    ? read(db / "NODELIST.123")
                              : w.storage == 16 ? net
                                                : pts;
    // The offset points at the name field, not at the line start. Private_Net sits at 9, behind
    // "Host,999,"; Other_Net sits at 68 + 2 + 9 = 79, which counts the line end inserted between
    // the two lists.
    EXPECT_EQ(file.substr(e.ref & 0xFFFFFF, std::string(w.name).size()), w.name);
    EXPECT_EQ(e.hubNode, w.hub);
  }
  EXPECT_NE(last_.err.find("p.lst:1: point line without a node or Boss line"), std::string::npos)
      << last_.err;
}

}  // namespace
}  // namespace compile_test
