#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "compiled_database.h"
#include "nodelist/front_door_node.h"

namespace fs = std::filesystem;

namespace {

// One entry in each storage (the private net takes the home zone), and 2:280/7 whose nodelist line
// is replaced by a record of the node database: the replaced line must not be found.
constexpr const char* kList =
    "Zone,2,Zone_Two,Europe,Zed_Zoner,49-1,9600,CM\n"
    "Host,280,Net_280,Berlin,Hans_Host,49-30,9600,CM,IBN:spree.example.net\n"
    ",1,Spree_Mailbox,Berlin,Anna_Arndt,49-30-1,9600,CM\n"
    ",7,Old_Seven,Potsdam,Sven_Seven,49-30-7,9600,CM\n"
    ",8,Eight,Hamburg,Ulla_Ulmer,49-40-8,9600,CM,U,ENC\n"
    ",10,Zehn,K\x94ln,Zora_Zehn,49-221-10,9600,CM\n";  // CP437 o with diaeresis
constexpr const char* kPrivate = "Host,999,Hidden_Net,Spreewald,Pia_Private,-Unpublished-,9600,\n";
constexpr const char* kPoints =
    "Boss,2:280/1\n,4,Point_Four,Berlin,Piet_Point,-Unpublished-,9600,\n";
constexpr const char* kNodes =
    "2:280/7|New Seven|Cottbus|Sven Seven|49-355-7|9600|CM|3\n"
    "2:280/9|Kept Nine|Berlin|Nils Nine|49-30-9|9600|CM,XA|3\n";

std::string addresses(const std::vector<FrontDoorNode::TextMatch>& matches) {
  std::string out;
  for (const auto& m : matches) {
    out += out.empty() ? "" : " ";
    out += std::to_string(m.address.zone) + ":" + std::to_string(m.address.net) + "/" +
           std::to_string(m.address.node);
    if (m.address.point != 0) out += "." + std::to_string(m.address.point);
  }
  return out;
}

void write(const fs::path& file, const char* text) {
  std::ofstream(file, std::ios::binary) << text;
}

class TextSearch : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder_ = test_db::scratchFolder("text-search");
    write(folder_ / "private.pvt", kPrivate);
    write(folder_ / "points.txt", kPoints);
    write(folder_ / "nodes.txt", kNodes);
    const fs::path db = test_db::compile(
        folder_, kList,
        {"--private", (folder_ / "private.pvt").string(), "--points",
         (folder_ / "points.txt").string(), "--nodes", (folder_ / "nodes.txt").string(), "--home",
         "2:280/1", "--page-entries", std::to_string(GetParam())});
    ASSERT_FALSE(db.empty());
    db_ = db;
    database_ = std::make_unique<FrontDoorNode>(test_db::dosDirectory(db).c_str(), "", 0, 0);
    ASSERT_FALSE(database_->isClosed()) << database_->getError();
  }
  std::string find(const char* text) {
    std::vector<FrontDoorNode::TextMatch> matches;
    const int result = database_->findText(text, matches);
    EXPECT_EQ(result, matches.empty() ? 1 : 0) << text;
    return addresses(matches);
  }
  fs::path folder_, db_;
  std::unique_ptr<FrontDoorNode> database_;
};

TEST_P(TextSearch, SystemPlaceSysopOrFlagsInEveryStorageAnyCase) {
  struct Case {
    const char* text;
    const char* found;
  } cases[] = {
      {"spree", "2:280/0 2:280/1 2:999/0"},  // a host in the flags, a system, a place
      {"BERLIN", "2:280/0 2:280/1 2:280/1.4 2:280/9"},
      {"sven seven", "2:280/7"},
      {"potsdam", ""},  // only in the replaced line
      {"cottbus", "2:280/7"},
      {"piet", "2:280/1.4"},
      {"enc", "2:280/8"},
      {"cm,xa", "2:280/9"},     // decoded from the record's flag word
      {"49-30", ""},            // phones are not searched
      {"K\x99LN", "2:280/10"},  // CP437 letters in any case
      {"\x94ln", "2:280/10"},   // ... also as the first letter of the text
      {"berlin,anna", ""},      // the line holds it, no field does
      {"berlin anna", ""},
      {"zora_zehn", ""},  // a sysop's '_' is a blank
      {"zora zehn", "2:280/10"},
      {"EHN", "2:280/10"},  // in the line only in lower case
      {"nobody here", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.text), c.found) << c.text;

  std::vector<FrontDoorNode::TextMatch> matches;
  ASSERT_EQ(database_->findText("kept nine", matches), 0);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].systemName, "Kept Nine");
  EXPECT_EQ(matches[0].location, "Berlin");
  EXPECT_EQ(matches[0].sysopName, "Nils Nine");
  EXPECT_EQ(matches[0].recordRef >> 24, FrontDoorNode::kStorageNodeData);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, TextSearch, ::testing::Values(32, 2),
                         test_names::numbered("PageEntries"));

TEST(LargeTextSearch, EveryEntryOfFilesLongerThanOneReadPiece) {
  // Record files of several read pieces: a line and a record straddle each boundary. Each
  // entry's last flag is its own, so a cut line or record loses its match.
  constexpr int kLines = 6000;    // about 400 KB of nodelist
  constexpr int kRecords = 2000;  // about 350 KB of node records
  std::string list =
      "Zone,2,Zone_Two,Europe,Zed_Zoner,49-1,9600,CM\nHost,280,Net,Berlin,H_H,1,9600,\n";
  for (int n = 1; n <= kLines; ++n) {
    const std::string id = std::to_string(n);
    list += "," + id + ",System_" + id + ",Berlin_Mitte,Sysop_Number_" + id + ",49-30-" + id +
            ",9600,CM,XA,V34,IBN,ZZQ" + id + "\n";
  }
  list += "Host,281,Kept,Hamburg,K_K,1,9600,";  // the last line has no line end
  std::string nodes;
  for (int n = 1; n <= kRecords; ++n) {
    nodes += "2:281/" + std::to_string(n) + "|Kept " + std::to_string(n) +
             "|Hamburg Altona|Keeper " + std::to_string(n) + "|49-40-1|9600|CM,XA|3\n";
  }
  const fs::path folder = test_db::scratchFolder("text-search-large");
  write(folder / "nodes.txt", nodes.c_str());
  const fs::path db = test_db::compile(folder, list, {"--nodes", (folder / "nodes.txt").string()});
  ASSERT_FALSE(db.empty());
  FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", 0, 0);
  ASSERT_FALSE(database.isClosed());

  std::vector<FrontDoorNode::TextMatch> matches;
  ASSERT_EQ(database.findText("zzq", matches), 0);
  ASSERT_EQ(matches.size(), static_cast<size_t>(kLines));
  for (int n = 1; n <= kLines; ++n) {
    const auto& m = matches[static_cast<size_t>(n - 1)];
    ASSERT_EQ(m.address, (AKA{2, 280, static_cast<uint16_t>(n), 0}));
    ASSERT_EQ(m.sysopName, "Sysop Number " + std::to_string(n));
  }
  ASSERT_EQ(database.findText("HAMBURG ALTONA", matches), 0);
  ASSERT_EQ(matches.size(), static_cast<size_t>(kRecords));
  for (int n = 1; n <= kRecords; ++n) {
    ASSERT_EQ(matches[static_cast<size_t>(n - 1)].sysopName, "Keeper " + std::to_string(n));
  }
  ASSERT_EQ(database.findText("K K", matches), 0);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].address, (AKA{2, 281, 0, 0}));
}

// Trees of more than one page.
class DamagedTextSearch : public TextSearch {};

TEST_P(DamagedTextSearch, APageNamedTwiceEndsTheSearchAndAClosedDatabaseFindsNothing) {
  // The root's first child pointer patched to the root itself: a walk without a guard
  // would go round for ever.
  auto fdx = test_db::readBytes(db_ / "NODELIST.FDX");
  database_.reset();
  const uint32_t root = test_db::le32(fdx, 8);  // the header names the root page
  ASSERT_GT(root, 0u);
  const std::size_t page = static_cast<std::size_t>(root) * FrontDoorNode::kNodePageSize;
  ASSERT_NE(test_db::le32(fdx, page + 1), 0u);  // an inner page
  test_db::putLe32(fdx, page + 1, root);
  test_db::writeBytes(db_ / "NODELIST.FDX", fdx);
  database_ = std::make_unique<FrontDoorNode>(test_db::dosDirectory(db_).c_str(), "", 0, 0);
  ASSERT_FALSE(database_->isClosed());
  std::vector<FrontDoorNode::TextMatch> matches;
  EXPECT_EQ(database_->findText("e", matches), 1);
  EXPECT_EQ(database_->getError(), fdn_error::kBadNodePage);

  database_->close();
  EXPECT_EQ(database_->findText("e", matches), 1);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(database_->getError(), fdn_error::kDatabaseClosed);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, DamagedTextSearch, ::testing::Values(2, 3),
                         test_names::numbered("PageEntries"));

}  // namespace
