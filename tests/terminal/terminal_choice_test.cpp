// Which terminfo entry drives a real terminal, decided on a made-up terminfo database.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/terminal/open_terminal.h"

namespace platform {
namespace {

using Entries = std::map<std::string, TerminfoEntry>;

struct Case {
  const char* what;
  const char* term;
  Entries known;       // every other name is missing
  const char* chosen;  // "" when the run must not start
  std::vector<std::string> inProblem;
  std::vector<std::string> inNotice;
};

TEST(TerminalChoice, TermsOwnEntryThenTheFallbacksInOrderElseWhatToSet) {
  constexpr auto ok = TerminfoEntry::Usable;
  constexpr auto bad = TerminfoEntry::Unusable;
  const Entries all = {{"xterm-256color", ok}, {"xterm", ok}, {"vt100", ok}, {"dumb", bad}};
  const std::vector<Case> cases = {
      {"own entry",
       "tmux-256color",
       {{"tmux-256color", ok}, {"xterm", ok}},
       "tmux-256color",
       {},
       {}},
      {"missing entry",
       "xterm-kitty",
       all,
       "xterm-256color",
       {},
       {"TERM=xterm-kitty", "xterm-256color", "Install"}},
      {"second fallback",
       "foot",
       {{"xterm", ok}, {"vt100", ok}},
       "xterm",
       {},
       {"TERM=foot", "as xterm"}},
      {"last fallback",
       "alacritty",
       {{"xterm-256color", bad}, {"vt100", ok}},
       "vt100",
       {},
       {"vt100"}},
      {"nothing fits",
       "wezterm",
       {{"xterm", bad}},
       "",
       {"cannot be used", "TERM=wezterm", "xterm-256color, xterm or vt100", "toe -a"},
       {}},
      {"unset", "", all, "", {"cannot be used", "TERM is not set", "Set TERM"}, {}},
      // A terminal that cannot address the cursor must not get another terminal's sequences.
      {"dumb", "dumb", all, "", {"cannot be used", "TERM=dumb", "Set TERM"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> asked;
    const TerminalEntryChoice choice = chooseTerminalEntry(c.term, [&](const char* name) {
      asked.emplace_back(name);
      const auto it = c.known.find(name);
      return it == c.known.end() ? TerminfoEntry::Missing : it->second;
    });
    EXPECT_EQ(choice.name, c.chosen);
    EXPECT_EQ(choice.problem.empty(), *c.chosen != '\0') << choice.problem;
    for (const std::string& part : c.inProblem) {
      EXPECT_NE(choice.problem.find(part), std::string::npos) << part << " in " << choice.problem;
    }
    EXPECT_EQ(choice.notice.empty(), c.inNotice.empty()) << choice.notice;
    for (const std::string& part : c.inNotice) {
      EXPECT_NE(choice.notice.find(part), std::string::npos) << part << " in " << choice.notice;
    }
    // Messages are whole lines.
    if (!choice.problem.empty()) {
      EXPECT_EQ(choice.problem.back(), '\n');
    }
    if (!choice.notice.empty()) {
      EXPECT_EQ(choice.notice.back(), '\n');
    }
    // Nothing is looked up after the entry that is taken.
    if (*c.chosen != '\0') {
      EXPECT_EQ(asked.back(), c.chosen);
    }
  }
}

TEST(TerminalChoice, TheRealDatabaseTellsMissingFromUnusable) {
  std::string why;
  EXPECT_EQ(terminfoEntry("xterm", -1, &why), TerminfoEntry::Usable) << why;
  EXPECT_EQ(terminfoEntry("no-such-terminal-here", -1, &why), TerminfoEntry::Missing);
  EXPECT_NE(why.find("no-such-terminal-here"), std::string::npos);
  EXPECT_EQ(terminfoEntry("dumb", -1, &why), TerminfoEntry::Unusable);
  EXPECT_EQ(terminfoEntry("", -1, &why), TerminfoEntry::Missing);
}

}  // namespace
}  // namespace platform
