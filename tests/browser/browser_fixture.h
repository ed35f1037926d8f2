#pragma once
// A small compiled nodelist, a database opened on it, a desktop on the headless screen and
// a controller with the home address 2:280/100. The terminal keeps a copy of every screen
// it was shown, so a test can look at screens that are gone when the call returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/compile_run.h"
#include "../support/file_text.h"
#include "browser/fd_tessary.h"
#include "nodelist/front_door_node.h"
#include "platform/clock.h"
#include "platform/terminal/headless_terminal.h"
#include "window/desktop.h"

namespace browser_test {

namespace fs = std::filesystem;

// Zone 1 and 2, a region, hubs, Pvt/Hold/Down, points, nets 40000 and 65535, sysops for
// name searches.
inline constexpr const char* kNodelist =
    ";S Test list\r\n"
    "Zone,1,Zone_One_HQ,Somewhere,Zoe_Coordinator,1-555-0000,9600,CM\r\n"
    "Host,234,Net_234,Town,Harry_Host,1-234-0000,9600,CM\r\n"
    ",5,Five_BBS,Town,Fred_Smith,1-234-5555,9600,CM\r\n"
    "Host,280,Other_280,Elsewhere,Olga_Other,1-280-0000,9600,CM\r\n"
    ",1,One_In_Zone_One,Elsewhere,Otto_One,1-280-1111,9600,CM\r\n"
    "Zone,2,Zone_Two_HQ,Europe,Zed_Zoner,49-1-0000,9600,CM\r\n"
    "Region,24,Region_24,Germany,Rita_Region,49-24-0000,9600,CM\r\n"
    "Host,280,Net_280,Berlin,Hans_Host,49-30-0000,33600,CM,XA\r\n"
    "Hub,1,Hub_One,Berlin,Hubert_Hub,49-30-1111,9600,CM\r\n"
    ",5,Node_Five,Berlin,Nina_Five,49-30-5555,9600,CM\r\n"
    ",7,Node_Seven,Berlin,Sven_Seven,49-30-7777,9600,CM\r\n"
    ",100,Home_BBS,Berlin,John_Smith,49-30-1000,33600,CM,XA,V32B\r\n"
    "Pvt,101,Private_One,Berlin,Paula_Private,-Unpublished-,9600,\r\n"
    "Hold,102,Held_One,Berlin,Holger_Hold,49-30-1020,9600,CM\r\n"
    "Down,103,Down_One,Berlin,Doris_Down,49-30-1030,9600,CM\r\n"
    ",104,Long_Flags,Berlin,Jan_van_Dijk,49-30-1040,9600,"
    "CM,XA,V32B,V42B,V34,IBN:binkp.some-long-host-name.example.org,INA:another.example.net,"
    "U,ENC,NC\r\n"
    "Host,281,Net_281,Potsdam,Nora_Net,49-331-0000,9600,CM\r\n"
    ",1,Many_Flags,Potsdam,Max_Many,000-10-0-0-5,9600,CM,MO,LO,XA,V32B,V42B,V34,H16,ZYX,TAX,"
    "Tbx,#09,!02,PING,ENC,K12,GUUCP,IBN,ITN:2323,IFC,IVM,IFT,IEM:max@example.org,NEWFLAG,U,NEC,"
    "REC\r\n"
    "Host,40000,Big_Number_Net,Far,Bert_Big,49-99-0000,9600,CM\r\n"
    ",1,Big_One,Far,Bea_Big,49-99-1111,9600,CM\r\n"
    "Host,65535,Top_Net,Far,Tom_Top,49-98-0000,9600,CM\r\n"
    ",1,Top_One,Far,Tina_Top,49-98-1111,9600,CM\r\n";

// Points of 2:280/100, of 1:234/5, and one point of 2:280/999, a node not in the list.
inline constexpr const char* kPoints =
    "Boss,2:280/100\r\n"
    ",3,Point_Three,Berlin,Peter_Point,-Unpublished-,9600,\r\n"
    ",7,Point_Seven,Berlin,Petra_Point,-Unpublished-,9600,\r\n"
    "Boss,1:234/5\r\n"
    ",6,Point_Six,Town,Pia_Point,-Unpublished-,9600,\r\n"
    "Boss,2:280/999\r\n"
    ",1,Orphan_Point,Berlin,Otto_Orphan,-Unpublished-,9600,\r\n";

// 2:280/7 kept in the node database instead of its nodelist line.
inline constexpr const char* kNodes =
    "2:280/7|Seven Internal|Berlin|Sven Seven|49-30-7777|9600|CM|3\n";

inline constexpr const char* kPhone = "DIAL  0  00\n  49-30-\nEND\nCOST  3  9\n  49-30-  1\nEND\n";

inline fs::path uniqueDirectory(const std::string& stem) {
  static std::atomic<int> counter{0};
  // CTest runs each test in its own process, several at once.
  fs::path dir = fs::temp_directory_path() /
                 (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using test_files::writeFile;

// Compiles the fixture lists into dir/db; returns the database folder with a trailing "/".
inline std::string compileFixture(const fs::path& dir, const std::string& nodelist = kNodelist,
                                  const std::vector<std::string>& extra = {}) {
  writeFile(dir / "NODELIST.001", nodelist);
  writeFile(dir / "points.txt", kPoints);
  writeFile(dir / "nodes.txt", kNodes);
  writeFile(dir / "phone.ctl", kPhone);
  std::vector<std::string> args{"--quiet",
                                "-o",
                                (dir / "db").string(),
                                "--points",
                                (dir / "points.txt").string(),
                                "--nodes",
                                (dir / "nodes.txt").string(),
                                "--phone",
                                (dir / "phone.ctl").string(),
                                "--country",
                                "49",
                                "--layout",
                                "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back((dir / "NODELIST.001").string());
  test_compile::compileExpectingSuccess(args);
  return (dir / "db").string() + "/";
}

// Keeps every screen that was shown, as the desktop flushes before each key wait.
class RecordingTerminal : public platform::HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  struct Shot {
    std::string text;  // rows joined with '\n'
    std::vector<platform::Cell> cells;
    size_t pending = 0;  // scripted events not yet read when it was shown
    // 1-based screen row as UTF-8.
    std::string row(int r) const {
      size_t begin = 0;
      for (int i = 1; i < r && begin != std::string::npos; ++i) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos) ++begin;
      }
      if (begin == std::string::npos) return {};
      return text.substr(begin, text.find('\n', begin) - begin);
    }
    uint8_t attr(int col, int r) const {
      return cells[static_cast<size_t>(r - 1) * 80 + static_cast<size_t>(col - 1)].attr;
    }
  };

  void present(const std::vector<platform::Cell>& cells, int columns, int rows) override {
    HeadlessTerminal::present(cells, columns, rows);
    if (shots.empty() || shots.back().cells != this->cells()) {
      std::string now = screenUtf8();
      screens.push_back(now);
      shots.push_back({std::move(now), this->cells(), pendingEvents()});
    }
  }
  // Index of the first shot at or after `from` that shows the text; -1 when none does.
  int find(const std::string& text, int from = 0) const {
    for (int i = from; i < static_cast<int>(shots.size()); ++i) {
      if (shots[static_cast<size_t>(i)].text.find(text) != std::string::npos) return i;
    }
    return -1;
  }
  // The first screen that shows the text, or an empty string.
  std::string screenWith(const std::string& text) const {
    for (const std::string& s : screens) {
      if (s.find(text) != std::string::npos) return s;
    }
    return {};
  }
  bool everShowed(const std::string& text) const { return !screenWith(text).empty(); }
  // A quit signal that arrives after the program looked for one this many times (-1: never).
  bool quitSignalled() const override { return quitAfter >= 0 && ++quitLooks > quitAfter; }
  std::vector<std::string> screens;
  std::vector<Shot> shots;
  int quitAfter = -1;
  mutable int quitLooks = 0;
};

// Steady time that jumps on every reading, so each idle chance runs the idle hook.
class JumpingClock : public platform::Clock {
 public:
  int64_t calendarSeconds() override { return 1'800'000'000 + steady_ / 1000; }
  int64_t steadyMilliseconds() override { return steady_ += 100'000; }

 private:
  int64_t steady_ = 0;
};

// Distinct attributes per colour entry, so a test can tell which role drew a cell.
inline constexpr uint16_t kColours[11] = {0x70, 0x1E, 0x20, 0x2F, 0x30, 0x40,
                                          0x50, 0x17, 0x1F, 0x4F, 0x1A};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = uniqueDirectory("tessary-browser");
    open(compileFixture(dir_));
  }

  // Without a mouse unless asked: a list that takes the mouse throws away queued presses
  // and would take scripted input along.
  void open(const std::string& databaseDir, bool mouse = false, bool monochrome = false,
            int columns = 80, int rows = 25) {
    controller_.reset();
    desktop_.reset();
    database_ = std::make_unique<FrontDoorNode>();
    database_->setNodelistPath(databaseDir.c_str());
    database_->setSemaphorePath(databaseDir.c_str());
    database_->setTaskNumber(0);
    ASSERT_NE(database_->open(), 0) << "error " << database_->getError();
    semaphoreDir_ = databaseDir;
    databaseDir_ = databaseDir;
    auto terminal = std::make_unique<RecordingTerminal>(columns, rows);
    terminal_ = terminal.get();
    terminal_->setHasMouse(mouse);
    terminal_->setMonochrome(monochrome);
    desktop_ = std::make_unique<g_desktop>(1, 0, 32, std::move(terminal));
    desktop_->initMouse();
    controller_ =
        std::make_unique<FDTessary>(database_.get(), desktop_.get(), kColours, 2, 280, 100, 1);
  }

  void TearDown() override {
    controller_.reset();
    desktop_.reset();
    database_.reset();
    platform::setClock(nullptr);
    fs::remove_all(dir_);
  }

  // Screen row (1-based) as UTF-8 text.
  std::string row(int r) const { return terminal_->rowUtf8(r - 1); }
  void type(const std::string& text) { terminal_->pushText(text); }
  void keys(std::initializer_list<uint16_t> list) { terminal_->pushKeys(list); }

  fs::path dir_;
  std::string semaphoreDir_;
  std::string databaseDir_;
  std::unique_ptr<FrontDoorNode> database_;
  std::unique_ptr<g_desktop> desktop_;
  std::unique_ptr<FDTessary> controller_;
  RecordingTerminal* terminal_ = nullptr;
};

}  // namespace browser_test
