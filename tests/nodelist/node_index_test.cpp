#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "compiled_database.h"
#include "nodelist/front_door_node.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPage = test_db::kNodeIndexShape.page;
constexpr std::size_t kEntry = test_db::kNodeIndexShape.entry;

constexpr uint16_t kIndexesOnly = FrontDoorNode::perUseNodeData | FrontDoorNode::perUseNetList |
                                  FrontDoorNode::perUsePointList | FrontDoorNode::perUseNodelist;

std::string text(const AKA& a) {
  std::ostringstream s;
  s << a.zone << ':' << a.net << '/' << a.node;
  if (a.point) s << '.' << a.point;
  return s.str();
}

std::string text(const std::vector<AKA>& list) {
  std::string out;
  for (const AKA& a : list) out += (out.empty() ? "" : " ") + text(a);
  return out;
}

// Runs a listing to its end the way the list screens do, with a guard against loops.
template <typename Find>
std::vector<AKA> listAll(FDNFind& cursor, Find find) {
  std::vector<AKA> seen;
  if (find(cursor) != 0) return seen;
  for (int guard = 0; guard < 100000 && !cursor.done; ++guard) {
    seen.push_back(cursor.address());
    cursor.next();
  }
  return seen;
}

FrontDoorNode::IndexKey key(const AKA& a) {
  return FrontDoorNode::makeNodeKey(a.zone, a.net, a.node, a.point);
}

std::unique_ptr<FrontDoorNode> openAt(const fs::path& db, uint16_t options = kIndexesOnly) {
  auto database =
      std::make_unique<FrontDoorNode>(test_db::dosDirectory(db).c_str(), "", options, 0);
  EXPECT_FALSE(database->isClosed()) << database->getError();
  return database;
}

TEST(NodeKeys, HexTextOrdersLikeTheNumbers) {
  auto key = FrontDoorNode::makeNodeKey(2, 280, 1, 0);
  EXPECT_EQ(std::string(key.begin(), key.end()), "0002011800010000");
  auto top = FrontDoorNode::makeNodeKey(65535, 65535, 65535, 65535);
  EXPECT_EQ(std::string(top.begin(), top.end()), "ffffffffffffffff");

  auto k = [](const char* s) {
    FrontDoorNode::IndexKey made{};
    std::copy(s, s + 16, made.begin());
    return made;
  };
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"0002011800010000", "0002011800010000", 0},
      {"0002011800010001", "0002011800010000", 1},
      {"0002011700010000", "0002011800010000", -1},
      {"0002_11700010000", "0002ffff00010000", 0},
      {"0002,11800010000", "0002f11800010000", 0},
      {"0002,11800010000", "0002f11900010000", -1},
      // The entry's own "_" and "," count as well.
      {"0002ffff00010000", "0002_11700010000", 0},
      {"0002f11800010000", "0002,11800010000", 0},
      {"0002f11900010000", "0002,11800010000", 1},
      {"\x81\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41\x41", "AAAAAAAAAAAAAAAA",
       1},  // bytes compare unsigned
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrontDoorNode::compareKeys(k(c.a), k(c.b)), c.result) << c.a << " " << c.b;
}

// Every listing on the small world, for one-page and for deep trees.
class WorldListings : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder = test_db::scratchFolder("world");
    db = test_db::compile(folder, test_db::listText("world.txt"),
                          {"--page-entries", std::to_string(GetParam())});
    ASSERT_FALSE(db.empty());
    database = openAt(db);
  }
  fs::path folder, db;
  std::unique_ptr<FrontDoorNode> database;
  FDNFind cursor;
};

TEST_P(WorldListings, Zones) {
  // Zone 1 (only a point of 1:103) and zone 4 (nets 1 and 5, no 4:4/0) have no zone entry;
  // zone 3 has nets below its number and is found by the exact search for 3:3/0.
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findZones(c); })),
            "2:2/0 3:3/0 5:5/0");
}

TEST_P(WorldListings, Nets) {
  // Net 5 has a point but no host entry: passed over.
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNets(c, 2); })),
            "2:2/0 2:24/0 2:280/0 2:281/0");
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNets(c, 3); })),
            "3:1/0 3:2/0 3:3/0");
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNets(c, 7); })), "");
  EXPECT_EQ(cursor.done, 1);
}

TEST_P(WorldListings, NodesSkipPointsAndStopAtTheLastNodeNumber) {
  // 2:280/7.1 has no node entry; the listing must also end after node 65535.
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 280); })),
            "2:280/0 2:280/1 2:280/2 2:280/3 2:280/4 2:280/5 2:280/6 2:280/65535");
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 3, 3); })),
            "3:3/0 3:3/5");
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 282); })), "");
}

TEST_P(WorldListings, PointsStartWithTheNode) {
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findPoints(c, 2, 280, 1); })),
            "2:280/1 2:280/1.1 2:280/1.2");
  EXPECT_EQ(
      text(listAll(cursor, [&](FDNFind& c) { return database->findPoints(c, 2, 280, 65535); })),
      "2:280/65535 2:280/65535.65535");
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findPoints(c, 2, 280, 3); })),
            "2:280/3");
}

TEST_P(WorldListings, EntryFields) {
  struct Case {
    AKA address;
    int16_t status;
    uint16_t hubNet, hubNode;
  } cases[] = {{{2, 24, 0, 0}, 2, 0, 0},    {{2, 280, 2, 0}, 4, 280, 2},
               {{2, 280, 3, 0}, 0, 280, 2}, {{2, 280, 4, 0}, 5, 280, 2},
               {{2, 280, 5, 0}, 6, 280, 2}, {{2, 280, 6, 0}, 7, 280, 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(database->findAddress(cursor, c.address), 0) << text(c.address);
    EXPECT_EQ(cursor.address(), c.address);
    EXPECT_EQ(cursor.kind, FDNFind::kKindAddress);
    EXPECT_EQ(cursor.entryStatus, c.status) << text(c.address);
    EXPECT_EQ(cursor.hubNet, c.hubNet) << text(c.address);
    EXPECT_EQ(cursor.hubNode, c.hubNode) << text(c.address);
    EXPECT_NE(cursor.recordRef, 0u);
    EXPECT_EQ(database->findNext(cursor), 1);
    EXPECT_EQ(cursor.done, 1);
  }
}

TEST_P(WorldListings, MissedAddressLeavesTheCursorOnTheNextOne) {
  EXPECT_EQ(database->findAddress(cursor, AKA{2, 280, 8, 0}), 1);
  EXPECT_EQ(text(cursor.address()), "2:280/65535");
  EXPECT_EQ(database->findAddress(cursor, AKA{2, 281, 2, 0}), 1);
  EXPECT_EQ(text(cursor.address()), "3:1/0");
  EXPECT_EQ(database->findAddress(cursor, AKA{0, 0, 0, 0}), 1);
  EXPECT_EQ(text(cursor.address()), "1:103/1.1");
  // Nothing follows: the cursor stays on the last entry.
  EXPECT_EQ(database->findAddress(cursor, AKA{65535, 65535, 65535, 65535}), 1);
  EXPECT_EQ(text(cursor.address()), "5:5/1");
}

// A cursor that takes only what its filter allows.
class FilteredFind : public FDNFind {
 public:
  explicit FilteredFind(bool (*take)(const FDNFind&)) : take_(take) {}
  int accept() override { return take_(*this) ? 1 : 0; }

 private:
  bool (*take_)(const FDNFind&);
};

TEST_P(WorldListings, FilterIsAskedForEveryCandidate) {
  FilteredFind odd([](const FDNFind& c) { return c.node % 2 == 1; });
  EXPECT_EQ(text(listAll(odd, [&](FDNFind& c) { return database->findNodes(c, 2, 280); })),
            "2:280/1 2:280/3 2:280/5 2:280/65535");
  // Rejecting the entries at node and point 65535 must end the listing, not wrap to 0.
  FilteredFind none([](const FDNFind&) { return false; });
  EXPECT_EQ(database->findNodes(none, 2, 280), 1);
  EXPECT_EQ(none.done, 1);
  EXPECT_EQ(database->findPoints(none, 2, 280, 65535), 1);
  EXPECT_EQ(database->findZones(none), 1);
  EXPECT_EQ(database->findNets(none, 2), 1);
  FilteredFind notZoneTwo([](const FDNFind& c) { return c.zone != 2; });
  EXPECT_EQ(text(listAll(notZoneTwo, [&](FDNFind& c) { return database->findZones(c); })),
            "3:3/0 5:5/0");
  FilteredFind notOne([](const FDNFind& c) { return c.address() != AKA{2, 280, 1, 0}; });
  EXPECT_EQ(text(listAll(notOne,
                         [&](FDNFind& c) {
                           return database->findAddress(c, AKA{2, 280, 1, 0});
                         })),
            "");
}

TEST_P(WorldListings, InternalReferenceFindsTheEntryAgain) {
  ASSERT_EQ(database->findAddress(cursor, AKA{2, 280, 3, 0}), 0);
  uint32_t reference = cursor.internalReference();
  EXPECT_EQ(reference >> 24, 0xFFu);
  EXPECT_EQ((reference >> 8) & 0xFFFF, cursor.pagePath[cursor.depth]);
  FDNFind again;
  again.database = database.get();
  EXPECT_EQ(again.seekInternal(reference), 1);
  EXPECT_EQ(again.address(), (AKA{2, 280, 3, 0}));
  EXPECT_EQ(again.recordRef, cursor.recordRef);
  EXPECT_EQ(again.hubNode, 2);
  EXPECT_EQ(again.done, 1);
  EXPECT_EQ(again.kind, FDNFind::kKindAddress);

  // An entry number past the page's count, a page 0 or an unknown tag: not placed.
  for (uint32_t bad : {(reference & 0xFFFFFF00u) | 0xFFu, 0xFF000000u | (reference & 0xFFu),
                       0x12000000u | (reference & 0xFFFFFF)})
    EXPECT_EQ(again.seekInternal(bad), 0) << std::hex << bad;
}

INSTANTIATE_TEST_SUITE_P(PageSizes, WorldListings, ::testing::Values(32, 3, 2),
                         test_names::numbered("PageEntries"));

TEST(NodeListing, PointOfTheNextNetEndsTheListing) {
  // Net 5 loses its host entry (patched into a node of net 4), so net 4 is followed
  // directly by the point 2:5/0.1 and then by node 2:5/3: none of them belong to net 4.
  fs::path folder = test_db::scratchFolder("orphan");
  fs::path db = test_db::compile(folder,
                                 "Zone,2,Z,Here,A_B,1-1,9600,\n"
                                 "Host,4,N4,Here,C_D,1-2,9600,\n"
                                 ",1,N41,Here,E_F,1-3,9600,\n"
                                 "Host,5,N5,Here,G_H,1-4,9600,\n"
                                 "Point,1,P,Here,I_J,1-5,9600,\n"
                                 ",3,N53,Here,K_L,1-6,9600,\n");
  ASSERT_FALSE(db.empty());
  auto fdx = test_db::readBytes(db / "NODELIST.FDX");
  long host = test_db::findNodeEntry(fdx, AKA{2, 5, 0, 0});
  ASSERT_GE(host, 0);
  test_db::setNodeEntryAddress(fdx, host, AKA{2, 4, 2, 0});
  test_db::writeBytes(db / "NODELIST.FDX", fdx);

  auto database = openAt(db);
  FDNFind cursor;
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 4); })),
            "2:4/0 2:4/1 2:4/2");
}

TEST(NodeListing, ExactMatchesWithReferenceZeroOrAllOnesAreStillFound) {
  // The searches tell an exact match by a flag: 0 and 0xFFFFFFFF are references like others.
  fs::path folder = test_db::scratchFolder("refs");
  fs::path db = test_db::compile(folder, test_db::listText("world.txt"));
  ASSERT_FALSE(db.empty());
  auto fdx = test_db::readBytes(db / "NODELIST.FDX");
  const std::pair<AKA, uint32_t> patches[] = {{{2, 280, 1, 0}, 0},
                                              {{2, 280, 0, 0}, 0xFFFFFFFFu},
                                              {{3, 3, 0, 0}, 0},
                                              {{2, 2, 0, 0}, 0xFFFFFFFFu}};
  for (const auto& [address, reference] : patches) {
    long entry = test_db::findNodeEntry(fdx, address);
    ASSERT_GE(entry, 0) << text(address);
    test_db::putLe32(fdx, static_cast<std::size_t>(entry), reference);
  }
  test_db::writeBytes(db / "NODELIST.FDX", fdx);

  auto database = openAt(db);
  FDNFind cursor;
  for (const auto& [address, reference] : patches) {
    EXPECT_EQ(database->findAddress(cursor, address), 0) << text(address);
    EXPECT_EQ(cursor.recordRef, reference) << text(address);
  }
  // Zone 3 is found only by the exact search for 3:3/0; the host 2:280/0 heads its net.
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findZones(c); })),
            "2:2/0 3:3/0 5:5/0");
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 280); })),
            "2:280/0 2:280/1 2:280/2 2:280/3 2:280/4 2:280/5 2:280/6 2:280/65535");
}

TEST(NodeListing, OutOfOrderEntriesEndTheListingInsteadOfLooping) {
  // 2:280/6.1 patched into 2:280/5.1 sits after node 6: the point sends the listing back
  // to node 6 by a new search, whose next step meets the same point again.
  fs::path folder = test_db::scratchFolder("order");
  std::string list = "Zone,2,Z,Here,A_B,1-1,9600,\nHost,280,H,Here,C_D,1-2,9600,\n";
  for (int node = 1; node <= 6; ++node)
    list += "," + std::to_string(node) + ",N,Here,E_F,1-3,9600,\n";
  list += "Point,1,P,Here,G_H,1-4,9600,\nHost,281,H,Here,I_J,1-5,9600,\n";
  for (int pageEntries : {32, 2}) {
    fs::path db = test_db::compile(folder / std::to_string(pageEntries), list,
                                   {"--page-entries", std::to_string(pageEntries)});
    ASSERT_FALSE(db.empty());
    auto fdx = test_db::readBytes(db / "NODELIST.FDX");
    long point = test_db::findNodeEntry(fdx, AKA{2, 280, 6, 1});
    ASSERT_GE(point, 0);
    test_db::setNodeEntryAddress(fdx, point, AKA{2, 280, 5, 1});
    test_db::writeBytes(db / "NODELIST.FDX", fdx);
    auto database = openAt(db);
    FDNFind cursor;
    auto nodes = listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 280); });
    EXPECT_LE(nodes.size(), 8u) << text(nodes);
  }
}

// The largest entry count in any page after the header page.
int fullestPage(const std::vector<uint8_t>& index, std::size_t pageSize) {
  int fullest = 0;
  for (std::size_t at = pageSize; at + pageSize <= index.size(); at += pageSize)
    fullest = std::max<int>(fullest, index[at]);
  return fullest;
}

// Pages filled to their 32 entries, as the compiler writes them by default: a one-page index
// of exactly 32 entries, a root with 32 after a split, and leaves that are all full. Every
// address is found and listed, every sysop too.
TEST(FullPages, EveryEntryOfAFullPageIsFoundAndListed) {
  // 30 nodes with the zone and the host are one full page; 1100 fill the leaves.
  for (int nodes : {30, 32, 1100}) {
    SCOPED_TRACE(std::to_string(nodes) + " nodes");
    fs::path folder = test_db::scratchFolder("full");
    fs::path db = test_db::compile(folder, test_db::bigNet(nodes, 0));
    ASSERT_FALSE(db.empty());
    if (nodes != 32) {
      EXPECT_EQ(fullestPage(test_db::readBytes(db / "NODELIST.FDX"), kPage), 32);
    }
    for (uint16_t options : {kIndexesOnly, uint16_t(kIndexesOnly | FrontDoorNode::noNodeRootCache |
                                                    FrontDoorNode::noUserRootCache)}) {
      auto database = openAt(db, options);
      // A full root page is no bad page.
      EXPECT_NE(database->getError(), fdn_error::kBadNodePage);
      EXPECT_NE(database->getError(), fdn_error::kBadUserPage);
      FDNFind cursor;
      for (int n = 0; n <= nodes; ++n) {
        const auto node = static_cast<uint16_t>(n);
        ASSERT_EQ(database->findAddress(cursor, AKA{2, 280, node, 0}), 0) << node;
        EXPECT_EQ(cursor.node, node);
      }
      EXPECT_EQ(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 280); }).size(),
                static_cast<std::size_t>(nodes) + 1);
      std::size_t smiths = 0;
      for (database->findUser(cursor, "SMITH J_"); !cursor.done; cursor.next()) ++smiths;
      EXPECT_EQ(smiths, static_cast<std::size_t>(nodes));
    }
  }
  // 30 sysops and the two keepers fill the one user page.
  fs::path db = test_db::compile(test_db::scratchFolder("fullu"), test_db::bigNet(30, 0));
  ASSERT_FALSE(db.empty());
  EXPECT_EQ(fullestPage(test_db::readBytes(db / "USERLIST.FDX"), 1061), 32);
}

// Pages of a single entry (the narrowest tree the compiler makes; one leaf may pair two):
// every listing still meets each address once.
TEST(OneEntryPages, ListingsMeetEveryAddressOnce) {
  fs::path folder = test_db::scratchFolder("one");
  fs::path db = test_db::compile(folder, test_db::bigNet(12, 8), {"--page-entries", "1"});
  ASSERT_FALSE(db.empty());
  EXPECT_LE(fullestPage(test_db::readBytes(db / "NODELIST.FDX"), kPage), 2);
  auto database = openAt(db);
  FDNFind cursor;
  EXPECT_EQ(listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 280); }).size(),
            13u);
  EXPECT_EQ(listAll(cursor, [&](FDNFind& c) { return database->findPoints(c, 2, 280, 1); }).size(),
            9u);
  EXPECT_EQ(text(listAll(cursor, [&](FDNFind& c) { return database->findNets(c, 2); })),
            "2:2/0 2:280/0");
  std::size_t smiths = 0;
  for (database->findUser(cursor, "SMITH J_"); !cursor.done; cursor.next()) ++smiths;
  EXPECT_EQ(smiths, 20u);
}

// Two parents sharing a child page: each listing still names every address at most once, in
// order, and ends with a bad page where it would go back into the shared subtree.
TEST(SharedSubtrees, ListingsNeverGoBackAndEndWithABadPage) {
  fs::path folder = test_db::scratchFolder("shared");
  fs::path db = test_db::compile(folder, test_db::bigNet(1100, 1100));
  ASSERT_FALSE(db.empty());
  struct Listing {
    const char* name;
    std::function<int(FrontDoorNode&, FDNFind&)> find;
    std::vector<AKA> intact;
  };
  std::vector<Listing> listings = {
      {"zones", [](FrontDoorNode& d, FDNFind& c) { return d.findZones(c); }, {}},
      {"nets", [](FrontDoorNode& d, FDNFind& c) { return d.findNets(c, 2); }, {}},
      {"nodes", [](FrontDoorNode& d, FDNFind& c) { return d.findNodes(c, 2, 280); }, {}},
      {"points", [](FrontDoorNode& d, FDNFind& c) { return d.findPoints(c, 2, 280, 1); }, {}},
  };
  {
    auto database = openAt(db);
    for (Listing& l : listings) {
      FDNFind c;
      l.intact = listAll(c, [&](FDNFind& f) { return l.find(*database, f); });
    }
  }
  ASSERT_EQ(listings[2].intact.size(), 1101u);
  ASSERT_EQ(listings[3].intact.size(), 1101u);

  auto fdx = test_db::readBytes(db / "NODELIST.FDX");
  test_db::shareChildren(fdx, kPage, kEntry, test_db::Sharing::kLastWithPrevious);
  test_db::writeBytes(db / "NODELIST.FDX", fdx);
  auto database = openAt(db);
  for (const Listing& l : listings) {
    SCOPED_TRACE(l.name);
    database->clearError();
    FDNFind c;
    std::vector<AKA> seen = listAll(c, [&](FDNFind& f) { return l.find(*database, f); });
    EXPECT_TRUE(c.done);
    EXPECT_LE(seen.size(), l.intact.size());
    for (std::size_t i = 1; i < seen.size(); ++i)
      ASSERT_LT(key(seen[i - 1]), key(seen[i])) << text(seen[i - 1]) << " then " << text(seen[i]);
    if (seen.size() < l.intact.size()) {
      EXPECT_EQ(database->getError(), fdn_error::kBadNodePage);
    }
  }
}

// The set of slots a listing gave: each slot is new once, through growth and reuse; the
// shapes are those of real slots (page << 16 | entry), where neighbours differ in few bits.
TEST(ListedSlots, EachSlotIsNewOnceThroughGrowthAndReuse) {
  ListedSlots slots;
  std::set<uint64_t> model;
  struct Run {
    const char* what;
    uint32_t pages, entries, firstPage;
  };
  const Run runs[] = {
      {"one leaf", 1, 32, 7},
      {"a net of a few pages", 40, 32, 100},
      {"past the first room", 200, 32, 3},
      {"pages far apart", 3, 32, 0xFFFFFF00u},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    slots.clear();
    model.clear();
    EXPECT_EQ(slots.size(), 0u);
    // Each slot twice, the second time out of order, the way shared pages give them again.
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t p = 0; p < run.pages; ++p)
        for (uint32_t e = 0; e < run.entries; ++e) {
          const uint32_t entry = pass == 0 ? e : run.entries - 1 - e;
          const uint64_t slot = (uint64_t{run.firstPage + p} << 16) | entry;
          ASSERT_EQ(slots.insert(slot), model.insert(slot).second) << std::hex << slot;
        }
    }
    EXPECT_EQ(slots.size(), model.size());
  }
  // The slot of an unplaced cursor is 0: an ordinary slot like any other.
  slots.clear();
  EXPECT_TRUE(slots.insert(0));
  EXPECT_FALSE(slots.insert(0));
  // A copy goes on by itself.
  ListedSlots copy = slots;
  EXPECT_TRUE(copy.insert(1));
  EXPECT_TRUE(slots.insert(1));
}

// A chain of full pages whose every entry leads to the next page: a few kilobytes that a walk
// turns into tens of thousands of copies of one node. The listing gives no entry slot twice,
// so it stays within the chain's slots even when the file is padded with empty pages (cheap
// as a sparse file) until the pages could hold millions.
TEST(SharedSubtrees, NoListingIsLongerThanTheFileCanHold) {
  constexpr int kLevels = 4;
  constexpr std::size_t kChainSlots = std::size_t{kLevels} * 32;
  for (const uintmax_t padTo : {uintmax_t{0}, uintmax_t{64} << 20}) {
    SCOPED_TRACE(padTo);
    fs::path folder = test_db::scratchFolder("chain");
    fs::path db = test_db::compile(folder, test_db::bigNet(100, 40));
    ASSERT_FALSE(db.empty());
    auto fdx = test_db::readBytes(db / "NODELIST.FDX");
    const long entry = test_db::findNodeEntry(fdx, AKA{2, 280, 7, 0});
    ASSERT_GE(entry, 0);
    test_db::chainOfFullPages(fdx, kPage, kEntry, static_cast<std::size_t>(entry), kLevels);
    test_db::writeBytes(db / "NODELIST.FDX", fdx);
    if (padTo != 0) fs::resize_file(db / "NODELIST.FDX", padTo);
    auto database = openAt(db);
    FDNFind cursor;
    std::vector<AKA> seen =
        listAll(cursor, [&](FDNFind& c) { return database->findNodes(c, 2, 280); });
    EXPECT_TRUE(cursor.done);
    EXPECT_GT(seen.size(), 0u);
    EXPECT_LE(seen.size(), std::min(kChainSlots, test_db::capacity(fdx, kPage)));
    EXPECT_EQ(database->getError(), fdn_error::kBadNodePage);
  }
}

// A generated list big enough for four and five levels with two or three entries a page.
std::string generatedList(std::vector<AKA>& addresses) {
  std::ostringstream list;
  for (uint16_t zone : {1, 2}) {
    list << "Zone," << zone << ",Z,Here,Zone_Sysop,1-1,9600,\n";
    addresses.push_back({zone, zone, 0, 0});
    for (uint16_t net : {100, 200, 300}) {
      list << "Host," << net << ",H,Here,Host_Sysop,1-1,9600,\n";
      addresses.push_back({zone, net, 0, 0});
      for (uint16_t node = 1; node <= 12; ++node) {
        list << "," << node << ",N,Here,Node_Sysop" << node << ",1-1,9600,\n";
        addresses.push_back({zone, net, node, 0});
        if (node % 4 == 0) {
          for (uint16_t point = 1; point <= 2; ++point) {
            list << "Point," << point << ",P,Here,Point_Sysop,1-1,9600,\n";
            addresses.push_back({zone, net, node, point});
          }
        }
      }
    }
  }
  std::sort(addresses.begin(), addresses.end(), [](const AKA& a, const AKA& b) {
    return FrontDoorNode::compareKeys(FrontDoorNode::makeNodeKey(a.zone, a.net, a.node, a.point),
                                      FrontDoorNode::makeNodeKey(b.zone, b.net, b.node, b.point)) <
           0;
  });
  return list.str();
}

class DeepTree : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder = test_db::scratchFolder("deep");
    db = test_db::compile(folder, generatedList(addresses),
                          {"--page-entries", std::to_string(GetParam())});
    ASSERT_FALSE(db.empty());
  }
  // Zones, then their nets, nodes and points, as the screens go down the levels.
  std::vector<AKA> walk(FrontDoorNode& database) {
    std::vector<AKA> seen;
    FDNFind zones, nets, nodes, points;
    for (database.findZones(zones); !zones.done; zones.next())
      for (database.findNets(nets, zones.zone); !nets.done; nets.next())
        for (database.findNodes(nodes, nets.zone, nets.net); !nodes.done; nodes.next())
          for (database.findPoints(points, nodes.zone, nodes.net, nodes.node); !points.done;
               points.next())
            seen.push_back(points.address());
    return seen;
  }
  fs::path folder, db;
  std::vector<AKA> addresses;
};

TEST_P(DeepTree, WalkListsEveryAddressOnceInOrder) {
  auto database = openAt(db);
  EXPECT_EQ(text(walk(*database)), text(addresses));

  // Stepping entry by entry from the first one meets every address too.
  FDNFind cursor;
  std::vector<AKA> stepped;
  database->findAddress(cursor, AKA{0, 0, 0, 0});
  int maxDepth = 0;
  do {
    stepped.push_back(cursor.address());
    maxDepth = std::max<int>(maxDepth, cursor.depth);
  } while (database->stepNodeCursor(cursor) == 0 && stepped.size() <= addresses.size());
  EXPECT_EQ(text(stepped), text(addresses));
  EXPECT_GE(maxDepth, GetParam() == 2 ? 5 : 4);
  // A failed step leaves the cursor on the last entry.
  EXPECT_EQ(cursor.address(), addresses.back());

  for (const AKA& a : addresses) {
    ASSERT_EQ(database->findAddress(cursor, a), 0) << text(a);
    EXPECT_EQ(cursor.address(), a);
  }
}

// A search between two listed addresses, on every level of trees of narrow and of full
// pages, stops on the next address; past the last one it stays on the last.
TEST(TreeSearch, AMissLandsOnTheNextAddress) {
  for (int pageEntries : {2, 3, 32}) {
    SCOPED_TRACE(std::to_string(pageEntries) + " entries a page");
    std::vector<AKA> addresses;
    const std::string list = generatedList(addresses);
    fs::path db = test_db::compile(test_db::scratchFolder("miss"), list,
                                   {"--page-entries", std::to_string(pageEntries)});
    ASSERT_FALSE(db.empty());
    auto database = openAt(db);
    const auto value = [](const AKA& a) {
      return (uint64_t{a.zone} << 48) | (uint64_t{a.net} << 32) | (uint64_t{a.node} << 16) |
             a.point;
    };
    std::vector<AKA> misses{{0, 0, 0, 0}};
    for (const AKA& a : addresses) {
      misses.push_back({a.zone, a.net, a.node, static_cast<uint16_t>(a.point + 1)});
      if (a.node > 0) misses.push_back({a.zone, a.net, static_cast<uint16_t>(a.node - 1), 9});
    }
    misses.push_back({65535, 65535, 65535, 65535});
    FDNFind cursor;
    for (const AKA& miss : misses) {
      const auto next = std::find_if(addresses.begin(), addresses.end(),
                                     [&](const AKA& a) { return value(a) >= value(miss); });
      if (next != addresses.end() && value(*next) == value(miss)) continue;
      EXPECT_EQ(database->findAddress(cursor, miss), 1) << text(miss);
      EXPECT_EQ(text(cursor.address()), text(next == addresses.end() ? addresses.back() : *next))
          << text(miss);
    }
  }
}

TEST_P(DeepTree, WorksWithoutTheRootCopy) {
  auto database =
      openAt(db, kIndexesOnly | FrontDoorNode::noNodeRootCache | FrontDoorNode::perUseNodeIndex);
  EXPECT_EQ(database->nodeRootPage, nullptr);
  EXPECT_EQ(text(walk(*database)), text(addresses));
}

// Damage to the tree pages: every search either succeeds or reports a bad page, and no
// listing loops or reads outside its buffers.
TEST_P(DeepTree, DamagedPagesAreBadPagesNeverLoops) {
  const auto original = test_db::readBytes(db / "NODELIST.FDX");
  const uint32_t root = test_db::le32(original, 8);
  for (const test_db::PageDamage& damage : test_db::pageDamages()) {
    auto fdx = original;
    damage.apply(fdx, root, test_db::kNodeIndexShape);
    test_db::writeBytes(db / "NODELIST.FDX", fdx);
    auto database = openAt(db);
    int failures = 0;
    FDNFind cursor;
    for (const AKA& a : addresses) {
      database->clearError();
      if (database->findAddress(cursor, a) == 0) {
        EXPECT_EQ(cursor.address(), a) << damage.name;
      } else {
        ++failures;
        EXPECT_EQ(database->getError(), fdn_error::kBadNodePage) << damage.name << " " << text(a);
      }
    }
    // The walk ends (the listing helpers carry no guard of their own), short of the end.
    database->clearError();
    std::size_t walked = walk(*database).size();
    EXPECT_LE(walked, addresses.size()) << damage.name;
    if (walked < addresses.size()) {
      ++failures;
      EXPECT_EQ(database->getError(), fdn_error::kBadNodePage) << damage.name;
    }
    EXPECT_GT(failures, 0) << damage.name;
  }
}

// Pages kept from earlier reads are as old as the index file's window: after a semaphore
// look an open database walks a changed index as one opened on it afresh does.
TEST_P(DeepTree, AfterASemaphoreLookAChangedIndexIsWalkedAsAfterAnOpen) {
  const auto original = test_db::readBytes(db / "NODELIST.FDX");
  const uint32_t root = test_db::le32(original, 8);
  // Without the root's copy, which is made at the open alone.
  const uint16_t options = kIndexesOnly | FrontDoorNode::noNodeRootCache;
  auto kept = openAt(db, options);
  for (const test_db::PageDamage& damage : test_db::pageDamages()) {
    test_db::writeBytes(db / "NODELIST.FDX", original);
    kept->checkSemaphores();
    kept->clearError();
    ASSERT_EQ(text(walk(*kept)), text(addresses)) << damage.name;
    auto fdx = original;
    damage.apply(fdx, root, test_db::kNodeIndexShape);
    test_db::writeBytes(db / "NODELIST.FDX", fdx);
    kept->checkSemaphores();
    kept->clearError();
    const std::string walked = text(walk(*kept));
    auto fresh = openAt(db, options);
    EXPECT_EQ(walked, text(walk(*fresh))) << damage.name;
    EXPECT_EQ(kept->getError(), fresh->getError()) << damage.name;
  }
}

// A per-use index is closed again however its search ends, a bad page included.
TEST_P(DeepTree, APerUseIndexIsClosedAfterEverySearch) {
  const auto original = test_db::readBytes(db / "NODELIST.FDX");
  for (const test_db::PageDamage& damage : test_db::pageDamages()) {
    auto fdx = original;
    damage.apply(fdx, test_db::le32(original, 8), test_db::kNodeIndexShape);
    test_db::writeBytes(db / "NODELIST.FDX", fdx);
    auto database = openAt(db, kIndexesOnly | FrontDoorNode::perUseNodeIndex);
    FDNFind cursor;
    for (const AKA& a : addresses) {
      database->findAddress(cursor, a);
      EXPECT_EQ(database->nodeIndexFile.isOpen, 0) << damage.name << " " << text(a);
    }
    walk(*database);
    EXPECT_EQ(database->nodeIndexFile.isOpen, 0) << damage.name;
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, DeepTree, ::testing::Values(3, 2),
                         test_names::numbered("PageEntries"));

}  // namespace
