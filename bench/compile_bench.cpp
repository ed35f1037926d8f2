// Compiling the 1996 world nodelist (about 33,700 entries) from the text to the finished
// database folder, files written and renamed into place: from the plain list, from a ZIP of
// it, with a difference file applied to it, and with a second network of 400 entries beside
// it (an othernet in zone 21, with a Region numbered like its zone); and a made-up list of
// many zones whose addresses differ in the zone alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "../tests/support/zip_writer.h"
#include "compiler.h"
#include "nodediff.h"

namespace {

namespace fs = std::filesystem;

const char* const kWorldNodelist = "/work/shared/data/nodelist-1996-362.txt";

// The inputs made from the world list once, in a folder of their own.
struct Inputs {
  fs::path folder;
  std::string zip, diffList, diff, othernet, manyZones;
  std::string error;

  Inputs() {
    std::ifstream in(kWorldNodelist, std::ios::binary);
    if (!in) {
      error = "the 1996 nodelist is not here";
      return;
    }
    std::ostringstream s;
    s << in.rdbuf();
    const std::string list = s.str();
    folder = fs::temp_directory_path() / "tessary-compile-bench-inputs";
    fs::create_directories(folder);
    zip = (folder / "NODELIST.Z62").string();
    std::ofstream(zip, std::ios::binary) << test_zip::zipOf({{"NODELIST.362", list}});
    diffList = (folder / "NODELIST.355").string();
    diff = (folder / "NODEDIFF.362").string();
    makeDiff(list);
    makeOthernet();
    makeManyZones();
  }

  // A list no network has, but anyone may send: 20,000 zones, each with net 1 and its node
  // 1, the addresses alike but for the zone.
  void makeManyZones() {
    std::string body;
    for (int zone = 1; zone <= kManyZones; ++zone) {
      const std::string z = std::to_string(zone);
      body += "Zone," + z + ",Z,P,Zed_" + z + ",-Unpublished-,300\r\n";
      body += "Host,1,N,P,Hal_" + z + ",-Unpublished-,300\r\n";
      body += ",1,B,P,Sy_" + z + ",-Unpublished-,300\r\n";
    }
    manyZones = (folder / "MANYZONE.362").string();
    std::ofstream(manyZones, std::ios::binary)
        << ";A Manyzone Nodelist for Friday, December 27, 1996 -- Day number 362 : "
        << compile::nodelistCrc(body) << "\r\n"
        << body;
  }
  static constexpr int kManyZones = 20000;

  // Zone 21 with its Region 21, eight nets of 48 nodes, Internet-only like the othernets.
  void makeOthernet() {
    std::string body =
        "Zone,21,Othernet_Zone,Somewhere,Zed_Zone,-Unpublished-,300,CM,IBN,INA:z.example\r\n"
        "Region,21,Othernet_Region,Somewhere,Rex_Region,-Unpublished-,300,CM,IBN,REC\r\n";
    int entries = 2;
    for (int net = 1; entries < 400; ++net) {
      body += "Host," + std::to_string(net) +
              ",Othernet_Net,Town,Hal_Host,-Unpublished-,300,CM,IBN\r\n";
      ++entries;
      for (int node = 1; node <= 48 && entries < 400; ++node, ++entries) {
        body += "," + std::to_string(node) + ",Othernet_BBS,Town,Sy_Op" + std::to_string(node) +
                ",-Unpublished-,300,CM,IBN,INA:bbs" + std::to_string(node) + ".example\r\n";
      }
    }
    othernet = (folder / "OTHERNET.362").string();
    std::ofstream(othernet, std::ios::binary)
        << ";A Othernet Nodelist for Friday, December 27, 1996 -- Day number 362 : "
        << compile::nodelistCrc(body) << "\r\n"
        << body;
  }
  ~Inputs() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Last week's list is this week's with a handful of lines changed back and one taken
  // out, so the difference file turns it into the world list again.
  void makeDiff(const std::string& list) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < list.size()) {
      auto end = list.find("\r\n", at);
      if (end == std::string::npos) end = list.size();
      lines.push_back(list.substr(at, end - at));
      at = end + 2;
    }
    std::vector<std::string> old = lines;
    const std::size_t changed[] = {100, 5000, 12000, 20000, 27000, 33000};
    for (std::size_t i : changed) old[i] += ",OLD";
    old.erase(old.begin() + 30000);
    std::string body;
    for (std::size_t i = 1; i < old.size(); ++i) body += old[i] + "\r\n";
    old[0] = ";A FidoNet Nodelist for Friday, December 20, 1996 -- Day number 355 : " +
             std::to_string(compile::nodelistCrc(body));
    std::string oldText;
    for (const auto& l : old) oldText += l + "\r\n";
    std::ofstream(diffList, std::ios::binary) << oldText;

    std::string d = old[0] + "\r\nD1\r\nA1\r\n" + lines[0] + "\r\n";
    std::size_t next = 1;  // in the new list; the old one is the same up to line 30000
    auto copyTo = [&](std::size_t upTo) {
      if (upTo > next) d += "C" + std::to_string(upTo - next) + "\r\n";
      next = upTo;
    };
    for (std::size_t i : changed) {
      if (i > 30000) break;
      copyTo(i);
      d += "D1\r\nA1\r\n" + lines[i] + "\r\n";
      ++next;
    }
    copyTo(30000);
    d += "A1\r\n" + lines[30000] + "\r\n";
    ++next;
    // Past the removed line the old list is one line shorter.
    copyTo(33000);
    d += "D1\r\nA1\r\n" + lines[33000] + "\r\n";
    ++next;
    copyTo(lines.size());
    std::ofstream(diff, std::ios::binary) << d;
  }
};

const Inputs& inputs() {
  static Inputs made;
  return made;
}

void compileWorld(benchmark::State& state, std::vector<std::string> args, bool compare = true,
                  double entries = 33699.0) {
  if (!inputs().error.empty()) {
    state.SkipWithError(inputs().error.c_str());
    return;
  }
  fs::path out = fs::temp_directory_path() / "tessary-compile-bench";
  args.insert(args.begin(), "tessary-compile");
  args.insert(args.end(), {"-o", out.string(), "--quiet", "--country", "1", "--no-wait"});
  for (auto _ : state) {
    std::ostringstream o, e;
    CompilerHooks hooks;
    hooks.skipHistoryComparison = !compare;
    int code = runCompiler(args, o, e, hooks);
    if (code != 0) {
      state.SkipWithError(e.str().c_str());
      break;
    }
  }
  state.counters["entries/s"] = benchmark::Counter(
      entries * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::error_code ec;
  fs::remove_all(out, ec);
}

void BM_CompileWorldNodelist(benchmark::State& state) { compileWorld(state, {kWorldNodelist}); }
// A week's rebuild: last week's list is in the folder, this week's replaces it. With and
// without the comparison of the old entries with the new ones for HISTORY.
void rebuildAfterLastWeek(benchmark::State& state, bool compare) {
  if (!inputs().error.empty()) {
    state.SkipWithError(inputs().error.c_str());
    return;
  }
  const fs::path out = fs::temp_directory_path() / "tessary-compile-bench-week";
  const std::vector<std::string> tail{"-o", out.string(), "--quiet", "--country", "1", "--no-wait"};
  auto compileList = [&](const std::string& list) {
    std::vector<std::string> args{"tessary-compile", list};
    args.insert(args.end(), tail.begin(), tail.end());
    std::ostringstream o, e;
    CompilerHooks hooks;
    hooks.skipHistoryComparison = !compare;
    const int code = runCompiler(args, o, e, hooks);
    if (code != 0) state.SkipWithError(e.str().c_str());
    return code == 0;
  };
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = compileList(inputs().diffList);
    state.ResumeTiming();
    if (!ready || !compileList(kWorldNodelist)) break;
  }
  std::error_code ec;
  fs::remove_all(out, ec);
}
void BM_RebuildWorldNodelistAfterLastWeek(benchmark::State& state) {
  rebuildAfterLastWeek(state, true);
}
void BM_RebuildWorldNodelistAfterLastWeekNoHistory(benchmark::State& state) {
  rebuildAfterLastWeek(state, false);
}

// The same list rebuilt without comparing the old entries with the new ones for HISTORY.
void BM_CompileWorldNodelistNoHistory(benchmark::State& state) {
  compileWorld(state, {kWorldNodelist}, false);
}
void BM_CompileWorldNodelistFromZip(benchmark::State& state) {
  compileWorld(state, {inputs().zip});
}
void BM_CompileWorldNodelistWithDiff(benchmark::State& state) {
  compileWorld(state, {inputs().diffList, "--diff", inputs().diff});
}
// No more than a tenth above the world list alone.
void BM_CompileWorldNodelistAndASecondNetwork(benchmark::State& state) {
  compileWorld(state, {kWorldNodelist, inputs().othernet});
}
// Addresses that differ in the zone alone must not crowd the address table.
void BM_CompileManyZonesOfOneNet(benchmark::State& state) {
  compileWorld(state, {inputs().manyZones}, true, 3.0 * Inputs::kManyZones);
}
void BM_CompileWorldNodelistSmallPages(benchmark::State& state) {
  compileWorld(state, {kWorldNodelist, "--page-entries", "8"});
}

}  // namespace

BENCHMARK(BM_CompileWorldNodelist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldNodelistNoHistory)->Unit(benchmark::kMillisecond);
// The comparison runs on a thread of its own: the CPU time is the whole process's.
BENCHMARK(BM_RebuildWorldNodelistAfterLastWeek)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWorldNodelistAfterLastWeekNoHistory)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldNodelistFromZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldNodelistWithDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldNodelistSmallPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWorldNodelistAndASecondNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileManyZonesOfOneNet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
