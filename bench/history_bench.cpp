// "!" on the 1996 world nodelist rebuilt from a list of the week before: from the search to
// the drawn list of changes and back (Esc), HISTORY read, every change looked at. Last week's
// list is the world list with the kind and amount of change a weekly NODEDIFF brings: nodes
// added and removed, sysops, flags and statuses changed (some 700 changes of 33,700 entries).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/fd_tessary.h"
#include "compiler.h"
#include "nodediff.h"
#include "nodelist/front_door_node.h"
#include "nodelist/history_file.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/key_codes.h"
#include "window/desktop.h"

namespace {

namespace fs = std::filesystem;

const char* const kWorldNodelist = "/work/shared/data/nodelist-1996-362.txt";

std::string lastWeekOf(const std::string& list) {
  std::string out;
  std::size_t at = 0;
  int nodes = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    end = end == std::string::npos ? list.size() : end + 1;
    std::string line = list.substr(at, end - at);
    at = end;
    if (line.empty() || line[0] != ',') {
      out += line;
      continue;
    }
    ++nodes;
    if (nodes % 150 == 0) continue;  // added this week
    if (nodes % 200 == 0) line.insert(0, "Down");
    if (nodes % 120 == 0) line.insert(line.find_last_not_of("\r\n") + 1, ",XX");
    if (nodes % 100 == 0) {
      // The sysop is the fifth field.
      std::size_t comma = 0;
      for (int i = 0; i < 4; ++i) comma = line.find(',', comma + 1);
      line.insert(comma + 1, "Old_");
    }
    out += line;
    // Gone this week: a node of the same net that only last week had.
    if (nodes % 300 == 0) {
      out += ',';
      out += std::to_string(60000 + nodes % 5000);
      out += ",Gone,X,Y,1,9600,\r\n";
    }
  }
  // A first line of its own, with the CRC of the rest.
  const std::size_t body = out.find('\n') + 1;
  std::string first = ";A FidoNet Nodelist for Friday, December 20, 1996 -- Day number 355 : ";
  first += std::to_string(compile::nodelistCrc(std::string_view(out).substr(body)));
  first += "\r\n";
  return first + out.substr(body);
}

struct World {
  fs::path folder;
  std::string error;
  std::size_t changes = 0;

  World() {
    std::ifstream in(kWorldNodelist, std::ios::binary);
    if (!in) {
      error = "the 1996 nodelist is not here";
      return;
    }
    std::ostringstream s;
    s << in.rdbuf();
    folder = fs::temp_directory_path() / "tessary-history-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "NODELIST.355", std::ios::binary) << lastWeekOf(s.str());
    for (const char* list : {"NODELIST.355", kWorldNodelist}) {
      const fs::path path = list == kWorldNodelist ? fs::path(list) : folder / list;
      std::ostringstream out, err;
      if (runCompiler({"tessary-compile", "--quiet", "--no-wait", "-o", (folder / "db").string(),
                       path.string()},
                      out, err) != 0) {
        error = err.str();
        return;
      }
    }
    changes = nodelist::readHistory((folder / "db").string() + "/").changes.size();
  }
  ~World() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

void BM_ChangesOfTheWeekToTheDrawnList(benchmark::State& state) {
  static World world;
  if (!world.error.empty()) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  FrontDoorNode database;
  const std::string db = (world.folder / "db").string() + "/";
  database.setNodelistPath(db.c_str());
  database.setSemaphorePath(db.c_str());
  database.setTaskNumber(0);
  if (database.open() == 0) {
    state.SkipWithError("database not opened");
    return;
  }
  auto terminal = std::make_unique<platform::HeadlessTerminal>(80, 25);
  platform::HeadlessTerminal* shown = terminal.get();
  g_desktop desktop(1, 0, 32, std::move(terminal));
  static constexpr uint16_t kColours[FDTessary::kColourCount] = {0x70, 0x1E, 0x20, 0x2F, 0x30, 0x40,
                                                                 0x50, 0x17, 0x1F, 0x4F, 0x1A};
  FDTessary controller(&database, &desktop, kColours, 2, 280, 1, 60);
  desktop.setIdleHandler(nullptr);
  bool drawn = true;
  for (auto _ : state) {
    shown->pushKeys({platform::keys::kEsc});
    controller.searchFor("!");
    drawn = drawn && shown->screenUtf8().find("Changes in FidoNet day 362") != std::string::npos;
  }
  if (!drawn) state.SkipWithError("the list of changes was not on the screen");
  state.counters["changes"] = static_cast<double>(world.changes);
}

BENCHMARK(BM_ChangesOfTheWeekToTheDrawnList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
