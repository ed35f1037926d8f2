// Every key a screen answers is in that screen's help: each screen gets every key once,
// and a key that changed the screen, or how many keys it took to leave, must be named.
#include <algorithm>
#include <string>
#include <vector>

#include "browser/help_texts.h"
#include "browser_fixture.h"
#include "window/key_codes.h"

namespace browser_test {
namespace {

using browser::HelpTopic;
namespace keys = window::keys;

struct HelpCase {
  const char* name;
  HelpTopic topic;
  const char* search;             // nullptr: the prompt itself
  std::vector<uint16_t> opening;  // keys that reach the screen, the bar off the first line
};

const HelpCase kCases[] = {
    {"Prompt", HelpTopic::kPrompt, nullptr, {'2', keys::kLeft}},
    {"Zones", HelpTopic::kZones, "?:", {keys::kDown}},
    {"Nets", HelpTopic::kNets, "2:?", {keys::kDown}},
    {"Nodes", HelpTopic::kNodes, "2:280/?", {keys::kDown}},
    {"Points", HelpTopic::kPoints, "2:280/100.?", {keys::kDown}},
    {"Users", HelpTopic::kUsers, "smith", {keys::kDown}},
    {"Text", HelpTopic::kText, "=berlin", {keys::kDown}},
    {"Details", HelpTopic::kDetails, "2:280/?", {keys::kDown, keys::kTab}},
    {"Flags", HelpTopic::kFlags, "2:281/?", {keys::kDown, keys::kTab, 'f', keys::kDown}},
    {"Technical", HelpTopic::kTechnical, "2:280/?", {keys::kTab, '?'}},
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

// Every key a keyboard gives getKey a name for, and the printable characters.
std::vector<uint16_t> everyKey() {
  std::vector<uint16_t> all = {keys::kBackspace, keys::kTab,      keys::kEnter,     keys::kEsc,
                               keys::kShiftTab,  keys::kF11,      keys::kF12,       keys::kHome,
                               keys::kUp,        keys::kPgUp,     keys::kLeft,      keys::kRight,
                               keys::kEnd,       keys::kDown,     keys::kPgDn,      keys::kIns,
                               keys::kDel,       keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlEnd,
                               keys::kCtrlPgDn,  keys::kCtrlHome, keys::kCtrlPgUp};
  for (uint16_t f = keys::kF1; f <= keys::kF10; f = static_cast<uint16_t>(f + 0x100)) {
    all.push_back(f);
  }
  for (uint16_t c = ' '; c <= '~'; ++c) all.push_back(c);
  return all;
}

std::string keyName(uint16_t code) {
  if (code > ' ' && code <= '~') return std::string("'") + static_cast<char>(code) + "'";
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text;
}

class Help : public BrowserTest, public ::testing::WithParamInterface<HelpCase> {
 protected:
  struct Seen {
    std::vector<platform::Cell> before;  // the screen before the key was read
    std::vector<platform::Cell> after;   // and once it was dealt with
    size_t left = 0;                     // scripted keys the screens never read
  };

  void push(uint16_t code) {
    if (code < 256) {
      terminal_->pushText(std::string(1, static_cast<char>(code)));
    } else {
      terminal_->pushKey(code);
    }
  }

  // The screen of the case, then the key (none when 0), then Esc until every screen is left.
  Seen run(const HelpCase& c, uint16_t key) {
    open(databaseDir_);
    constexpr size_t kEscapes = 4;
    for (uint16_t k : c.opening) push(k);
    if (key != 0) push(key);
    for (size_t i = 0; i < kEscapes; ++i) push(keys::kEsc);
    if (c.search == nullptr) {
      controller_->promptForAddress();
    } else {
      controller_->searchFor(c.search);
    }
    Seen seen;
    seen.left = terminal_->pendingEvents();
    auto lastWith = [&](size_t pending) {
      std::vector<platform::Cell> cells;
      for (const RecordingTerminal::Shot& shot : terminal_->shots) {
        if (shot.pending >= pending) cells = shot.cells;
      }
      return cells;
    };
    seen.before = lastWith(kEscapes + (key != 0 ? 1 : 0));
    seen.after = lastWith(kEscapes);
    return seen;
  }
};

TEST_P(Help, NamesEveryKeyTheScreenAnswers) {
  const HelpCase& c = GetParam();
  const browser::HelpPage& page = browser::helpPage(c.topic);
  auto named = [&](uint16_t code) {
    return std::any_of(page.keys.begin(), page.keys.end(), [&](const browser::HelpKey& k) {
      return std::find(k.codes.begin(), k.codes.end(), code) != k.codes.end();
    });
  };
  const Seen quiet = run(c, 0);
  ASSERT_FALSE(quiet.after.empty());
  std::string unnamed;
  int answered = 0;
  for (const uint16_t code : everyKey()) {
    const Seen seen = run(c, code);
    const bool answers = seen.before != seen.after || seen.left != quiet.left;
    if (!answers) continue;
    ++answered;
    if (!named(code)) unnamed += " " + keyName(code);
  }
  EXPECT_EQ(unnamed, "") << "keys " << c.name << " answers that its help does not name";
  // F1 itself, Esc and more: a screen that seems to answer nothing was never reached.
  EXPECT_GE(answered, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, Help, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HelpCase>& c) {
                           return std::string(c.param.name);
                         });

TEST_F(BrowserTest, F1ShowsTheScreensHelpAndEscGoesBackToIt) {
  keys({keys::kF1, keys::kEsc, keys::kEsc});
  controller_->searchFor("2:280/?");
  const int help = terminal_->find("move the bar a line");
  ASSERT_GE(help, 0);
  EXPECT_NE(terminal_->shots[static_cast<size_t>(help)].text.find("the points of the node"),
            std::string::npos);
  // Back in the list, the help gone.
  const int back = terminal_->find(" Nodes in net 2:280 ", help + 1);
  ASSERT_GT(back, help);
  EXPECT_EQ(terminal_->shots[static_cast<size_t>(back)].text.find("this help"), std::string::npos);
}

}  // namespace
}  // namespace browser_test
