#include "browser/search_text.h"

#include <gtest/gtest.h>

#include "../support/case_name.h"

namespace browser {
namespace {

constexpr AKA kHome{2, 280, 100, 0};

struct AddressCase {
  const char* text;
  uint16_t level;
  AKA address;  // parts that matter for the level
};

class AddressText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressText, CompletesFromHome) {
  const AddressCase& c = GetParam();
  SearchRequest r = classifySearchText(c.text, kHome);
  EXPECT_EQ(r.level, c.level) << '"' << c.text << '"';
  EXPECT_FALSE(r.outOfRange);
  switch (c.level) {
    case kLevelExact:
      EXPECT_EQ(r.address, c.address) << '"' << c.text << '"';
      break;
    case kLevelPoints:
      EXPECT_EQ(r.address.node, c.address.node);
      [[fallthrough]];
    case kLevelNodes:
      EXPECT_EQ(r.address.net, c.address.net);
      [[fallthrough]];
    case kLevelNets:
      EXPECT_EQ(r.address.zone, c.address.zone) << '"' << c.text << '"';
      break;
    default:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressText,
    ::testing::Values(
        AddressCase{"", kLevelHomeNet, {}}, AddressCase{"?", kLevelHomeNet, {}},
        AddressCase{"   ", kLevelExact, {2, 280, 100, 0}},
        AddressCase{"5", kLevelExact, {2, 280, 5, 0}},
        AddressCase{"280/5", kLevelExact, {2, 280, 5, 0}},
        AddressCase{"1:234/5.6", kLevelExact, {1, 234, 5, 6}},
        AddressCase{"0:0/7", kLevelExact, {2, 280, 7, 0}},
        AddressCase{"280/0", kLevelExact, {2, 280, 0, 0}},
        AddressCase{".3", kLevelExact, {2, 280, 100, 3}},
        // Zone and net alone name the net's own entry.
        AddressCase{"1:999", kLevelExact, {1, 999, 0, 0}},
        AddressCase{"2:5020", kLevelExact, {2, 5020, 0, 0}},
        AddressCase{"1:", kLevelExact, {1, 280, 0, 0}},
        AddressCase{"1:234.5", kLevelExact, {1, 234, 0, 5}},
        AddressCase{" 5", kLevelExact, {2, 280, 100, 0}},
        AddressCase{"1: 234/5", kLevelExact, {1, 280, 5, 0}}, AddressCase{"?:", kLevelZones, {}},
        AddressCase{"2:?", kLevelNets, {2, 0, 0, 0}}, AddressCase{"1:?", kLevelNets, {1, 0, 0, 0}},
        AddressCase{"2:280/?", kLevelNodes, {2, 280, 0, 0}},
        AddressCase{"2:280/100.?", kLevelPoints, {2, 280, 100, 0}},
        AddressCase{"?:?", kLevelNets, {0, 0, 0, 0}}, AddressCase{"1:234/5.x", kLevelHomeNet, {}}),
    test_names::ByMember<&AddressCase::text>{});

struct NameCase {
  const char* text;
  const char* name;
};

class NameText : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameText, SurnameFirstInLowerCase) {
  SearchRequest r = classifySearchText(GetParam().text, kHome);
  EXPECT_EQ(r.level, kLevelUsers);
  EXPECT_EQ(r.name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, NameText,
                         ::testing::Values(NameCase{"John Smith", "smith john"},
                                           NameCase{"Jan van Dijk", "dijk jan van"},
                                           NameCase{"smith", "smith"}, NameCase{"smith ", " smith"},
                                           NameCase{"  smith", "smith  "}, NameCase{" ?:", " ?:"}),
                         test_names::ByMember<&NameCase::text>{});

TEST(SearchText, EqualsSignFindsTheRestAsTyped) {
  for (auto [text, rest] : {std::pair{"=moscow", "moscow"},
                            {"  =Fido Net ", "Fido Net "},
                            {"=", ""},
                            {"=2:5020", "2:5020"}}) {
    SearchRequest r = classifySearchText(text, kHome);
    EXPECT_EQ(r.level, kLevelText) << text;
    EXPECT_EQ(r.name, rest) << text;
  }
}

TEST(SearchText, NumbersBeyondSixteenBitsAreOutOfRange) {
  for (const char* text : {"2:70000/1", "2:280/100.99999", "12345678901234567890", "1:99999"}) {
    EXPECT_TRUE(classifySearchText(text, kHome).outOfRange) << text;
  }
  EXPECT_FALSE(classifySearchText("65535:65535/65535.65535", kHome).outOfRange);
  EXPECT_EQ(classifySearchText("65535:65535/65535.65535", kHome).address,
            (AKA{65535, 65535, 65535, 65535}));
}

}  // namespace
}  // namespace browser
