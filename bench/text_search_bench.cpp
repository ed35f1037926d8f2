// "=text" on the 1996 world nodelist (about 33,700 entries): the walk of the address index
// and one front-to-back read of each record file, without the screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler.h"
#include "nodelist/front_door_node.h"

namespace {

namespace fs = std::filesystem;

// Compiles the nodelist into a temporary database once and times findText on it with three
// different texts. The World is built on the first call to world(), before the timed loop, and its
// error must be tested first because the database pointer may be null.
const char* const kWorldNodelist = "/work/shared/data/nodelist-1996-362.txt";

struct World {
  fs::path folder;
  std::unique_ptr<FrontDoorNode> database;
  std::string error;

  World() {
    if (!fs::exists(kWorldNodelist)) {
      error = "the 1996 nodelist is not here";
      return;
    }
    folder = fs::temp_directory_path() / "tts-bench";
    std::ostringstream out, err;
    if (runCompiler({"tessary-compile", "-o", folder.string(), "--quiet", kWorldNodelist}, out,
                    err) != 0) {
      error = err.str();
      return;
    }
    database = std::make_unique<FrontDoorNode>((folder.string() + "/").c_str(), "", 0, 0);
    // A database that does not open still leaves the pointer set, so error alone tells whether it
    // can be used.
    if (database->isClosed()) error = "the compiled database does not open";
  }
  ~World() {
    database.reset();
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

World& world() {
  static World w;
  return w;
}

void findText(benchmark::State& state, const char* text) {
  if (!world().error.empty()) {
    state.SkipWithError(world().error.c_str());
    return;
  }
  std::vector<FrontDoorNode::TextMatch> matches;
  for (auto _ : state) {
    world().database->findText(text, matches);
    benchmark::DoNotOptimize(matches.data());
  }
  // Taken from what the last search left in the vector, not summed over the iterations.
  state.counters["found"] = static_cast<double>(matches.size());
}

// The second argument only names the benchmark; the third is the text searched for.
BENCHMARK_CAPTURE(findText, moscow, "moscow")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findText, v32b, "v32b")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findText, nothing, "xq-none")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
