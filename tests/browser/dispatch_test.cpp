#include <optional>

#include "../support/case_name.h"
#include "browser_fixture.h"
#include "platform/terminal/key_codes.h"

namespace browser_test {
namespace {

namespace keys = platform::keys;

struct DispatchCase {
  const char* text;
  std::optional<AKA> found;  // an exact lookup that finds this entry
  const char* shows;         // otherwise: what a screen shows
  const char* neverShows = nullptr;
};

class Dispatch : public BrowserTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, TextLooksUpOrLists) {
  const DispatchCase& c = GetParam();
  FDNFind* chosen = controller_->searchFor(c.text);
  if (c.found) {
    ASSERT_NE(chosen, nullptr) << '"' << c.text << '"';
    EXPECT_EQ(chosen->address(), *c.found) << '"' << c.text << '"';
    EXPECT_EQ(controller_->outcome, FDTessary::kOutcomeChosen);
  } else {
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(terminal_->everShowed(c.shows))
        << '"' << c.text << "\" never showed \"" << c.shows << '"';
    if (c.neverShows != nullptr) {
      EXPECT_FALSE(terminal_->everShowed(c.neverShows)) << c.text;
    }
  }
}

// Home is 2:280/100.
INSTANTIATE_TEST_SUITE_P(
    HomeNet, Dispatch,
    ::testing::Values(
        DispatchCase{"", {}, " Nodes in net 2:280 ", "Working, please wait"},
        DispatchCase{"?", {}, " Nodes in net 2:280 ", "Working, please wait"},
        DispatchCase{"   ", AKA{2, 280, 100, 0}, nullptr},
        DispatchCase{"5", AKA{2, 280, 5, 0}, nullptr},
        DispatchCase{"280/5", AKA{2, 280, 5, 0}, nullptr},
        DispatchCase{"1:234/5.6", AKA{1, 234, 5, 6}, nullptr},
        DispatchCase{"0:0/7", AKA{2, 280, 7, 0}, nullptr},
        DispatchCase{"280/0", AKA{2, 280, 0, 0}, nullptr},
        DispatchCase{".3", AKA{2, 280, 100, 3}, nullptr},
        DispatchCase{"1:234", AKA{1, 234, 0, 0}, nullptr},
        DispatchCase{"2:280", AKA{2, 280, 0, 0}, nullptr}, DispatchCase{"?:", {}, " Zones "},
        DispatchCase{"2:?", {}, " Nets in zone 2 "},
        DispatchCase{"2:280/?", {}, "Working, please wait"},
        DispatchCase{"2:280/100.?", {}, " Points in node 2:280/100 "},
        DispatchCase{"?:?", {}, "No Nets Found"},
        DispatchCase{"1:234/5.x", {}, " Nodes in net 2:280 "},
        DispatchCase{"John Smith", {}, "John Smith", "Fred Smith"},
        DispatchCase{"Jan van Dijk", {}, "Jan van Dijk"}, DispatchCase{"smith", {}, "Fred Smith"},
        DispatchCase{"smith ", {}, "No Users Found"}, DispatchCase{"  smith", {}, "No Users Found"},
        DispatchCase{"=smith", {}, " Entries with \"smith\" ", "Userlist"},
        DispatchCase{" =2:280", {}, "No Nodes Found"}),
    test_names::ByMember<&DispatchCase::text>{});

}  // namespace
}  // namespace browser_test
