// A database of two networks on screen: FidoNet as the main list, fsxNet beside it.
#include <gtest/gtest.h>

#include "browser/json_lines.h"
#include "browser/network_names.h"
#include "browser/search_text.h"
#include "browser_fixture.h"
#include "platform/terminal/key_codes.h"

namespace browser_test {
namespace {

namespace keys = platform::keys;
using Shot = RecordingTerminal::Shot;

const std::string kFidoList =
    std::string(";A FidoNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 0\r\n") +
    kNodelist;

// fsxNet's shape: its Region 21 has the number of its Zone 21.
const char* const kFsxList =
    ";A fsxNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 0\r\n"
    "Zone,21,fsxNet_HQ,New_Zealand,Zack_Zone,-Unpublished-,300,CM,IBN,INA:hq.example\r\n"
    "Region,21,fsxNet_Region,New_Zealand,Rex_Region,-Unpublished-,300,CM,IBN,REC\r\n"
    "Host,1,fsxNet_Net_1,Auckland,Hana_Host,-Unpublished-,300,CM,IBN\r\n"
    ",101,Fsx_Board,Wellington,Fred_Fsx,-Unpublished-,300,CM,IBN:24555,INA:fsx.example\r\n";

class NetworkScreens : public BrowserTest {
 protected:
  void SetUp() override {
    dir_ = uniqueDirectory("tessary-networks");
    writeFile(dir_ / "NODELIST.003", kFidoList);
    writeFile(dir_ / "FSXNET.003", kFsxList);
    test_compile::compileExpectingSuccess({(dir_ / "NODELIST.003").string(),
                                           (dir_ / "FSXNET.003").string(), "--quiet", "-o",
                                           (dir_ / "db").string()});
    open((dir_ / "db").string() + "/");
  }
  const Shot& shot(int index) const { return terminal_->shots.at(static_cast<size_t>(index)); }
  int find(const std::string& text, int from = 0) const { return terminal_->find(text, from); }
  // The first shot at or after from whose rows hold text somewhere; its row, else -1.
  bool anyRowHolds(const Shot& s, const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (s.row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(NetworkScreens, ListsNameTheNetworkOfTheirZone) {
  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("?:"), nullptr);
  const int zones = find(" Zones ");
  ASSERT_GE(zones, 0);
  EXPECT_NE(shot(zones).row(3).find(" 1     FidoNet      Zoe Coordinator"), std::string::npos)
      << shot(zones).text;
  EXPECT_NE(shot(zones).row(5).find(" 21    fsxNet       Zack Zone"), std::string::npos)
      << shot(zones).text;

  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("21:?"), nullptr);
  const int nets = find(" Nets in zone 21 (fsxNet) ");
  ASSERT_GE(nets, 0) << terminal_->shots.back().text;
  // The zone's entry and the region's, which has the same number.
  EXPECT_NE(shot(nets).row(4).find(" 21    Zack Zone"), std::string::npos) << shot(nets).text;
  EXPECT_NE(shot(nets).row(5).find(" 21    Rex Region"), std::string::npos) << shot(nets).text;
  EXPECT_NE(shot(nets).row(5).find("(Region)"), std::string::npos) << shot(nets).text;

  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("2:280/?"), nullptr);
  EXPECT_GE(find(" Nodes in net 2:280 (FidoNet) "), 0);
}

TEST_F(NetworkScreens, DetailAndFlagsWindowsShowTheAddressWithItsDomain) {
  keys({keys::kDown, keys::kTab, 'F', keys::kEsc, keys::kEsc, keys::kEsc});
  EXPECT_EQ(controller_->searchFor("21:1/?"), nullptr);
  const int details = find(" 21:1/101@fsxnet ");
  ASSERT_GE(details, 0) << terminal_->shots.back().text;
  EXPECT_GE(find(" Flags of 21:1/101@fsxnet ", details), details);
}

TEST_F(NetworkScreens, TheRegionsLineShowsAndChoosesTheRegionNotTheZone) {
  namespace status = nodelist::format::entry_status;
  // Nets of zone 21: net 1, the zone's entry, the region's; details of the third, then chosen.
  keys({keys::kDown, keys::kDown, keys::kTab, keys::kEsc, keys::kEnter});
  FDNFind* chosen = controller_->searchFor("21:?");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->address(), (AKA{21, 21, 0, 0}));
  EXPECT_EQ(chosen->entryStatus, status::kRegion);
  const int details = find("SysOp: Rex Region");
  EXPECT_GE(details, 0) << terminal_->shots.back().text;

  // The zone's line still is the zone (the list remembers the line left, Home leaves it).
  keys({keys::kHome, keys::kDown, keys::kEnter});
  chosen = controller_->searchFor("21:?");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->entryStatus, status::kZone);

  // A text search that finds the region alone gives the region.
  keys({keys::kDown, keys::kEnter});
  chosen = controller_->searchFor("=rex region");
  ASSERT_NE(chosen, nullptr) << terminal_->shots.back().text;
  EXPECT_EQ(chosen->entryStatus, status::kRegion);
  EXPECT_EQ(std::string(chosen->sysopName()), "Rex Region");

  // Typed, the address is the zone's entry.
  chosen = controller_->searchFor("21:21/0");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->entryStatus, status::kZone);
}

TEST_F(NetworkScreens, ThePromptTakesADomainAndSaysWhyItDoesNotFit) {
  struct Case {
    const char* typed;
    AKA chosen;  // zone 0: nothing
    const char* said;
  };
  const Case cases[] = {
      {"21:1/101@fsxnet", {21, 1, 101, 0}, ""},
      {"21:1/101@FSXNET", {21, 1, 101, 0}, ""},
      // Without a zone the domain's own.
      {"1/101@fsxnet", {21, 1, 101, 0}, ""},
      {"2:280/5@fidonet", {2, 280, 5, 0}, ""},
      {"21:1/101@fidonet", {}, "21:1/101@fidonet is not listed: zone 21 is fsxNet, not FidoNet"},
      {"2:280/5@fsxnet", {}, "2:280/5@fsxnet is not listed: zone 2 is FidoNet, not fsxNet"},
      {"21:1/101@amiganet", {}, "no network here is @amiganet;"},
      {"7:1/1@fsxnet", {}, "zone 7 is not fsxNet's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const int before = static_cast<int>(terminal_->shots.size());
    type(std::string(c.typed) + "\r");
    // The box with the reason, then Esc at the prompt.
    if (c.chosen.zone == 0) keys({keys::kEsc, keys::kEsc});
    FDNFind* chosen = controller_->promptForAddress();
    if (c.chosen.zone != 0) {
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->address(), c.chosen);
    } else {
      EXPECT_EQ(chosen, nullptr);
      EXPECT_GE(find(c.said, before), before) << terminal_->shots.back().text;
    }
  }
}

TEST_F(NetworkScreens, ADomainAloneListsThatNetworksZones) {
  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("@fsxnet"), nullptr);
  const int zones = find(" Zones ");
  ASSERT_GE(zones, 0);
  EXPECT_NE(shot(zones).row(3).find(" 21    fsxNet"), std::string::npos) << shot(zones).text;
  EXPECT_FALSE(anyRowHolds(shot(zones), "FidoNet")) << shot(zones).text;
}

TEST_F(NetworkScreens, TextSearchFindsEveryNetworkAndShowsTheDomain) {
  keys({keys::kEsc});
  EXPECT_EQ(controller_->searchFor("=region"), nullptr);
  const int list = find(" Entries with \"region\" ");
  ASSERT_GE(list, 0);
  EXPECT_TRUE(anyRowHolds(shot(list), "21:21/0@fsxnet  fsxNet Region")) << shot(list).text;
  EXPECT_TRUE(anyRowHolds(shot(list), "2:24/0@fidonet  Region 24")) << shot(list).text;
}

TEST_F(NetworkScreens, JsonNamesTheDomainOfEachEntry) {
  std::string out;
  browser::writeJsonLines(*database_, "21:1/101", AKA{2, 280, 100, 0}, [&](std::string_view piece) {
    out += piece;
    return true;
  });
  EXPECT_NE(out.find("{\"address\":\"21:1/101\",\"domain\":\"fsxnet\","), std::string::npos) << out;
  out.clear();
  browser::writeJsonLines(*database_, "2:280/5", AKA{2, 280, 100, 0}, [&](std::string_view piece) {
    out += piece;
    return true;
  });
  EXPECT_NE(out.find("\"domain\":\"fidonet\""), std::string::npos) << out;

  // A script gets what the prompt gets: a domain's zones, nothing of another network's zone.
  struct Case {
    const char* text;
    std::size_t lines;
    const char* first;  // the start of the first line
  };
  const Case cases[] = {
      {"@fsxnet", 1, "{\"address\":\"21:21/0\",\"domain\":\"fsxnet\""},
      {"@fidonet", 2, "{\"address\":\"1:1/0\",\"domain\":\"fidonet\""},
      {"1/101@fsxnet", 1, "{\"address\":\"21:1/101\""},
      {"21:1/101@fidonet", 0, ""},
      {"@amiganet", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    out.clear();
    const std::size_t lines = browser::writeJsonLines(*database_, c.text, AKA{2, 280, 100, 0},
                                                      [&](std::string_view piece) {
                                                        out += piece;
                                                        return true;
                                                      });
    EXPECT_EQ(lines, c.lines) << out;
    EXPECT_EQ(out.rfind(c.first, 0), 0u) << out;
  }
}

TEST(SearchTextDomain, TheDomainIsCutOffTheAddress) {
  const AKA home{2, 280, 100, 0};
  browser::SearchRequest r = browser::classifySearchText("21:1/101@FsxNet ", home);
  EXPECT_EQ(r.level, browser::kLevelExact);
  EXPECT_EQ(r.address, (AKA{21, 1, 101, 0}));
  EXPECT_EQ(r.domain, "fsxnet");
  EXPECT_TRUE(r.zoneGiven);
  r = browser::classifySearchText("1/101@fsxnet", home);
  EXPECT_FALSE(r.zoneGiven);
  EXPECT_EQ(r.address, (AKA{2, 1, 101, 0}));
  r = browser::classifySearchText("@fsxnet", home);
  EXPECT_EQ(r.level, browser::kLevelZones);
  EXPECT_EQ(r.domain, "fsxnet");
  // A name search keeps its "@": it is no address.
  r = browser::classifySearchText("joe@home", home);
  EXPECT_EQ(r.level, browser::kLevelUsers);
}

TEST(NetworkNames, OneNetworkShowsNothingOfIt) {
  const nodelist::NetworkTable one =
      nodelist::NetworkTable::parse("fidonet|FidoNet|1,2|NODELIST.003|003|binkp.net\r\n");
  EXPECT_EQ(browser::fullAddressText(one, AKA{2, 280, 5, 0}), "2:280/5");
  EXPECT_EQ(browser::networkNameOf(one, 2), "");
  // But a domain that does not hold the zone is still told.
  EXPECT_EQ(browser::domainMismatch(one, "fidonet", 21), "zone 21 is not FidoNet's");
  EXPECT_EQ(browser::domainMismatch(one, "fidonet", 2), "");
  EXPECT_EQ(browser::domainMismatch(nodelist::NetworkTable{}, "fidonet", 21), "");
}

}  // namespace
}  // namespace browser_test
