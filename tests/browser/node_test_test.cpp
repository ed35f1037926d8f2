// The node test's words: rows, answers, the off-line hint and the exit code; and the T key
// on a node without a way in. Sessions themselves are tested in tests/binkp and end to end.
#include "browser/node_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "browser_fixture.h"
#include "platform/terminal/key_codes.h"

namespace {

using binkp::Outcome;
using browser::TestRow;

TestRow answered(const std::vector<std::string>& addresses, size_t count, bool listed) {
  TestRow row;
  row.way = "binkp  f3.example.net:24554";
  row.connectedTo = "[2001:db8::3]:24554";
  row.binkp = true;
  row.tried = true;
  row.result.outcome = Outcome::kAnswers;
  row.result.ms = 12;
  row.result.remote.info = {{"SYS", "Far BBS"}, {"ZYZ", "Far Sysop"}, {"VER", "mailer/1"}};
  row.result.remote.addresses = addresses;
  row.result.remote.addressCount = count;
  row.presentsListed = listed;
  return row;
}

TEST(NodeTestWords, AnswerMarksTheListedAddressOrSaysItIsMissing) {
  const AKA listed{2, 5020, 1, 0};
  const std::vector<std::string> presented =
      browser::answerLines(answered({"2:5020/9999@fidonet", "2:5020/1@fidonet"}, 2, true), listed);
  EXPECT_EQ(presented, (std::vector<std::string>{
                           "Answer of [2001:db8::3]:24554:", "  SYS   Far BBS", "  ZYZ   Far Sysop",
                           "  VER   mailer/1", "  AKA   2:5020/9999@fidonet",
                           "  AKA   2:5020/1@fidonet  (listed)"}));
  const std::vector<std::string> other =
      browser::answerLines(answered({"2:5020/9999@fidonet"}, 1, false), listed);
  EXPECT_EQ(other.back(), "  presents 2:5020/9999 but not 2:5020/1");

  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back("2:5020/" + std::to_string(i));
  const std::vector<std::string> many = browser::answerLines(answered(twenty, 1000, true), listed);
  EXPECT_NE(std::find(many.begin(), many.end(), "  and 980 more addresses, 1000 in all"),
            many.end());
}

TEST(NodeTestWords, RowLineAndExitCodes) {
  TestRow good = answered({"2:5020/1"}, 1, true);
  good.outcome = "answers as Far BBS (mailer/1)";
  EXPECT_EQ(
      browser::rowLine(good),
      "binkp  f3.example.net:24554  [2001:db8::3]:24554  12 ms  answers as Far BBS (mailer/1)");
  TestRow other = answered({"2:5020/9"}, 1, false);
  TestRow refused;
  refused.binkp = true;
  refused.result.outcome = Outcome::kRefused;
  TestRow telnet;  // a plain connect that got through presents nothing
  telnet.result.outcome = Outcome::kAnswers;

  EXPECT_EQ(browser::testExitCode({}), browser::kTestNoAnswer);
  EXPECT_EQ(browser::testExitCode({refused, telnet}), browser::kTestNoAnswer);
  EXPECT_EQ(browser::testExitCode({refused, other}), browser::kTestOtherAddress);
  EXPECT_EQ(browser::testExitCode({other, good}), browser::kTestAnswered);
}

TEST(NodeTestWords, OfflineNoteFromOnlineTimesAndMailHour) {
  constexpr int kHour = 3600;
  struct Case {
    const char* flags;
    uint16_t zone;
    int second;
    const char* note;
  } cases[] = {
      {"CM,IBN", 2, 12 * kHour, ""},
      {"ICM,IBN", 2, 12 * kHour, ""},
      {"IBN,TAX", 2, 23 * kHour + 1800, "off line now: online 0:00 to 23:00 UTC"},
      {"IBN,TAX", 2, 22 * kHour, ""},
      {"IBN,TxB", 2, 0, ""},  // over midnight: 23:30 to 1:00
      {"IBN,TxB", 2, 12 * kHour, "off line now: online 23:30 to 1:00 UTC"},
      // Online times say more than CM.
      {"CM,IBN,TBC", 1, 12 * kHour, "off line now: online 1:00 to 2:00 UTC"},
      {"IBN", 2, 3 * kHour, ""},
      {"IBN", 2, 12 * kHour, "may be off line now: not CM, zone mail hour 2:30 to 3:30 UTC"},
      {"IBN", 1, 9 * kHour + 600, ""},
      {"IBN", 7, 12 * kHour, ""},  // no mail hour known there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browser::offlineNote(c.flags, c.zone, c.second), c.note)
        << c.flags << " " << c.second;
  }
}

TEST(NodeTestWords, TimeoutFromTheEnvironment) {
  struct Case {
    const char* value;
    int64_t ms;
  } cases[] = {{nullptr, 5000}, {"", 5000},  {"2", 2000},     {"0.25", 250}, {"x", 5000},
               {"-1", 5000},    {"0", 5000}, {"1e9", 600000}, {"nan", 5000}};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("TESSARY_TEST_TIMEOUT");
    } else {
      setenv("TESSARY_TEST_TIMEOUT", c.value, 1);
    }
    EXPECT_EQ(browser::testTimeout().count(), c.ms) << (c.value ? c.value : "unset");
  }
  unsetenv("TESSARY_TEST_TIMEOUT");
}

}  // namespace

namespace browser_test {
namespace {

namespace keys = platform::keys;

class TestWindow : public BrowserTest {
 protected:
  const RecordingTerminal::Shot& shot(int index) const {
    return terminal_->shots.at(static_cast<size_t>(index));
  }
  int find(const std::string& text, int from = 0) const { return terminal_->find(text, from); }
};

TEST_F(TestWindow, OfANodeWithoutAWayInSaysSo) {
  // Details of 2:280/5, T, then Esc out of the test, the details and the list.
  keys({keys::kDown, keys::kDown, keys::kTab});
  type("T");
  keys({keys::kEsc, keys::kEsc, keys::kEsc});
  controller_->searchFor("2:280/?");
  const int test = find(" Test of 2:280/5 ");
  ASSERT_GE(test, 0);
  EXPECT_NE(shot(test).text.find("No Internet way in is listed for 2:280/5"), std::string::npos)
      << shot(test).text;
  // Esc closed the test window only: the details were still there.
  const int back = find(" 2:280/5 ", test + 1);
  ASSERT_GT(back, test);
  EXPECT_EQ(shot(back).text.find("Test of"), std::string::npos);
  EXPECT_NE(shot(back).text.find("T-Test"), std::string::npos);
}

}  // namespace
}  // namespace browser_test
