#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/case_name.h"
#include "compiled_database.h"
#include "nodelist/front_door_node.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kIndexesOnly = FrontDoorNode::perUseNodeData | FrontDoorNode::perUseNetList |
                                  FrontDoorNode::perUsePointList | FrontDoorNode::perUseNodelist;

// DOS that answers the version call with the given version and knows no country table
// beyond what the host has.
class VersionDos : public platform::DosInterface {
 public:
  VersionDos(uint8_t major, uint8_t minor) : major_(major), minor_(minor) {}
  void interrupt(uint8_t number, platform::Registers& regs) override {
    if (number == 0x21 && regs.ah() == 0x30) {
      regs.ax = static_cast<uint16_t>(major_ | (minor_ << 8));
      return;
    }
    if (number == 0x21 && regs.ax == 0x6502) ++tableQueries;
    host_.interrupt(number, regs);
  }
  bool readFar(uint16_t segment, uint16_t offset, uint8_t* dest, std::size_t length) override {
    return host_.readFar(segment, offset, dest, length);
  }
  int tableQueries = 0;

 private:
  platform::HostDos host_;
  uint8_t major_, minor_;
};

TEST(UserKeys, UpperCaseAndPadded) {
  auto key = FrontDoorNode::makeUserKey("smith_");
  EXPECT_EQ(key[0], 24);
  EXPECT_EQ(std::string(key.begin() + 1, key.end()), "SMITH_         ");
  key = FrontDoorNode::makeUserKey("abcdefghijklmnopqrst");
  EXPECT_EQ(std::string(key.begin() + 1, key.end()), "ABCDEFGHIJKLMNO");
}

TEST(UserKeys, CountryTableOnlyFromDos330On) {
  struct Case {
    uint8_t major, minor;
    uint8_t upperOfUUmlaut;
  } cases[] = {{3, 20, 0x81}, {3, 30, 0x9A}, {5, 0, 0x9A}, {2, 11, 0x81}};
  for (const Case& c : cases) {
    VersionDos dos(c.major, c.minor);
    platform::setDos(&dos);
    FrontDoorNode::resetUpcaseTable();
    EXPECT_EQ(FrontDoorNode::upcaseChar('a'), 'A');
    EXPECT_EQ(dos.tableQueries, 0) << "no DOS call for plain ASCII";
    EXPECT_EQ(FrontDoorNode::upcaseChar(0x81), c.upperOfUUmlaut)
        << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(FrontDoorNode::upcaseChar(0x84), c.upperOfUUmlaut == 0x81 ? 0x84 : 0x8E);
    EXPECT_LE(dos.tableQueries, 1) << "asked at most once";
    platform::setDos(nullptr);
  }
  FrontDoorNode::resetUpcaseTable();
}

class UserListing : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder = test_db::scratchFolder("users");
    db = test_db::compile(folder, test_db::listText("users.txt"),
                          {"--page-entries", std::to_string(GetParam())});
    ASSERT_FALSE(db.empty());
    database =
        std::make_unique<FrontDoorNode>(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
    ASSERT_FALSE(database->isClosed());
  }
  // The nodes (of net 2:280) of every entry the listing gives, in order.
  std::string list(const char* pattern) {
    std::ostringstream out;
    FDNFind cursor;
    if (database->findUser(cursor, pattern) != 0) {
      EXPECT_EQ(cursor.done, 1);
      return "";
    }
    for (int guard = 0; guard < 100 && !cursor.done; ++guard) {
      EXPECT_EQ(cursor.kind, FDNFind::kKindUser);
      out << (out.tellp() ? " " : "") << cursor.node;
      cursor.next();
    }
    return out.str();
  }
  fs::path folder, db;
  std::unique_ptr<FrontDoorNode> database;
};

TEST_P(UserListing, PrefixListsMatchesInKeyOrder) {
  // SMIT X, SMITH J (three of them), SMITH K, SMITHERS A; SMYTH B does not match.
  const std::string smith = list("SMI_");
  EXPECT_EQ(smith.substr(0, 2), "1 ");
  EXPECT_EQ(smith.substr(smith.size() - 5), " 11 3");
  for (const char* j : {" 2 ", " 10 ", " 12 "})
    EXPECT_NE((" " + smith + " ").find(j), std::string::npos) << smith;
  EXPECT_EQ(smith.size(), std::string("1 2 10 12 11 3").size());
  EXPECT_EQ(list("smi_"), smith);
  // Equal keys across pages: the search starts at the first of them.
  EXPECT_EQ(list("Smith J_").size(), std::string("2 10 12").size());
}

TEST_P(UserListing, CommaMatchesAnyCharacterButTheListingStopsAtTheFirstMiss) {
  // JANES ANNA matches; JBAAA BERT lies between and ends the listing before JONES CARL.
  // In a deeper tree the descent may pass JBAAA on the right and start at JONES instead:
  // either way only one of them is listed.
  const std::string janes = list("J,NES_");
  if (GetParam() == 32)
    EXPECT_EQ(janes, "5");
  else
    EXPECT_TRUE(janes == "5" || janes == "7") << janes;
  EXPECT_EQ(list("JONES_"), "7");
}

TEST_P(UserListing, LongPatternsCompareAllFifteenCharacters) {
  // The sysop "Eva Longsurnamewithmorethanfifteen" is keyed LONGSURNAMEWITH.
  EXPECT_EQ(list("Longsurnamewithmorethanfifteen_"), "9");
  EXPECT_EQ(list("Longsurnamewithout"), "9") << "characters past 15 are not compared";
  EXPECT_EQ(list("Longsurnamewit"), "") << "without the underscore the blank must match";
  EXPECT_EQ(list("Longsurnamewit_"), "9");
}

TEST_P(UserListing, CountryLettersAndMisses) {
  FrontDoorNode::resetUpcaseTable();
  EXPECT_EQ(list("m\x81ller_"), "8");
  EXPECT_EQ(list("Zzz_"), "");
  EXPECT_EQ(list("A_"), "") << "no surname starts with A";
  // A lone underscore matches every entry: the whole index in key order.
  std::istringstream everyone(list("_"));
  int count = 0;
  for (std::string node; everyone >> node;) ++count;
  EXPECT_EQ(count, 14);
}

TEST_P(UserListing, InternalReferenceOfAUserEntry) {
  FDNFind cursor;
  ASSERT_EQ(database->findUser(cursor, "JONES_"), 0);
  uint32_t reference = cursor.internalReference();
  EXPECT_EQ(reference >> 24, 0xFEu);
  FDNFind again;
  again.database = database.get();
  ASSERT_EQ(again.seekInternal(reference), 1);
  EXPECT_EQ(again.address(), cursor.address());
  EXPECT_EQ(again.recordRef, cursor.recordRef);
  EXPECT_EQ(again.kind, FDNFind::kKindUser);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, UserListing, ::testing::Values(32, 2),
                         test_names::numbered("PageEntries"));

constexpr std::size_t kUserPage = test_db::kUserIndexShape.page;
constexpr std::size_t kUserEntry = test_db::kUserIndexShape.entry;

template <typename F>
void forEachUserPage(std::vector<uint8_t>& fdx, F f) {
  for (std::size_t page = 1; (page + 1) * kUserPage <= fdx.size(); ++page)
    f(page, page * kUserPage);
}

// Nodes of the entries a listing gives, and the error it ended with.
std::pair<std::vector<uint16_t>, uint16_t> listNodes(FrontDoorNode& database, const char* pattern) {
  std::vector<uint16_t> nodes;
  database.clearError();
  FDNFind cursor;
  for (database.findUser(cursor, pattern); !cursor.done && nodes.size() < 100; cursor.next())
    nodes.push_back(cursor.node);
  return {nodes, database.getError()};
}

TEST(UserIndex, FirstMatchWithReferenceZeroIsNothingFound) {
  fs::path folder = test_db::scratchFolder("uref");
  fs::path db = test_db::compile(folder, test_db::listText("users.txt"));
  ASSERT_FALSE(db.empty());
  auto fdx = test_db::readBytes(db / "USERLIST.FDX");
  int patched = 0;
  forEachUserPage(fdx, [&](std::size_t, std::size_t at) {
    for (std::size_t i = 0; i < fdx[at] && i < 32; ++i) {
      std::size_t entry = at + 5 + i * kUserEntry;
      if (fdx[entry + 28] == 0 && fdx[entry + 29] == 7) {  // JONES CARL, node 7
        test_db::putLe32(fdx, entry, 0);
        ++patched;
      }
    }
  });
  ASSERT_EQ(patched, 1);
  test_db::writeBytes(db / "USERLIST.FDX", fdx);
  FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind cursor;
  EXPECT_EQ(database.findUser(cursor, "JONES_"), 1);
  EXPECT_EQ(cursor.done, 1);
  EXPECT_TRUE(listNodes(database, "JONES_").first.empty());
  // The other names are found as before.
  EXPECT_EQ(listNodes(database, "JANES_").first, std::vector<uint16_t>{5});
}

// Damaged pages: a listing gives the entries it reached, in order, and ends with a bad
// page; it never loops or reads outside its buffers.
TEST(UserIndex, DamagedPagesEndTheListingWithABadPage) {
  const char* patterns[] = {"_", "SMI_", "JONES_", "ZONE_", "KEEPER_"};
  for (int pageEntries : {2, 3}) {
    fs::path folder = test_db::scratchFolder("udamage");
    fs::path db = test_db::compile(folder, test_db::listText("users.txt"),
                                   {"--page-entries", std::to_string(pageEntries)});
    ASSERT_FALSE(db.empty());
    const auto original = test_db::readBytes(db / "USERLIST.FDX");
    std::vector<std::vector<uint16_t>> intact;
    {
      FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
      for (const char* pattern : patterns) intact.push_back(listNodes(database, pattern).first);
    }
    for (const test_db::PageDamage& damage : test_db::pageDamages()) {
      const char* name = damage.name;
      auto fdx = original;
      damage.apply(fdx, test_db::le32(original, 8), test_db::kUserIndexShape);
      test_db::writeBytes(db / "USERLIST.FDX", fdx);
      FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
      ASSERT_FALSE(database.isClosed()) << name;
      int shortened = 0;
      for (std::size_t i = 0; i < std::size(patterns); ++i) {
        auto [nodes, error] = listNodes(database, patterns[i]);
        ASSERT_LE(nodes.size(), intact[i].size()) << name << " " << patterns[i];
        EXPECT_TRUE(std::equal(nodes.begin(), nodes.end(), intact[i].begin()))
            << name << " " << patterns[i];
        if (nodes.size() < intact[i].size()) {
          ++shortened;
          EXPECT_EQ(error, fdn_error::kBadUserPage) << name << " " << patterns[i];
        }
      }
      EXPECT_GT(shortened, 0) << name << " with " << pageEntries << " entries a page";
    }
  }
}

// Keys of the user entries a listing gives, and the error it ended with.
std::pair<std::vector<std::string>, uint16_t> listKeys(FrontDoorNode& database, const char* pattern,
                                                       std::size_t guard) {
  std::vector<std::string> keys;
  database.clearError();
  FDNFind cursor;
  for (database.findUser(cursor, pattern); !cursor.done && keys.size() < guard; cursor.next())
    keys.emplace_back(cursor.entryKey.begin(), cursor.entryKey.end());
  EXPECT_TRUE(cursor.done);
  return {keys, database.getError()};
}

long firstUserEntry(const std::vector<uint8_t>& fdx, const std::string& name) {
  for (std::size_t at = kUserPage; at + kUserPage <= fdx.size(); at += kUserPage) {
    for (std::size_t i = 0; i < fdx[at] && i < 32; ++i) {
      std::size_t entry = at + 5 + i * kUserEntry;
      if (std::memcmp(fdx.data() + entry + 9, name.data(), name.size()) == 0)
        return static_cast<long>(entry);
    }
  }
  return -1;
}

// Two parents sharing a child page: the listing names every entry at most once, in key
// order, and ends with a bad page where it would go back into the shared subtree.
TEST(UserIndex, SharedSubtreesNeverGoBackAndEndWithABadPage) {
  std::ostringstream list;
  list << "Zone,2,Z,Here,Zone_Keeper,49-1-1,9600,\r\nHost,280,H,Here,Net_Keeper,49-30-1,9600,\r\n";
  for (int node = 1; node <= 1500; ++node)
    list << "," << node << ",N,Here,N" << 10000 + node << "_Smith,49-30-1,9600,\r\n";
  fs::path folder = test_db::scratchFolder("ushared");
  fs::path db = test_db::compile(folder, list.str());
  ASSERT_FALSE(db.empty());
  std::size_t intact = 0;
  {
    FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
    intact = listKeys(database, "SMITH_", 10000).first.size();
  }
  ASSERT_EQ(intact, 1500u);
  auto fdx = test_db::readBytes(db / "USERLIST.FDX");
  test_db::shareChildren(fdx, kUserPage, kUserEntry, test_db::Sharing::kLastWithPrevious);
  test_db::writeBytes(db / "USERLIST.FDX", fdx);
  FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
  auto [keys, error] = listKeys(database, "SMITH_", 10000);
  EXPECT_LT(keys.size(), intact);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a name listed twice";
  EXPECT_EQ(error, fdn_error::kBadUserPage);
}

// A chain of full pages, every entry the same name and leading to the next page: the walk
// would give tens of thousands of entries. No entry slot is given twice, so the listing stays
// within the chain even when empty pages (a sparse file) make room for millions.
TEST(UserIndex, NoListingIsLongerThanTheFileCanHold) {
  constexpr int kLevels = 4;
  constexpr std::size_t kChainSlots = std::size_t{kLevels} * 32;
  for (const uintmax_t padTo : {uintmax_t{0}, uintmax_t{64} << 20}) {
    SCOPED_TRACE(padTo);
    fs::path folder = test_db::scratchFolder("uchain");
    fs::path db = test_db::compile(folder, test_db::bigNet(150, 0));
    ASSERT_FALSE(db.empty());
    auto fdx = test_db::readBytes(db / "USERLIST.FDX");
    const long entry = firstUserEntry(fdx, "SMITH J");
    ASSERT_GE(entry, 0);
    test_db::chainOfFullPages(fdx, kUserPage, kUserEntry, static_cast<std::size_t>(entry), kLevels);
    test_db::writeBytes(db / "USERLIST.FDX", fdx);
    if (padTo != 0) fs::resize_file(db / "USERLIST.FDX", padTo);
    FrontDoorNode database(test_db::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
    auto [keys, error] = listKeys(database, "SMITH_", 100000);
    EXPECT_GT(keys.size(), 0u);
    EXPECT_LE(keys.size(), std::min(kChainSlots, test_db::capacity(fdx, kUserPage)));
    EXPECT_EQ(error, fdn_error::kBadUserPage);
  }
}

// A per-use index is closed again however its search or step ends, a bad page included.
TEST(UserIndex, APerUseIndexIsClosedAfterEverySearch) {
  fs::path folder = test_db::scratchFolder("uperuse");
  fs::path db = test_db::compile(folder, test_db::listText("users.txt"), {"--page-entries", "2"});
  ASSERT_FALSE(db.empty());
  const auto original = test_db::readBytes(db / "USERLIST.FDX");
  for (const test_db::PageDamage& damage : test_db::pageDamages()) {
    auto fdx = original;
    damage.apply(fdx, test_db::le32(original, 8), test_db::kUserIndexShape);
    test_db::writeBytes(db / "USERLIST.FDX", fdx);
    FrontDoorNode database(test_db::dosDirectory(db).c_str(), "",
                           kIndexesOnly | FrontDoorNode::perUseUserIndex, 0);
    ASSERT_FALSE(database.isClosed()) << damage.name;
    for (const char* pattern : {"_", "SMI_", "JONES_"}) {
      FDNFind cursor;
      for (database.findUser(cursor, pattern); !cursor.done; cursor.next()) {
        EXPECT_EQ(database.userIndexFile.isOpen, 0) << damage.name << " " << pattern;
      }
      EXPECT_EQ(database.userIndexFile.isOpen, 0) << damage.name << " " << pattern;
    }
  }
}

}  // namespace
