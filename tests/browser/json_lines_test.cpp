#include "browser/json_lines.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "browser_fixture.h"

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
  std::string out;
  browser::appendJsonText(out, all);
  ASSERT_TRUE(json::accept(out));
  EXPECT_EQ(json::parse(out).get<std::string>().find_first_of(std::string("\x00\x1f\x7f", 3)),
            std::string::npos);
}

}  // namespace
}  // namespace browser_test
