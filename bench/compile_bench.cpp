// Compiling the 1996 world nodelist (about 33,700 entries) from the text to the finished
// database folder, files written and renamed into place.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "compiler.h"

namespace {

const char* const kWorldNodelist = "/work/shared/data/nodelist-1996-362.txt";

void compileWorldNodelist(benchmark::State& state, std::vector<std::string> extra) {
  namespace fs = std::filesystem;
  if (!fs::exists(kWorldNodelist)) {
    state.SkipWithError("the 1996 nodelist is not here");
    return;
  }
  fs::path out = fs::temp_directory_path() / "tessary-compile-bench";
  std::vector<std::string> args{"tessary-compile", kWorldNodelist, "-o", out.string(),
                                "--quiet",         "--country",    "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  for (auto _ : state) {
    std::ostringstream o, e;
    int code = runCompiler(args, o, e);
    if (code != 0) {
      state.SkipWithError(e.str().c_str());
      break;
    }
  }
  state.counters["entries/s"] = benchmark::Counter(
      33699.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::error_code ec;
  fs::remove_all(out, ec);
}

void BM_CompileWorldNodelist(benchmark::State& state) { compileWorldNodelist(state, {}); }
void BM_CompileWorldNodelistSmallPages(benchmark::State& state) {
  compileWorldNodelist(state, {"--page-entries", "8"});
}

}  // namespace

BENCHMARK(BM_CompileWorldNodelist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldNodelistSmallPages)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
