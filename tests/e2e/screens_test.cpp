// Every screen at 80 x 25, cell for cell (characters, colours, attributes) against the
// screens of the program as it was before the layout followed the terminal's size: at 80
// columns nothing may move. TESSARY_RECORD_SCREENS=1 writes the references instead of
// comparing (run it once with the binary whose screens are the reference).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

class Screens : public EndToEnd, public ::testing::WithParamInterface<ScreenCase> {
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
};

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

}  // namespace
