// The networks of a database: NETWORKS read at open, and a Region numbered like its zone
// listed after the zone.
#include "nodelist/networks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/compile_run.h"
#include "../support/file_text.h"
#include "compiled_database.h"
#include "nodelist/front_door_node.h"

namespace fs = std::filesystem;

namespace {

using nodelist::NetworkTable;

TEST(NetworkTable, ReadsItsLinesAndPassesOverWhatIsNotOne) {
  const NetworkTable t = NetworkTable::parse(
      "; comment|a|1|b|c|d\r\n"
      "fidonet|FidoNet|1,2,3|NODELIST.362|362|binkp.net\r\n"
      "fsxnet|fsx\x01Net|21|FSXNET.233|233|\n"
      "\r\n"
      "TooLong9|Upper|5||||\r\n"   // seven fields
      "Upper|Upper case|6|||\r\n"  // a domain is lower case
      "toolongdo|Long|7|||\r\n"    // more than 8 characters
      "badzone|Bad|8,x|||\r\n"     // a zone that is no number
      "bigzone|Big|65536|||\r\n"   // beyond 16 bits
      "again|Again|2,39|||\r\n"    // zone 2 stays FidoNet's
      "empty||||||\r\n"            // one field short
      "nozones|||||");
  ASSERT_EQ(t.all().size(), 4u);
  EXPECT_EQ(t.ofZone(2)->name, "FidoNet");
  EXPECT_EQ(t.ofZone(2)->dnsRoot, "binkp.net");
  EXPECT_EQ(t.ofZone(21)->name, "fsx?Net");
  EXPECT_EQ(t.ofZone(21)->listFile, "FSXNET.233");
  EXPECT_EQ(t.ofZone(39)->domain, "again");
  EXPECT_EQ(t.ofZone(5), nullptr);
  EXPECT_EQ(t.ofZone(8), nullptr);
  EXPECT_EQ(t.ofDomain("FSXNET")->name, "fsx?Net");
  EXPECT_EQ(t.ofDomain("nozones")->name, "nozones");
  EXPECT_EQ(t.ofDomain("amiganet"), nullptr);
  EXPECT_EQ(t.zonesOf("FidoNet"), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(t.zonesOf("again"), (std::vector<uint16_t>{39}));
  EXPECT_TRUE(NetworkTable::parse("").empty());
}

std::string listOf(const std::string& network, const std::string& body) {
  return ";A " + network + " Nodelist for Friday, December 27, 1996 -- Day number 362 : 0\r\n" +
         body;
}

const std::string kFido = listOf("FidoNet",
                                 "Zone,2,Europe,P,Zoe_Zonal,49-1-100,9600,CM\r\n"
                                 "Host,280,Net_280,P,Hank_Host,49-40-100,9600,CM\r\n"
                                 ",101,Fido_Node,P,John_Doe,49-40-101,9600,CM\r\n");
const std::string kFsx =
    listOf("fsxNet",
           "Zone,21,fsxNet_Zone,P,Paul_Zone,-Unpublished-,300,CM,IBN\r\n"
           "Region,21,fsxNet_Region,P,Rex_Region,-Unpublished-,300,CM,IBN,REC\r\n"
           ",2,Region_Node,P,Rita_Node,-Unpublished-,300,IBN\r\n"
           "Host,1,fsxNet_Net_1,P,Hana_Host,-Unpublished-,300,CM,IBN\r\n"
           ",100,Fsx_Node,P,Fred_Fsx,-Unpublished-,300,CM,IBN\r\n");

fs::path compileBoth(const std::string& name, int pageEntries) {
  const fs::path folder = test_db::scratchFolder(name);
  test_files::writeFile(folder / "NODELIST.362", kFido);
  test_files::writeFile(folder / "FSXNET.362", kFsx);
  fs::path db = folder / "db";
  EXPECT_TRUE(test_compile::compileExpectingSuccess(
      {(folder / "NODELIST.362").string(), (folder / "FSXNET.362").string(), "-o", db.string(),
       "--quiet", "--page-entries", std::to_string(pageEntries)}));
  return db;
}

TEST(Networks, AnOpenDatabaseNamesTheNetworkOfEachZone) {
  const fs::path db = compileBoth("names", 32);
  FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", 0, 0);
  ASSERT_FALSE(database.isClosed()) << database.getError();
  ASSERT_NE(database.networks().ofZone(21), nullptr);
  EXPECT_EQ(database.networks().ofZone(21)->name, "fsxNet");
  EXPECT_EQ(database.networks().ofZone(2)->domain, "fidonet");

  // Without the file (a database of the mailer's own compile) no zone is anybody's.
  database.close();
  fs::remove(db / "NETWORKS");
  ASSERT_TRUE(database.open());
  EXPECT_TRUE(database.networks().empty());
}

TEST(Networks, ARegionNumberedLikeItsZoneIsANetOfItsOwnAfterTheZone) {
  for (int pageEntries = 2; pageEntries <= 6; ++pageEntries) {
    SCOPED_TRACE(pageEntries);
    const fs::path db = compileBoth("region", pageEntries);
    FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", 0, 0);
    ASSERT_FALSE(database.isClosed()) << database.getError();
    namespace status = nodelist::format::entry_status;
    FDNFind cursor;
    ASSERT_EQ(database.findAddress(cursor, AKA{21, 21, 0, 0}), 0);
    EXPECT_EQ(cursor.entryStatus, status::kZone);

    std::vector<std::pair<uint16_t, int>> nets;
    ASSERT_EQ(database.findNets(cursor, 21), 0);
    for (int guard = 0; guard < 20 && !cursor.done; ++guard) {
      nets.emplace_back(cursor.net, cursor.entryStatus);
      cursor.next();
    }
    EXPECT_EQ(nets, (std::vector<std::pair<uint16_t, int>>{
                        {1, status::kHost}, {21, status::kZone}, {21, status::kRegion}}));

    std::vector<uint16_t> zones;
    ASSERT_EQ(database.findZones(cursor), 0);
    for (int guard = 0; guard < 20 && !cursor.done; ++guard) {
      zones.push_back(cursor.zone);
      EXPECT_EQ(cursor.entryStatus, status::kZone);
      cursor.next();
    }
    EXPECT_EQ(zones, (std::vector<uint16_t>{2, 21}));
  }
}

}  // namespace
