// A resize of the node list of a net of 5,000 nodes, from the moment the resize is read to
// the moment the redrawn screen has been handed to the terminal: the real list screen on a
// database compiled from a generated list, the terminal switching between 80x25, 132x40 and
// 200x60 at every resize.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/fd_tessary.h"
#include "compiler.h"
#include "nodelist/front_door_node.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/key_codes.h"
#include "window/desktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kNodes = 5000;

// A list of one zone with one net of kNodes nodes, compiled into a folder of its own.
fs::path database(std::string& error) {
  const fs::path dir = fs::temp_directory_path() / "tessary-resize-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream list(dir / "NODELIST.001", std::ios::binary);
  list << ";S Benchmark list\r\nZone,2,Zone_Two,Europe,Zed_Zoner,49-1-0000,9600,CM\r\n"
       << "Host,280,Net_280,Berlin,Hans_Host,49-30-0000,9600,CM\r\n";
  for (int i = 1; i <= kNodes; ++i) {
    list << "," << i << ",System_number_" << i << "_of_a_long_listing,Some_Town_" << i % 97
         << ",Sysop_Number_" << i << "_With_A_Longer_Name,49-30-" << 1000 + i << ",9600,CM,XA\r\n";
  }
  list.close();
  std::ostringstream out, err;
  const int code = runCompiler({"tessary-compile", "--quiet", "--no-wait", "-o",
                                (dir / "db").string(), (dir / "NODELIST.001").string()},
                               out, err);
  if (code != 0) error = err.str();
  return dir / "db";
}

// Every read is a resize to the next size until the benchmark has run enough; then Esc.
// The time from a resize read to the next present is one iteration.
class ResizingTerminal final : public platform::HeadlessTerminal {
 public:
  explicit ResizingTerminal(benchmark::State& state) : HeadlessTerminal(80, 25), state_(state) {}

  bool waitInput(int) override { return true; }
  platform::InputEvent readInput() override {
    platform::InputEvent e;
    // The first read comes once the list is up: from then on every one counts.
    if (!state_.KeepRunning()) {
      e.kind = platform::InputEvent::Kind::kKey;
      e.key = platform::keys::kEsc;
      return e;
    }
    static constexpr int kSizes[][2] = {{132, 40}, {200, 60}, {80, 25}};
    const auto& size = kSizes[next_++ % 3];
    setSize(size[0], size[1]);
    e.kind = platform::InputEvent::Kind::kResize;
    e.col = size[0];
    e.row = size[1];
    timing_ = true;
    readAt_ = Clock::now();
    return e;
  }
  void present(const std::vector<platform::Cell>& cells, int columns, int rows) override {
    HeadlessTerminal::present(cells, columns, rows);
    if (!timing_) return;
    timing_ = false;
    state_.SetIterationTime(std::chrono::duration<double>(Clock::now() - readAt_).count());
  }

 private:
  benchmark::State& state_;
  Clock::time_point readAt_;
  bool timing_ = false;
  unsigned next_ = 0;
};

void BM_ResizeNodeListOf5000(benchmark::State& state) {
  static std::string error;
  static const fs::path db = database(error);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  FrontDoorNode nodelist;
  const std::string folder = db.string() + "/";
  nodelist.setNodelistPath(folder.c_str());
  nodelist.setSemaphorePath(folder.c_str());
  nodelist.setTaskNumber(0);
  if (nodelist.open() == 0) {
    state.SkipWithError("database not opened");
    return;
  }
  auto terminal = std::make_unique<ResizingTerminal>(state);
  ResizingTerminal* shown = terminal.get();
  g_desktop desktop(1, 0, 32, std::move(terminal));
  static constexpr uint16_t kColours[FDTessary::kColourCount] = {0x70, 0x1E, 0x20, 0x2F, 0x30, 0x40,
                                                                 0x50, 0x17, 0x1F, 0x4F, 0x1A};
  FDTessary controller(&nodelist, &desktop, kColours, 2, 280, 1, 60);
  desktop.setIdleHandler(nullptr);
  controller.searchFor("2:280/?");
  // Timed resizes of anything but the list would measure nothing.
  if (shown->screenUtf8().find("Sysop Number 1 With") == std::string::npos &&
      state.iterations() > 0) {
    state.SkipWithError("the list was not on the screen");
  }
}

BENCHMARK(BM_ResizeNodeListOf5000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
