#include "browser/json_lines.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "browser/flag_reading.h"
#include "browser_fixture.h"
#include "platform/cp437.h"

namespace browser_test {
namespace {

using nlohmann::json;

// Every line must be a JSON object of its own; the objects in order.
std::vector<json> jsonLines(FrontDoorNode& database, const std::string& text,
                            AKA home = AKA{2, 280, 100, 0}) {
  std::string out;
  const std::size_t count =
      browser::writeJsonLines(database, text, home, [&](std::string_view piece) {
        out += piece;
        return true;
      });
  std::vector<json> lines;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line has no line end: " << text;
    const std::string line = out.substr(start, end - start);
    EXPECT_TRUE(json::accept(line)) << line;
    lines.push_back(json::parse(line, nullptr, false));
    EXPECT_TRUE(lines.back().is_object()) << line;
    start = end == std::string::npos ? out.size() : end + 1;
  }
  EXPECT_EQ(count, lines.size()) << text;
  return lines;
}

std::vector<std::string> addresses(const std::vector<json>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const json& line : lines) out.push_back(line.value("address", "?"));
  return out;
}

struct ListingCase {
  const char* name;
  const char* text;
  std::vector<std::string> addresses;
  friend void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }
};

class JsonListing : public BrowserTest, public ::testing::WithParamInterface<ListingCase> {};

// The order is the one the list screens show.
TEST_P(JsonListing, GivesTheEntriesInListOrder) {
  const ListingCase& c = GetParam();
  EXPECT_EQ(addresses(jsonLines(*database_, c.text)), c.addresses) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonListing,
    ::testing::Values(ListingCase{"Exact", "2:280/5", {"2:280/5"}},
                      ListingCase{"ExactFromHome", "5", {"2:280/5"}},
                      ListingCase{"NotListed", "2:280/6", {}},
                      ListingCase{"NumberTooLarge", "2:280/70000", {}},
                      ListingCase{"Zones", "?:", {"1:1/0", "2:2/0"}},
                      ListingCase{"Nets", "1:?", {"1:1/0", "1:234/0", "1:280/0"}},
                      ListingCase{"Nodes", "1:234/?", {"1:234/0", "1:234/5"}},
                      ListingCase{
                          "Points", "2:280/100.?", {"2:280/100", "2:280/100.3", "2:280/100.7"}},
                      ListingCase{"NodeWithoutPoints", "2:280/5.?", {}},
                      ListingCase{"Users", "smith", {"1:234/5", "2:280/100"}},
                      ListingCase{"NoUsers", "nobody", {}},
                      ListingCase{"Text", "=potsdam", {"2:281/0", "2:281/1"}},
                      ListingCase{"NoText", "=no such text", {}}),
    [](const ::testing::TestParamInfo<ListingCase>& c) { return std::string(c.param.name); });

TEST_F(BrowserTest, JsonEmptyTextListsTheHomeNet) {
  const std::vector<json> lines = jsonLines(*database_, "");
  ASSERT_FALSE(lines.empty());
  for (const json& line : lines) {
    EXPECT_EQ(line["zone"], 2);
    EXPECT_EQ(line["net"], 280);
  }
  EXPECT_EQ(lines.size(), jsonLines(*database_, "2:280/?").size());
}

// One entry with every field, as the detail window and the drop file give them.
TEST_F(BrowserTest, JsonEntryHoldsEveryField) {
  const std::vector<json> lines = jsonLines(*database_, "2:280/104");
  ASSERT_EQ(lines.size(), 1u);
  const json& e = lines[0];
  EXPECT_EQ(e["address"], "2:280/104");
  EXPECT_EQ(e["zone"], 2);
  EXPECT_EQ(e["net"], 280);
  EXPECT_EQ(e["node"], 104);
  EXPECT_EQ(e["point"], 0);
  EXPECT_EQ(e["status"], "");
  EXPECT_EQ(e["system"], "Long Flags");
  EXPECT_EQ(e["location"], "Berlin");
  EXPECT_EQ(e["sysop"], "Jan van Dijk");
  EXPECT_EQ(e["phone"], "49-30-1040");
  EXPECT_EQ(e["baud"], 9600);
  EXPECT_EQ(e["cost"], 1);
  EXPECT_EQ(e["dial"], "1040");
  EXPECT_EQ(e["storage"], "NODELIST.001");
  EXPECT_TRUE(e["flags"].get<std::string>().starts_with("CM,XA,V32B"));
  ASSERT_TRUE(e["flag_list"].is_array());
  bool sawIbn = false;
  for (const json& flag : e["flag_list"]) {
    EXPECT_FALSE(flag["meaning"].get<std::string>().empty()) << flag.dump();
    if (flag["flag"] == "IBN") {
      sawIbn = true;
      EXPECT_EQ(flag["value"], "binkp.some-long-host-name.example.org");
    }
  }
  EXPECT_TRUE(sawIbn);
  ASSERT_FALSE(e["ways_in"].empty());
  EXPECT_EQ(e["ways_in"][0]["protocol"], "binkp");
  EXPECT_EQ(e["ways_in"][0]["host"], "binkp.some-long-host-name.example.org");
  EXPECT_EQ(e["ways_in"][0]["port"], 24554);
  EXPECT_FALSE(e.contains("user"));
}

TEST_F(BrowserTest, JsonNamesStatusHubStorageAndUser) {
  auto one = [&](const std::string& text) {
    const std::vector<json> lines = jsonLines(*database_, text);
    return lines.empty() ? json::object() : lines[0];
  };
  EXPECT_EQ(one("1:1")["status"], "Zone");
  EXPECT_EQ(one("2:24")["status"], "Region");
  EXPECT_EQ(one("2:280")["status"], "Host");
  EXPECT_EQ(one("2:280/1")["status"], "Hub");
  EXPECT_EQ(one("2:280/101")["status"], "Pvt");
  EXPECT_EQ(one("2:280/102")["status"], "Hold");
  EXPECT_EQ(one("2:280/103")["status"], "Down");
  EXPECT_EQ(one("2:280/100.3")["status"], "Point");
  EXPECT_EQ(one("2:280/100.3")["storage"], "FDPOINT.PVT");
  EXPECT_EQ(one("2:280/7")["storage"], "FDNODE.FDA");
  EXPECT_EQ(one("2:280/7")["system"], "Seven Internal");
  EXPECT_EQ(one("2:280/5")["hub"], "280/1");
  EXPECT_FALSE(one("2:280")["hub"].is_string());
  const std::vector<json> users = jsonLines(*database_, "john smith");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0]["address"], "2:280/100");
  EXPECT_EQ(users[0]["hub"], "280/1");
  EXPECT_NE(users[0]["user"].get<std::string>().find("SMITH"), std::string::npos)
      << users[0]["user"];
}

// A text search hands over what a lookup of each address gives: cost and dial string too,
// in every storage.
TEST_F(BrowserTest, JsonTextSearchGivesEachEntryAsItsLookup) {
  const std::vector<json> all = jsonLines(*database_, "=");
  ASSERT_GT(all.size(), 10u);
  bool sawCost = false;
  for (const json& entry : all) {
    const std::vector<json> lookup = jsonLines(*database_, entry["address"].get<std::string>());
    ASSERT_EQ(lookup.size(), 1u) << entry.dump();
    EXPECT_EQ(entry, lookup[0]);
    sawCost = sawCost || entry["cost"] != -1;
  }
  EXPECT_TRUE(sawCost);
}

// The same flags where their meaning differs: with and without an INA port, after a U,
// joined to it. Each entry of one listing must read as its flags alone read.
const char* const kPlacesList =
    ";S Flags in different places\r\n"
    "Zone,3,Zone_Three,Somewhere,Zed_Zone,-Unpublished-,300,CM\r\n"
    "Host,30,Net_30,Town,Hal_Host,-Unpublished-,300,IBN,INA:net.example:24556\r\n"
    ",1,Port_From_INA,Town,Ann_One,-Unpublished-,300,IBN,ITN,INA:one.example:24600\r\n"
    ",2,Default_Port,Town,Bob_Two,-Unpublished-,300,IBN,ITN,INA:two.example\r\n"
    ",3,After_U,Town,Cid_Three,-Unpublished-,300,CM,U,IBN,ITN\r\n"
    ",4,bbs.four.example,Town,Dee_Four,-Unpublished-,300,IBN,ITN\r\n"
    ",5,No_Protocol,Town,Eve_Five,000-10-0-0-5,300,CM,INA:five.example,U,CM\r\n"
    ",6,Joined_To_U,Town,Fay_Six,-Unpublished-,300,UCM,CM,UIBN,IBN:24557\r\n";

class JsonFlagPlaces : public BrowserTest {
 protected:
  void SetUp() override {}
  void compile(const std::string& list) {
    dir_ = uniqueDirectory("tessary-json-flags");
    open(compileFixture(dir_, list));
  }
};

// The flag_list of the entry, flag by flag, is what the flags window reads of its flags.
void expectFlagsAsRead(const json& e) {
  const std::string flags = e["flags"];
  const std::vector<browser::FlagRow> rows = browser::explainFlags(flags);
  ASSERT_EQ(e["flag_list"].size(), rows.size()) << flags;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& f = e["flag_list"][i];
    const std::string value = f["value"];
    EXPECT_EQ(f["flag"].get<std::string>() + (value.empty() ? "" : ":" + value), rows[i].flag)
        << flags;
    EXPECT_EQ(f["meaning"], rows[i].meaning) << flags;
  }
}

TEST_F(JsonFlagPlaces, EachEntryReadsAsItsOwnFlags) {
  compile(kPlacesList);
  const std::vector<json> lines = jsonLines(*database_, "3:30/?");
  ASSERT_EQ(lines.size(), 7u);
  std::vector<std::string> ibn;  // the meaning of each entry's first IBN
  for (const json& e : lines) {
    expectFlagsAsRead(e);
    const std::string flags = e["flags"];
    for (const browser::FlagRow& row : browser::explainFlags(flags)) {
      if (row.flag.ends_with("IBN")) {
        ibn.push_back(row.meaning);
        break;
      }
    }
    std::vector<std::string> ways;
    for (const json& w : e["ways_in"]) {
      ways.push_back(w["protocol"].get<std::string>() + " " +
                     browser::hostPortText(w["host"].get<std::string>(), w["port"]));
    }
    std::vector<std::string> read;
    for (const browser::InternetWay& w : browser::internetWays(
             flags, e["system"].get<std::string>(), e["phone"].get<std::string>())) {
      read.push_back(w.protocol + " " + browser::hostPortText(w.host, w.port));
    }
    EXPECT_EQ(ways, read) << flags;
  }
  EXPECT_EQ(ibn, (std::vector<std::string>{
                     "BinkP over the Internet, port 24556 (from INA)",
                     "BinkP over the Internet, port 24600 (from INA)",
                     "BinkP over the Internet, port 24554 (default)",
                     "user flag: BinkP over the Internet, port 24554 (default)",
                     "BinkP over the Internet, port 24554 (default)",
                     "user flag IBN: BinkP over the Internet, port 24554 (default)",
                 }));
  // An INA and an address for a phone are no way in without a protocol to take them.
  EXPECT_TRUE(lines[5]["ways_in"].empty()) << lines[5].dump();
  ASSERT_EQ(lines[4]["ways_in"].size(), 2u) << lines[4].dump();
  EXPECT_EQ(lines[4]["ways_in"][0]["host"], "bbs.four.example");
}

// A list of made-up flags, thousands of them, some after a U and each met twice: more than
// are kept for reuse. Every entry still reads as its flags.
TEST_F(JsonFlagPlaces, ThousandsOfDifferentFlagsReadAsTheirOwn) {
  std::string list =
      ";S Made-up flags\r\nZone,4,Zone_Four,Somewhere,Zed_Zone,-Unpublished-,300,CM\r\n";
  int made = 0;
  for (int node = 1; node <= 300; ++node) {
    std::string flags = "CM";
    // Every other entry lists the flags of the one before, after a U.
    const int first = node % 2 == 0 ? made - 30 : made;
    for (int i = 0; i < 30; ++i) {
      if (node % 2 == 0 && i == 15) flags += ",U";
      char flag[8];
      std::snprintf(flag, sizeof flag, ",Q%05X", first + i);
      flags += flag;
    }
    if (node % 2 != 0) made += 30;
    list += "," + std::to_string(node) + ",Sys,Town,Op,-Unpublished-,300," + flags + "\r\n";
  }
  compile(list);
  const std::vector<json> lines = jsonLines(*database_, "4:4/?");
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines.back()["flag_list"].size(), 32u) << lines.back().dump();
  for (const json& e : lines) expectFlagsAsRead(e);
}

// Stored bytes of every kind reach the output as valid JSON: letters of code page 437 as
// UTF-8, quotes and backslashes escaped, control bytes as blanks.
TEST(JsonText, EveryByteGivesValidJson) {
  struct Case {
    std::string stored;
    std::string text;
  };
  const Case cases[] = {
      {"M\x81nchen", "M\xC3\xBCnchen"},
      {"\x9A\x8E\xE1", "\xC3\x9C\xC3\x84\xC3\x9F"},
      {"say \"hi\"", "say \"hi\""},
      {"C:\\FD\\", "C:\\FD\\"},
      {std::string("a\x1b[2Jb\r\n\t\x7f", 10), "a [2Jb    "},
      {std::string("nul\0end", 7), "nul end"},
  };
  for (const Case& c : cases) {
    std::string out;
    browser::appendJsonText(out, c.stored);
    ASSERT_TRUE(json::accept(out)) << out;
    EXPECT_EQ(json::parse(out).get<std::string>(), c.text) << out;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // After what the string holds already, which stays as it was.
  std::string out = "[";
  browser::appendJsonText(out, all);
  out += ']';
  ASSERT_TRUE(json::accept(out)) << out;
  const std::string text = json::parse(out)[0];
  EXPECT_EQ(text.find_first_of(std::string("\x00\x1f\x7f", 3)), std::string::npos);
  // Every kind of byte at every place among plain ones, as runs of plain bytes go in whole.
  for (const char special : {'\x00', '\x1f', '"', '\\', '\x7f', '\x80', '\xe1', '\xff'}) {
    for (std::size_t at = 0; at < 17; ++at) {
      std::string stored = "abcdefghijklmnopq";
      stored[at] = special;
      const auto byte = static_cast<unsigned char>(special);
      std::string expected = stored;
      expected.replace(at, 1, byte < 0x20 || byte == 0x7f ? " " : platform::cp437ToUtf8({special}));
      std::string one;
      browser::appendJsonText(one, stored);
      ASSERT_TRUE(json::accept(one)) << one;
      EXPECT_EQ(json::parse(one).get<std::string>(), expected) << at << ": " << one;
    }
  }
  // 32 blanks, the printable ASCII as it is, a blank for 127, the rest as UTF-8.
  EXPECT_EQ(text.substr(0, 32), std::string(32, ' '));
  EXPECT_EQ(text.substr(32, 95), all.substr(32, 95));
  EXPECT_EQ(text.substr(127), " " + platform::cp437ToUtf8(all.substr(128)));
}

}  // namespace
}  // namespace browser_test
