// Several networks in one database: FidoNet and an othernet each with its own weekly list.
#include "networks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/zip_writer.h"
#include "compile_fixture.h"
#include "index_walk.h"
#include "nodediff.h"

namespace compile_test {
namespace {

using test_zip::zipOf;

// A list as networks publish it: the first line names the network, the date and the day,
// and ends in the CRC of the rest.
std::string listOf(const std::string& network, const std::string& date, const std::string& day,
                   const std::string& body) {
  return ";A " + network + " Nodelist for " + date + " -- Day number " + day + " : " +
         std::to_string(compile::nodelistCrc(body)) + "\r\n" + body;
}

const std::string kFidoBody =
    ";S Copyright notice, as every list has one\r\n"
    "Zone,1,North_America,Somewhere,Zed_One,1-555-100,9600,CM,XA\r\n"
    "Host,103,Net_103,Town,Tom_Host,1-555-103,9600,CM\r\n"
    ",1,Node_1_103,Town,Ann_Lee,1-555-104,9600,CM\r\n"
    "Zone,2,Europe,Somewhere,Zoe_Zonal,49-1-100,9600,CM\r\n"
    "Host,280,Net_280,Hamburg,Hank_Host,49-40-100,9600,CM\r\n"
    ",101,Fido_Node,Hamburg,John_Doe,49-40-101,9600,CM,IBN\r\n";

// fsxNet's shape: Zone 21 and its Region 21 share a number, Internet-only nodes.
const std::string kFsxBody =
    "Zone,21,fsxNet_Zone,New_Zealand,Paul_Zone,-Unpublished-,300,CM,IBN,INA:zone.example\r\n"
    "Region,21,fsxNet_Region,New_Zealand,Rex_Region,-Unpublished-,300,CM,IBN,REC\r\n"
    "Host,1,fsxNet_Net_1,Auckland,Hana_Host,-Unpublished-,300,CM,IBN,INA:hub.example\r\n"
    ",100,Fsx_Node,Wellington,Fred_Fsx,-Unpublished-,300,CM,IBN:24555,INA:node.example\r\n"
    ",101,Other_Fsx,Christchurch,Olga_Other,-Unpublished-,300,CM,ITN,IBN\r\n";

const std::string kFido362 = listOf("FidoNet", "Friday, December 27, 1996", "362", kFidoBody);
const std::string kFsx362 = listOf("fsxNet", "Friday, December 27, 1996", "362", kFsxBody);

struct Entry {
  uint16_t zone, net, node, point;
  uint32_t ref;
  int status;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entriesOf(const fs::path& db) {
  TreeWalk w = walkIndex(readFile(db / "NODELIST.FDX"), 741, 23);
  EXPECT_EQ(w.problem, "");
  std::vector<Entry> v;
  for (const auto& e : w.entries) {
    v.push_back({be16(e, 9), be16(e, 11), be16(e, 13), be16(e, 15), le32(e, 0),
                 static_cast<int8_t>(e[21])});
  }
  return v;
}

const Entry* find(const std::vector<Entry>& entries, uint16_t z, uint16_t n, uint16_t f,
                  uint16_t p = 0) {
  for (const Entry& e : entries) {
    if (e.zone == z && e.net == n && e.node == f && e.point == p) return &e;
  }
  return nullptr;
}

// The text a record reference names, from its system name on.
std::string recordText(const fs::path& db, const std::string& stored, uint32_t ref) {
  const std::string file = readFile(db / stored);
  const std::size_t at = ref & 0xFFFFFF;
  return at < file.size() ? file.substr(at, file.find('\r', at) - at) : "";
}

std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(CompileTest, TwoListsAreTwoNetworksInOneDatabase) {
  const std::string fido = write("NODELIST.362", kFido362);
  const std::string fsx = write("FSXNET.362", kFsx362);
  RunResult r = run({fido, fsx, "-o", path("db").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const fs::path db = path("db");
  // The main list as it came, the othernet where the mailer reads private lists.
  EXPECT_EQ(read(db / "NODELIST.362"), kFido362);
  EXPECT_EQ(read(db / "FDNET.PVT"), kFsx362);
  EXPECT_EQ(read(db / "NETWORKS"),
            "; Networks of this database: domain|name|zones|list file|day|DNS root\r\n"
            "fidonet|FidoNet|1,2|NODELIST.362|362|binkp.net\r\n"
            "fsxnet|fsxNet|21|FSXNET.362|362|\r\n");
  EXPECT_NE(r.out.find("network fsxNet (@fsxnet): FSXNET.362, zone 21\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("network FidoNet (@fidonet): NODELIST.362, zones 1, 2\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");

  const std::vector<Entry> entries = entriesOf(db);
  // Zone 21 and Region 21: both entries, the zone's first, each naming its own line.
  std::vector<Entry> same;
  for (const Entry& e : entries) {
    if (e.zone == 21 && e.net == 21 && e.node == 0) same.push_back(e);
  }
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0].status, 1);  // zone
  EXPECT_EQ(same[1].status, 2);  // region
  EXPECT_EQ(same[0].ref >> 24, 16u);
  EXPECT_EQ(recordText(db, "FDNET.PVT", same[0].ref).substr(0, 12), "fsxNet_Zone,");
  EXPECT_EQ(recordText(db, "FDNET.PVT", same[1].ref).substr(0, 14), "fsxNet_Region,");
  ASSERT_NE(find(entries, 21, 1, 100), nullptr);
  EXPECT_EQ(recordText(db, "FDNET.PVT", find(entries, 21, 1, 100)->ref).substr(0, 9), "Fsx_Node,");
  ASSERT_NE(find(entries, 2, 280, 101), nullptr);
  EXPECT_EQ(find(entries, 2, 280, 101)->ref >> 24, 0u);
  EXPECT_EQ(entries.size(), 11u);
}

TEST_F(CompileTest, ARegionNumberedLikeItsZoneNeverRisesAboveTheZoneEntry) {
  // Whatever the page size, the zone's entry comes first in key order and the region's sits
  // in a leaf, so a lookup of 21:21/0 meets the zone.
  const std::string fido = write("NODELIST.362", kFido362);
  const std::string fsx = write("FSXNET.362", kFsx362);
  for (int entries = 2; entries <= 5; ++entries) {
    SCOPED_TRACE(entries);
    RunResult r = run({fido, fsx, "-o", path("db").string(), "--quiet", "--page-entries",
                       std::to_string(entries)});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string fdx = read(path("db/NODELIST.FDX"));
    for (std::size_t page = 1; page * 741 < fdx.size(); ++page) {
      const std::size_t base = page * 741;
      if (le32(fdx, base + 1) == 0) continue;  // a leaf
      for (int i = 0; i < static_cast<uint8_t>(fdx[base]); ++i) {
        const std::string e = fdx.substr(base + 5 + static_cast<std::size_t>(i) * 23, 23);
        EXPECT_FALSE(be16(e, 9) == 21 && be16(e, 11) == 21 && be16(e, 13) == 0 && e[21] == 2)
            << "the region's entry is in inner page " << page;
      }
    }
  }
}

TEST_F(CompileTest, AFolderGivesTheNewestListOfEachNetworkAcrossTheYearsTurn) {
  fs::create_directories(path("in"));
  write("in/NODELIST.362", kFido362);
  const std::string fido003 =
      listOf("FidoNet", "Friday, January 3, 1997", "003", kFidoBody + ",102,New,P,S,1,9600,\r\n");
  write("in/NODELIST.Z03", zipOf({{"NODELIST.003", fido003}}));
  const std::string fsx002 = listOf("fsxNet", "Thursday, January 2, 1997", "002",
                                    kFsxBody + ",102,New_Fsx,P,S,-Unpublished-,300,IBN\r\n");
  // The archive's name says nothing: its member names the network.
  write("in/fsx0102.zip", zipOf({{"FSXNET.002", fsx002}}));
  write("in/FSXNET.362", kFsx362);
  write("in/FSXDIFF.002", kFsx362.substr(0, kFsx362.find('\r')) + "\r\nD1\r\n");
  write("in/readme.txt", "Friday, January 3, 1997: nothing to see\r\n");
  RunResult r = run({path("in").string(), "-o", path("db").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(path("db/NODELIST.003")), fido003);
  EXPECT_EQ(read(path("db/FDNET.PVT")), fsx002);
  const std::string in = path("in").string();
  EXPECT_NE(r.out.find("Newest list in " + in + ": " + in + "/NODELIST.Z03\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Newest list in " + in + ": " + in + "/fsx0102.zip\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("network fsxNet (@fsxnet): FSXNET.002, zone 21\n"), std::string::npos)
      << r.out;

  // Next week only fsxNet's list arrives: the rebuild takes it and FidoNet stays.
  const std::string fsx009 = listOf("fsxNet", "Thursday, January 9, 1997", "009", kFsxBody);
  write("in/FSXNET.009", fsx009);
  r = run({path("in").string(), "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(path("db/NODELIST.003")), fido003);
  EXPECT_EQ(read(path("db/FDNET.PVT")), fsx009);
  EXPECT_NE(read(path("db/NETWORKS")).find("fsxnet|fsxNet|21|FSXNET.009|009|\r\n"),
            std::string::npos);
  const std::vector<Entry> entries = entriesOf(path("db"));
  EXPECT_NE(find(entries, 2, 280, 102), nullptr);
  EXPECT_EQ(r.err, "");

  // The new list alone would drop FidoNet: it is compiled so, but not without a word.
  r = run({path("in/FSXNET.009").string(), "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(path("db").string() + " held FidoNet (@fidonet), of which no list is"
                                             " given: it is left out"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("fsxNet (@fsxnet)"), std::string::npos) << r.err;
  EXPECT_NE(find(entries, 21, 1, 101), nullptr);
  EXPECT_EQ(find(entries, 21, 1, 102), nullptr);
}

// Last week's lists, and this week's FidoNet difference file.
struct WeekOld {
  std::string fido355, fsx355, nodediff;
};

WeekOld weekOld() {
  const std::string old = kFidoBody + ",102,Gone_Node,Town,Gus_Gone,1-555-105,9600,\r\n";
  WeekOld w;
  w.fido355 = listOf("FidoNet", "Friday, December 20, 1996", "355", old);
  w.fsx355 = listOf("fsxNet", "Friday, December 20, 1996", "355", kFsxBody);
  const std::size_t bodyLines =
      static_cast<std::size_t>(std::count(kFidoBody.begin(), kFidoBody.end(), '\n'));
  w.nodediff = w.fido355.substr(0, w.fido355.find("\r\n")) + "\r\nD1\r\nA1\r\n" +
               kFido362.substr(0, kFido362.find("\r\n")) + "\r\nC" + std::to_string(bodyLines) +
               "\r\nD1\r\n";
  return w;
}

TEST_F(CompileTest, ADifferenceFileUpdatesTheNetworkWhoseListItNames) {
  const WeekOld w = weekOld();
  const std::string fido = write("NODELIST.355", w.fido355);
  const std::string fsx = write("FSXNET.355", w.fsx355);
  const std::string diff = write("NODEDIFF.362", w.nodediff);
  // fsxNet named first: the FidoNet difference file still finds its list.
  RunResult r = run({fsx, fido, "--diff", diff, "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(path("db/NODELIST.355")), w.fsx355);
  // Updated with CRLF ends and an end mark, stored up to the mark.
  EXPECT_EQ(read(path("db/FDNET.PVT")), kFido362);
  EXPECT_EQ(read(path("db/NETWORKS")),
            "; Networks of this database: domain|name|zones|list file|day|DNS root\r\n"
            "fsxnet|fsxNet|21|NODELIST.355|355|\r\n"
            "fidonet|FidoNet|1,2|NODELIST.362|362|binkp.net\r\n");

  // The main list as today: stored under the new day.
  r = run({fido, fsx, "--diff", diff, "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(path("db/FDNET.PVT")), w.fsx355);
  EXPECT_TRUE(fs::exists(path("db/NODELIST.362")));

  // A difference file for a list that is not here changes nothing.
  const std::string other =
      write("OTHER.362", listOf("Othernet", "Friday, December 13, 1996", "348", "") + "D1\r\n");
  r = run({fido, fsx, "--diff", other, "-o", path("db").string(), "--quiet"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("OTHER.362: it updates the list of"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(path("db/NODELIST.362")));
}

TEST_F(CompileTest, AZoneTwoNetworksClaimStaysWithTheFirstAndIsWarnedOfOnce) {
  const std::string fido = write("NODELIST.362", kFido362);
  // An othernet that lists a zone of FidoNet's besides its own.
  const std::string clash =
      write("CLASHNET.362", listOf("ClashNet", "Friday, December 27, 1996", "362",
                                   "Zone,2,Clash_Two,P,Cy_Clash,-Unpublished-,300,IBN\r\n"
                                   ",5,Clash_Node,P,Cy_Node,-Unpublished-,300,IBN\r\n"
                                   ",6,Clash_Node_2,P,Cy_Node,-Unpublished-,300,IBN\r\n"
                                   "Zone,99,Clash_Own,P,Cy_Own,-Unpublished-,300,IBN\r\n"
                                   ",1,Own_Node,P,Cy_Own,-Unpublished-,300,IBN\r\n"));
  RunResult r = run({fido, clash, "-o", path("db").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(countOf(r.err, "warning:"), 1u) << r.err;
  EXPECT_NE(r.err.find("zone 2 is FidoNet's (NODELIST.362), and CLASHNET.362 of ClashNet lists it"
                       " too: its 3 entries in zone 2 skipped"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("zone 2 kept for FidoNet; 3 entries of ClashNet there skipped\n"),
            std::string::npos)
      << r.out;
  const std::vector<Entry> entries = entriesOf(path("db"));
  EXPECT_EQ(find(entries, 2, 2, 5), nullptr);
  ASSERT_NE(find(entries, 2, 2, 0), nullptr);
  EXPECT_EQ(find(entries, 2, 2, 0)->ref >> 24, 0u);  // FidoNet's zone entry
  EXPECT_NE(find(entries, 99, 99, 1), nullptr);
  EXPECT_NE(read(path("db/NETWORKS")).find("clashnet|ClashNet|99|CLASHNET.362|362|\r\n"),
            std::string::npos);
}

TEST_F(CompileTest, NetworksAreNamedByTheirFirstLineElseByFileOrByName) {
  struct Case {
    const char* firstLine;
    const char* name;  // "" for none
  };
  const Case cases[] = {
      {";A fsxNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 1", "fsxNet"},
      {";A FidoNet Nodelist for Friday", "FidoNet"},
      {";S Amiga Net NODELIST of the week", "Amiga Net"},
      {";A Nodelist for Friday", ""},
      {";A Some Nodelists here", ""},
      {";A MyNodelist", ""},
      {"; \x01Odd|Net\x7f Nodelist", "Odd Net"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    EXPECT_EQ(compile::networkNameOf(c.firstLine).value_or(""), c.name);
  }
  EXPECT_EQ(compile::domainOf("fsxNet"), "fsxnet");
  EXPECT_EQ(compile::domainOf("Amiga Net"), "amiganet");
  EXPECT_EQ(compile::domainOf("SuperLongNetwork"), "superlon");
  EXPECT_EQ(compile::domainOf("Ünï"), "n");

  // No name in the list: its base name, or what --name gives.
  const std::string fido = write("NODELIST.362", kFido362);
  const std::string plain = write("AMINET.362", "Zone,39,Ami,P,S,-Unpublished-,300,\r\n");
  RunResult r = run({fido, plain, "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(read(path("db/NETWORKS")).find("\r\naminet|AMINET|39|AMINET.362||\r\n"),
            std::string::npos);
  r = run({fido, plain, "-o", path("db").string(), "--quiet", "--name", "aminet=AmigaNet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(read(path("db/NETWORKS")).find("\r\namiganet|AmigaNet|39|AMINET.362||\r\n"),
            std::string::npos);
  r = run({fido, plain, "-o", path("db").string(), "--quiet", "--name", "SCINET=SciNet"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("SCINET is none of the lists"), std::string::npos) << r.err;
}

TEST_F(CompileTest, BossLinesOfAPrivateListStartNetsOrPoints) {
  // A real private list starts each net with a Boss line for its node 0.
  const std::string pvt = write("private.pvt",
                                ";A Private list of 211:211/101\r\n"
                                "Boss,211:211/0,\r\n"
                                ",1,Pvt_One,P,Sy_One,-Unpublished-,300,IBN\r\n"
                                ",101,Pvt_Home,P,Sy_Home,-Unpublished-,300,IBN\r\n"
                                "Boss,211:211/101\r\n"
                                ",1,Pvt_Point,P,Sy_Point,-Unpublished-,300,\r\n"
                                "Boss,211:212/0\r\n"
                                ",7,Pvt_Seven,P,Sy_Seven,-Unpublished-,300,\r\n");
  const std::string points = write("points.lst",
                                   "Boss,2:280/0\r\n"
                                   ",3,Host_Point,P,Sy_Point,-Unpublished-,300,\r\n");
  compile(kFido362, {"--private", pvt, "--points", points}, "NODELIST.362");
  const std::vector<Entry> entries = entriesOf(path("db"));
  for (const auto& [z, n, f, p] : std::vector<std::array<uint16_t, 4>>{{211, 211, 1, 0},
                                                                       {211, 211, 101, 0},
                                                                       {211, 211, 101, 1},
                                                                       {211, 212, 7, 0},
                                                                       {2, 280, 0, 3}}) {
    EXPECT_NE(find(entries, z, n, f, p), nullptr) << z << ":" << n << "/" << f << "." << p;
  }
  EXPECT_EQ(find(entries, 211, 211, 0, 1), nullptr);
  EXPECT_EQ(find(entries, 211, 211, 0), nullptr);  // a Boss line is no entry of its own
  EXPECT_EQ(last_.err, "");
}

}  // namespace
}  // namespace compile_test
