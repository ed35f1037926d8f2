// Cost and dial string of every entry of the 1996 world nodelist (about 33,700 entries)
// under a phone table of a few hundred prefixes taken from the list's own numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler.h"
#include "nodelist/front_door_node.h"

namespace {

namespace fs = std::filesystem;

// Derives a phone table from the nodelist, compiles both into a temporary database, and times the
// cost lookup for one entry after another. phoneTable counts the prefixes and writes the table
// text; World saves it, runs the compiler and walks the address index, keeping each cursor and its
// phone in two vectors with matching positions. One benchmark goes in through the cursor, the
// other hands the stored phone straight to the lookup.
const char* const kWorldNodelist = "/work/shared/data/nodelist-1996-362.txt";

// Fields count from 0: in ",1,Net,City,Sysop,1-212-555-0100,9600" field 5 is the phone. Too few
// commas give an empty string; for the last field find returns npos and substr runs to the end of
// the line.
std::string fieldOf(const std::string& line, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = line.find(',', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return line.substr(start, line.find(',', start) - start);
}

// Prefix up to and including the count-th hyphen ("1-212-" for 2), empty when shorter.
std::string prefixOf(const std::string& phone, int count) {
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    at = phone.find('-', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return phone.substr(0, at);
}

// Every country of the list with a cost, the busiest areas with a translation or a cost of
// their own: a table as a sysop in country 1 might keep.
std::string phoneTable(const std::string& nodelist, std::size_t& prefixes) {
  std::map<std::string, std::size_t> countries, areas;
  std::istringstream lines(nodelist);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == ';') continue;
    std::string phone = fieldOf(line, 5);
    if (std::string c = prefixOf(phone, 1); !c.empty()) ++countries[c];
    if (std::string a = prefixOf(phone, 2); !a.empty()) ++areas[a];
  }
  std::vector<std::pair<std::size_t, std::string>> busiest;
  busiest.reserve(areas.size());
  for (const auto& [area, count] : areas) busiest.emplace_back(count, area);
  // Sorting backwards puts the largest count first, which is why the count leads the pair; the cut
  // then keeps at most 300.
  std::sort(busiest.rbegin(), busiest.rend());
  busiest.resize(std::min<std::size_t>(busiest.size(), 300));

  std::string dial = "DIAL  1-  011\n", cost = "COST  10  60\n";
  int n = 0;
  for (const auto& [count, area] : busiest) {
    // n counts all the areas, so a translation goes to those at positions 0, 3, 6 and so on that
    // also begin with "1-".
    if (area.rfind("1-", 0) == 0 && n % 3 == 0) dial += "  " + area + "  /\n";
    // Costs run from 5 to 24 and start over: n = 20 gives 5 again.
    cost += "  " + area + "  " + std::to_string(5 + n % 20) + "\n";
    ++n;
  }
  for (const auto& [country, count] : countries) cost += "  " + country + "  45\n";
  prefixes = busiest.size() + countries.size();
  return dial + "END\n" + cost + "END\n";
}

struct World {
  fs::path folder;
  std::unique_ptr<FrontDoorNode> database;
  std::vector<FDNFind> entries;
  std::vector<std::string> phones;
  std::size_t prefixes = 0;
  std::string error;

  World() {
    if (!fs::exists(kWorldNodelist)) {
      error = "the 1996 nodelist is not here";
      return;
    }
    std::ifstream in(kWorldNodelist, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    folder = fs::temp_directory_path() / "tessary-phone-bench";
    fs::create_directories(folder);
    std::string table = (folder / "FDNODE.CTL").string();
    // The unnamed stream is destroyed at the end of the statement, so the table is written out and
    // closed before the compiler reads it. The call also fills prefixes.
    std::ofstream(table, std::ios::binary) << phoneTable(text, prefixes);
    std::ostringstream out, err;
    if (runCompiler({"tessary-compile", "-o", (folder / "db").string(), "--quiet", "--country", "1",
                     "--phone", table, kWorldNodelist},
                    out, err) != 0) {
      error = err.str();
      return;
    }
    database = std::make_unique<FrontDoorNode>((folder / "db").string().append("/").c_str(), "", 0);
    if (database->isClosed()) {
      error = "the compiled database does not open";
      return;
    }
    FDNFind cursor;
    // The lowest possible address serves as the starting point. The result is not tested, and the
    // loop stores the cursor before the first step, so entries holds at least one element
    // afterwards.
    database->findAddress(cursor, AKA{0, 0, 0, 0});
    do {
      entries.push_back(cursor);
      phones.emplace_back(cursor.phone());
    } while (database->stepNodeCursor(cursor) == 0);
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

// What the detail window and the drop file pay: the record's phone, then the lookup.
void BM_GetCostEveryEntry(benchmark::State& state) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  nodelist::DialString dial{};
  std::size_t i = 0;
  int64_t failures = 0;
  for (auto _ : state) {
    int16_t cost = w.database->getCost(w.entries[i], &dial);
    // Adds up over all iterations, so an entry that fails counts again on each round through the
    // list.
    failures += cost == -1;
    benchmark::DoNotOptimize(cost);
    if (++i == w.entries.size()) i = 0;
  }
  state.counters["entries"] = static_cast<double>(w.entries.size());
  state.counters["prefixes"] = static_cast<double>(w.prefixes);
  state.counters["failures"] = static_cast<double>(failures);
}

// The lookup alone, over phones read beforehand.
void BM_LookupPhoneEveryEntry(benchmark::State& state) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  nodelist::DialString dial{};
  // Fetched once, outside the timed loop, so that only the lookup is measured.
  uint32_t root = w.database->phoneRootPageNumber();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.database->lookupPhone(w.phones[i], &dial, root));
    if (++i == w.phones.size()) i = 0;
  }
}

}  // namespace

BENCHMARK(BM_GetCostEveryEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupPhoneEveryEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
