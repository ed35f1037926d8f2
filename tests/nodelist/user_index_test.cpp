#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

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
    EXPECT_EQ(FrontDoorNode::upcaseChar(0x81), c.upperOfUUmlaut) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(FrontDoorNode::upcaseChar(0x84), c.upperOfUUmlaut == 0x81 ? 0x84 : 0x8E);
    EXPECT_LE(dos.tableQueries, 1) << "asked at most once";
    platform::setDos(nullptr);
  }
  FrontDoorNode::resetUpcaseTable();
}

class UserListing : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder = testdb::scratchFolder("users");
    db = testdb::compile(folder, testdb::listText("users.txt"), {"--page-entries", std::to_string(GetParam())});
    ASSERT_FALSE(db.empty());
    database = std::make_unique<FrontDoorNode>(testdb::dosDirectory(db).c_str(), "", kIndexesOnly, 0);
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
      EXPECT_EQ(cursor.kind, FDNFind::kindUser);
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
  for (const char* j : {" 2 ", " 10 ", " 12 "}) EXPECT_NE((" " + smith + " ").find(j), std::string::npos) << smith;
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
  EXPECT_EQ(again.kind, FDNFind::kindUser);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, UserListing, ::testing::Values(32, 2));

}  // namespace
