// Which terminfo entry drives a real terminal, decided on a made-up terminfo database.
#include <gtest/gtest.h>

#include <cstdlib>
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
  constexpr auto ok = TerminfoEntry::kUsable;
  constexpr auto bad = TerminfoEntry::kUnusable;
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
      return it == c.known.end() ? TerminfoEntry::kMissing : it->second;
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

TEST(TerminalChoice, TheHintNamesThePackageThatHasTheEntryOrHowToFindOne) {
  struct HintCase {
    const char* term;
    std::vector<std::string> parts;
  };
  const HintCase cases[] = {
      // Debian has kitty's own entry in kitty-terminfo, not in ncurses-term.
      {"xterm-kitty", {"kitty-terminfo (apt-get install kitty-terminfo)"}},
      {"foot", {"foot-terminfo"}},
      {"alacritty", {"ncurses-term"}},
      {"wezterm",
       {"apt-file search /usr/share/terminfo/w/wezterm", "infocmp -x wezterm | tic -x -"}},
  };
  for (const HintCase& c : cases) {
    const TerminalEntryChoice choice = chooseTerminalEntry(c.term, [](const char* name) {
      return std::string(name) == "xterm-256color" ? TerminfoEntry::kUsable
                                                   : TerminfoEntry::kMissing;
    });
    for (const std::string& part : c.parts) {
      EXPECT_NE(choice.notice.find(part), std::string::npos) << c.term << ": " << choice.notice;
    }
  }
  EXPECT_EQ(terminfoInstallHint("xterm-kitty").find("ncurses-term"), std::string::npos);
  EXPECT_EQ(terminfoInstallHint("wezterm").find("apt-get install"), std::string::npos);
}

// TERM comes from anyone: its bytes never reach the terminal raw in a message.
TEST(TerminalChoice, ControlBytesOfTermAreNotPrinted) {
  const std::string term = "evil\x1b]0;owned\x07\x1b[2J";
  for (TerminfoEntry entry : {TerminfoEntry::kUnusable, TerminfoEntry::kMissing}) {
    for (bool fallback : {true, false}) {
      const TerminalEntryChoice choice = chooseTerminalEntry(term, [&](const char* name) {
        if (std::string(name) == term) return entry;
        return fallback && std::string(name) == "vt100" ? TerminfoEntry::kUsable
                                                        : TerminfoEntry::kMissing;
      });
      for (const std::string& text : {choice.notice, choice.problem}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
      }
      EXPECT_NE((choice.notice + choice.problem).find("TERM=evil?]0;owned??[2J"), std::string::npos)
          << choice.notice << choice.problem;
    }
  }
}

// What the table claims for the packages this system has, their file lists confirm.
TEST(TerminalChoice, EveryPackageNamedHoldsItsEntry) {
  if (std::system("command -v dpkg-query >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg";
  int checked = 0;
  for (const TerminfoPackage& known : knownTerminfoPackages()) {
    const std::string package = known.package;
    const std::string installed =
        "dpkg-query -W -f='${Status}' " + package + " 2>/dev/null | grep -q 'install ok installed'";
    if (std::system(installed.c_str()) != 0) continue;
    const std::string entry = known.entry;
    const std::string sub = entry.substr(0, 1) + "/" + entry;
    const std::string owner = "dpkg-query -S /lib/terminfo/" + sub + " /usr/share/terminfo/" + sub +
                              " 2>/dev/null | grep -q '^" + package + ":'";
    EXPECT_EQ(std::system(owner.c_str()), 0) << entry << " is not in " << package;
    ++checked;
  }
  // ncurses-base and ncurses-term are always installed for the tests (scripts/deps.sh).
  EXPECT_GT(checked, 0);
}

TEST(TerminalChoice, TheRealDatabaseTellsMissingFromUnusable) {
  std::string why;
  EXPECT_EQ(terminfoEntry("xterm", -1, &why), TerminfoEntry::kUsable) << why;
  EXPECT_EQ(terminfoEntry("no-such-terminal-here", -1, &why), TerminfoEntry::kMissing);
  EXPECT_NE(why.find("no-such-terminal-here"), std::string::npos);
  EXPECT_EQ(terminfoEntry("dumb", -1, &why), TerminfoEntry::kUnusable);
  EXPECT_EQ(terminfoEntry("", -1, &why), TerminfoEntry::kMissing);
}

}  // namespace
}  // namespace platform
