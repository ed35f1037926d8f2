// Every screen at 80 x 25, cell for cell (characters, colours, attributes) against the
// screens of the program as it was before the layout followed the terminal's size: at 80
// columns nothing may move. TESSARY_RECORD_SCREENS=1 writes the references instead of
// comparing (run it once with the binary whose screens are the reference).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_files::readFile;
using test_files::writeFile;
using test_shell::run;

const fs::path kReferences = fs::path(TESSARY_SOURCE_DIR) / "tests/e2e/screens";

struct ScreenCase {
  const char* name;
  const char* typed;  // at the prompt, then Enter (nullptr: nothing typed)
  const char* keys;   // tmux key names sent once the first screen is up ("" none)
  const char* shows;  // text on the screen to capture
};

const ScreenCase kScreens[] = {
    {"prompt", nullptr, "", "Address :"},
    {"zones", "?:", "", " Zones "},
    {"nets", "2:?", "Down", " Nets in zone 2 "},
    {"nodes", "2:280/?", "Down Down", " Nodes in net 2:280 "},
    {"points", "2:280/100.?", "", " Points in node 2:280/100 "},
    {"users", "smith", "Down", " Userlist Browser "},
    {"text", "=berlin", "", " Entries with \"berlin\" "},
    {"jump", "2:281/?", "3", " Go to 3 "},
    {"details", "2:280/?", "Down Down Down Tab", "SysOp:"},
    {"flags", "=example", "Tab f", " Flags of 2:281/3 "},
    {"technical", "2:280/?", "Tab ?", "Technical Info"},
    {"nothing", "2:280/5.?", "", "No Points Found"},
    {"not-listed", "2:280/9", "", "2:280/9 is not listed"},
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class Settled : public EndToEnd {
 protected:
  // The screen once two captures a moment apart agree: a screen still arriving is not one.
  std::string settledCells() const {
    std::string last = cells();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(100ms);
      std::string now = cells();
      if (now == last) return now;
      last = std::move(now);
    }
    return last;
  }
  // The screen once it shows what is expected, or as it has settled after a few seconds:
  // a busy machine may take its time over a resize.
  std::string cellsOnceThey(const std::string& expected) const {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      if (cells() == expected) return expected;
      std::this_thread::sleep_for(50ms);
    }
    return settledCells();
  }
};

class Screens : public Settled, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Screens, At80x25AreCellForCellAsBefore) {
  const ScreenCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start());
  if (c.typed != nullptr) {
    sendLiteral(c.typed);
    send("Enter");
  }
  if (*c.keys != '\0') {
    std::this_thread::sleep_for(300ms);
    send(c.keys);
  }
  ASSERT_TRUE(waitFor(c.shows)) << screen();
  const std::string shown = settledCells();
  const fs::path reference = kReferences / (std::string(c.name) + ".txt");
  if (const char* record = std::getenv("TESSARY_RECORD_SCREENS"); record && *record == '1') {
    fs::create_directories(kReferences);
    writeFile(reference, shown);
    return;
  }
  ASSERT_TRUE(fs::exists(reference)) << reference;
  EXPECT_EQ(shown, readFile(reference)) << screen();
}

INSTANTIATE_TEST_SUITE_P(All, Screens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& c) {
                           std::string name;
                           for (const char* p = c.param.name; *p != '\0'; ++p) {
                             if (*p != '-') name += *p;
                           }
                           return name;
                         });

// A node whose sysop and location are longer than their columns at 80 columns.
const std::string kLongLine =
    ",4,Long_Named_System_Of_Altona,Hamburg_Altona_North_Of_The_Elbe,"
    "Maximilian_Alexander_Longname_Sysop,49-40-4444,9600,CM,XA,V32B,V42B,V34,H16,ZYX,"
    "IBN:binkp.a-rather-long-host-name.example.net,INA:another.example.net,U,ENC\r\n";

struct Size {
  int columns;
  int rows;
};

void PrintTo(const Size& s, std::ostream* out) { *out << s.columns << "x" << s.rows; }

class Sized : public EndToEnd, public ::testing::WithParamInterface<Size> {
 protected:
  // 1-based row of the pane, as text.
  std::string row(int r) const {
    const std::string s = screen();
    size_t begin = 0;
    for (int i = 1; i < r && begin != std::string::npos; ++i) {
      begin = s.find('\n', begin);
      if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) return {};
    return s.substr(begin, s.find('\n', begin) - begin);
  }
  // The 1-based column where text starts in row r (counting characters, not bytes), 0 when
  // it is not there.
  int columnOf(int r, const std::string& text) const {
    const std::string line = row(r);
    const size_t at = line.find(text);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (size_t i = 0; i < at; ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    }
    return col;
  }
};

TEST_P(Sized, ListsAndDetailsUseTheWidthAndEveryRow) {
  const Size size = GetParam();
  ASSERT_NO_FATAL_FAILURE(compileList(std::string(kNodelist) + kLongLine));
  setSize(size.columns, size.rows);
  ASSERT_NO_FATAL_FAILURE(start());
  sendLiteral("2:281/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:281 ")) << screen();
  // The frame from column 1 to W-2, the bottom frame on row H-2 (every row is used).
  EXPECT_EQ(columnOf(2, "\u2510"), size.columns - 2) << screen();
  EXPECT_NE(row(size.rows - 2).find("Esc to Exit"), std::string::npos) << screen();
  // At 80 columns the sysop is cut; here it is whole.
  EXPECT_NE(screen().find("Maximilian Alexander Longname Sysop"), std::string::npos) << screen();
  // The legend keeps its distance to the right edge.
  EXPECT_EQ(columnOf(size.rows - 3, "-Points"), 62 + size.columns - 80) << screen();

  send("Down Down Down Down Tab");
  ASSERT_TRUE(waitFor("SysOp: Maximilian Alexander Longname Sysop")) << screen();
  // The window runs to W-4; the whole location and more of the flags fit.
  EXPECT_NE(screen().find("Hamburg Altona North Of The Elbe"), std::string::npos) << screen();
  EXPECT_NE(screen().find("IBN:binkp.a-rather-long-host-name.example.net"), std::string::npos)
      << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("SysOp:")) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone(" Nodes in net 2:281 ")) << screen();
  sendLiteral("2:280/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:280 ")) << screen();
  // The status keeps its place at the right edge: "(Hub)" ends in column W-4.
  EXPECT_EQ(columnOf(4, "(Hub)") + 4, size.columns - 4) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Address :")) << screen();
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
}

INSTANTIATE_TEST_SUITE_P(Wide, Sized, ::testing::Values(Size{132, 40}, Size{200, 60}),
                         [](const ::testing::TestParamInfo<Size>& s) {
                           return std::to_string(s.param.columns) + "x" +
                                  std::to_string(s.param.rows);
                         });

// Texts longer than the record holds (system name 30, location 40, sysop 36): at 132 x 40
// the list and the details show them whole from the list's line.
TEST_F(EndToEnd, TextsLongerThanTheRecordShowWholeOnAWideTerminal) {
  ASSERT_NO_FATAL_FAILURE(compileList(
      std::string(kNodelist) +
      ",4,Long_Named_Systems_Of_Altona_By_The_Elbe,Hamburg_Altona_North_Of_The_Elbe_By_The_Harbour,"
      "Maximilian_Alexander_Longname_The_Third_Of_Altona,49-40-4444,9600,CM\r\n"));
  setSize(132, 40);
  ASSERT_NO_FATAL_FAILURE(start());
  sendLiteral("2:281/?");
  send("Enter");
  ASSERT_TRUE(waitFor(" Nodes in net 2:281 ")) << screen();
  EXPECT_NE(screen().find("Maximilian Alexander Longname The Third Of Altona"), std::string::npos)
      << screen();
  EXPECT_NE(screen().find("Long Named Systems Of Altona By The Elbe"), std::string::npos)
      << screen();
  send("Down Down Down Down Tab");
  ASSERT_TRUE(waitFor("SysOp: Maximilian Alexander Longname The Third Of Altona")) << screen();
  EXPECT_NE(screen().find("Hamburg Altona North Of The Elbe By The Harbour"), std::string::npos)
      << screen();
  EXPECT_NE(screen().find("Site: Long Named Systems Of Altona By The Elbe"), std::string::npos)
      << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("SysOp:")) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Address :")) << screen();
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
}

// A screen resized to another size shows what a start at that size with the same keys shows,
// cell for cell: nothing of the old layout is left, the bar and the typed text stay.
struct ResizeCase {
  const char* name;
  const char* typed;    // at the prompt, then Enter (nullptr: nothing)
  const char* keys;     // tmux key names before the resize
  const char* shows;    // on the screen once it is up
  const char* literal;  // typed at the prompt without Enter, before the resize
};

void PrintTo(const ResizeCase& c, std::ostream* out) { *out << c.name; }

const ResizeCase kResizes[] = {
    {"List", "2:280/?", "Down Down", " Nodes in net 2:280 ", nullptr},
    {"Details", "2:280/?", "Down Down Down Tab", "SysOp: John Smith", nullptr},
    {"Flags", "=example", "Tab f", " Flags of 2:281/3 ", nullptr},
    {"Prompt", nullptr, "", "Address :", "2:28"},
};

class Resized : public Settled, public ::testing::WithParamInterface<ResizeCase> {
 protected:
  // Starts at the given size and brings up the case's screen.
  void bringUp(const ResizeCase& c, int columns, int rows) {
    setSize(columns, rows);
    ASSERT_NO_FATAL_FAILURE(start());
    if (c.typed != nullptr) {
      sendLiteral(c.typed);
      send("Enter");
    }
    if (*c.keys != '\0') {
      std::this_thread::sleep_for(300ms);
      send(c.keys);
    }
    if (c.literal != nullptr) sendLiteral(c.literal);
    ASSERT_TRUE(waitFor(c.shows)) << screen();
  }
  std::string cursor() const {
    return run(tmux() + " display-message -p -t s '#{cursor_x},#{cursor_y}'");
  }
};

TEST_P(Resized, ShowsWhatAStartAtTheNewSizeShows) {
  const ResizeCase& c = GetParam();
  struct Step {
    int columns, rows;
  };
  // Each size in turn on one running program, each against a fresh start at that size.
  const Step steps[] = {{132, 40}, {200, 60}, {100, 30}, {80, 25}};
  std::vector<std::string> fresh;
  std::vector<std::string> freshCursor;
  for (const Step& s : steps) {
    ASSERT_NO_FATAL_FAILURE(bringUp(c, s.columns, s.rows));
    fresh.push_back(settledCells());
    freshCursor.push_back(cursor());
    run(tmux() + " kill-server 2>/dev/null");
  }
  ASSERT_NO_FATAL_FAILURE(bringUp(c, 80, 25));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(std::to_string(steps[i].columns) + "x" + std::to_string(steps[i].rows));
    resize(steps[i].columns, steps[i].rows);
    EXPECT_EQ(cellsOnceThey(fresh[i]), fresh[i]) << screen();
    if (c.literal != nullptr) {
      EXPECT_EQ(cursor(), freshCursor[i]);
    }
  }
  // Too small: one line says so; large enough again: the screen comes back as it was.
  resize(70, 20);
  EXPECT_TRUE(waitFor("Tessary needs at least 80x25 (now 70x20)")) << screen();
  resize(80, 25);
  EXPECT_EQ(cellsOnceThey(fresh.back()), fresh.back()) << screen();
  // And the screen still works: the typed text goes on, the bar is where it was.
  if (c.literal != nullptr) {
    sendLiteral("0/5");
    send("Enter");
    EXPECT_EQ(exitCode(), 0);
  } else {
    send("Escape");
    EXPECT_TRUE(waitGone(c.shows)) << screen();
  }
}

INSTANTIATE_TEST_SUITE_P(During, Resized, ::testing::ValuesIn(kResizes),
                         [](const ::testing::TestParamInfo<ResizeCase>& c) {
                           return std::string(c.param.name);
                         });

TEST_F(Settled, StartedBelow80x25ItWaitsWithTheNoticeAndThenShowsThePrompt) {
  setSize(70, 20);
  ASSERT_NO_FATAL_FAILURE(start("/DROP:drop.txt", "", false));
  ASSERT_TRUE(waitFor("Tessary needs at least 80x25 (now 70x20)")) << screen();
  send("Escape");  // nobody sees what it would do: it waits
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readFile(dir_ / "exit.txt"), "");
  resize(80, 25);
  ASSERT_TRUE(waitFor("Address :")) << screen();
  EXPECT_EQ(settledCells(), readFile(kReferences / "prompt.txt"));
  send("Escape");
  EXPECT_EQ(exitCode(), 1);
}

}  // namespace
