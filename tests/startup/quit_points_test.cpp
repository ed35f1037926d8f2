// A batch lookup stopped with SIGTERM at any system call of its run still removes its busy
// file: other browsers and the mailer count busy files to know who holds the nodelist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/compile_run.h"
#include "../support/file_text.h"
#include "../support/shell_command.h"

namespace fs = std::filesystem;

namespace {

using test_shell::shellQuote;

struct Point {
  std::string call;
  int nth = 0;  // of that call, counting from 1
};

// The system calls of a run from the moment its busy file is made, in order.
std::vector<Point> pointsAfterTheBusyFile(const std::string& trace) {
  std::vector<Point> points;
  std::map<std::string, int> seen;
  bool busy = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    if (open == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) {
      continue;
    }
    const std::string call = line.substr(0, open);
    if (call.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
      continue;
    }
    const int nth = ++seen[call];
    if (!busy && line.find("FDNODE0.BSY") != std::string::npos &&
        line.find("O_CREAT") != std::string::npos) {
      busy = true;
    }
    if (busy) points.push_back({call, nth});
  }
  return points;
}

std::vector<fs::path> busyFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("FDNODE", 0) == 0 && e.path().extension() == ".BSY") {
      found.push_back(e.path());
    }
  }
  return found;
}

TEST(QuitPoints, ASigtermAtAnySystemCallAfterTheBusyFileIsMadeRemovesIt) {
  if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  // SETUP.FD holds paths of at most 62 characters: a folder of a usual length.
  const fs::path folder = fs::temp_directory_path() / ("tsy-q" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "NODELIST.123", std::ios::binary)
      << "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n,1,O,P,One,1,9600,\r\n";
  ASSERT_TRUE(test_compile::compileExpectingSuccess({(folder / "NODELIST.123").string(), "-o",
                                                     (folder / "db").string(), "--setup", "--home",
                                                     "2:280/1", "--quiet"}));
  const std::string lookup = "cd " + shellQuote(folder.string()) +
                             // The leak checker cannot run under a tracer.
                             " && env -u FDOPT -u TASK ASAN_OPTIONS=detect_leaks=0 FD=" +
                             shellQuote((folder / "db").string()) + " ";
  const std::string program =
      shellQuote(TESSARY_BINARY_DIR "/tessary") + " /CRITERION:2:280/1 </dev/null >/dev/null 2>&1";
  const std::string traceFile = (folder / "trace").string();
  ASSERT_EQ(
      std::system((lookup + "strace -qq -o " + shellQuote(traceFile) + " " + program).c_str()), 0);
  const std::vector<Point> points = pointsAfterTheBusyFile(test_files::readFile(traceFile));
  ASSERT_GT(points.size(), 5u) << "the trace shows no busy file being made";
  ASSERT_TRUE(busyFiles(folder / "db").empty());
  int left = 0;
  for (const Point& p : points) {
    std::system((lookup + "strace -qq -o /dev/null -e trace=" + p.call + " -e inject=" + p.call +
                 ":signal=TERM:when=" + std::to_string(p.nth) + " " + program)
                    .c_str());
    for (const fs::path& busy : busyFiles(folder / "db")) {
      ADD_FAILURE() << "SIGTERM at " << p.call << " #" << p.nth << " left " << busy.filename();
      fs::remove(busy);
      ++left;
    }
  }
  EXPECT_EQ(left, 0) << "of " << points.size() << " points";
  fs::remove_all(folder);
}

}  // namespace
