// Searches of the address and user indexes of the 1996 world nodelist (about 33,700
// entries): single lookups, a net listing, a surname listing and the walk over all levels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "compiler.h"
#include "nodelist/front_door_node.h"
#include "platform/byte_reader.h"

namespace {

namespace fs = std::filesystem;

// Compiles the nodelist once into a temporary database, then times lookups, listings and a full
// walk on it while counting the index pages fetched. A shared World holds the database, the
// addresses decoded straight from the index file and the net with the most nodes; it is built on
// first use, and each benchmark goes through ready() before touching it. The page counters belong
// to that shared database and keep growing, so each benchmark notes the value before its loop and
// reports the difference.
const char* const kWorldNodelist = "/work/shared/data/nodelist-1996-362.txt";

// Counts the index pages read from the file (the held root copy is not a read).
class CountingDatabase : public FrontDoorNode {
 public:
  using FrontDoorNode::FrontDoorNode;
  void storeNodePage(std::span<const uint8_t, kNodePageSize>, uint32_t) override {
    ++nodePagesRead;
  }
  void storeUserPage(std::span<const uint8_t, kUserPageSize>, uint32_t) override {
    ++userPagesRead;
  }
  uint64_t nodePagesRead = 0;
  uint64_t userPagesRead = 0;
};

// Every address of the compiled index in key order, read straight from the file's pages so
// that the walk is checked against something other than the stepping it uses itself.
bool readIndexOrder(const fs::path& file, std::vector<AKA>& out) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  constexpr std::size_t kPage = FrontDoorNode::kNodePageSize;
  auto le32 = [&](std::size_t at) { return platform::readLe32(bytes, at); };
  auto be16 = [&](std::size_t at) { return platform::readBe16(bytes, at); };
  // Visits a subtree in key order: first the child left of all entries, then each entry followed
  // by the child linked from it. The lambda takes itself as a parameter because it has no name to
  // call inside its own body. A false from a child stops the whole walk.
  auto visit = [&](auto& self, uint32_t number, int level) -> bool {
    const std::size_t at = static_cast<std::size_t>(number) * kPage;
    // Page 0 is not accepted as a child, and the depth limit ends the descent if links form a
    // loop. The size test must come before the page is read: with 10 pages in the file, number 10
    // begins at its end and is refused.
    if (number == 0 || level > FDNFind::kMaxDepth || at + kPage > bytes.size()) return false;
    const std::size_t count = bytes[at];
    if (count == 0 || count > FrontDoorNode::kMaxPageEntries) return false;
    // A zero first link marks a leaf, and then the links of the entries are not followed either.
    const bool leaf = le32(at + 1) == 0;
    if (!leaf && !self(self, le32(at + 1), level + 1)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = at + 5 + i * FrontDoorNode::kNodeEntrySize;
      out.push_back(AKA{be16(entry + 9), be16(entry + 11), be16(entry + 13), be16(entry + 15)});
      if (!leaf && !self(self, le32(entry + 4), level + 1)) return false;
    }
    return true;
  };
  // The root page number sits at byte 8, so a file shorter than 16 bytes is refused before it is
  // read.
  if (bytes.size() < 16 || !visit(visit, le32(8), 1)) return false;
  auto key = [](const AKA& a) { return std::tie(a.zone, a.net, a.node, a.point); };
  // Looks for the first neighbours that do not rise. Equal keys count too, so 2:200/1 twice in a
  // row makes the result false.
  return std::adjacent_find(out.begin(), out.end(), [&](const AKA& a, const AKA& b) {
           return key(a) >= key(b);
         }) == out.end();
}

// Setup stops at the first failure and leaves its text in error; the other members may then be
// empty or null, so error has to be tested first.
struct World {
  fs::path folder;
  std::unique_ptr<CountingDatabase> database;
  std::vector<AKA> addresses;  // every entry, in index order, from the file
  AKA largestNet{};
  std::size_t largestNetNodes = 0;
  std::string error;

  World() {
    if (!fs::exists(kWorldNodelist)) {
      error = "the 1996 nodelist is not here";
      return;
    }
    // Set only once the list is known to exist; an empty folder tells the destructor that there is
    // nothing to remove.
    folder = fs::temp_directory_path() / "tnl-bench";
    std::ostringstream out, err;
    if (runCompiler({"tessary-compile", "-o", folder.string(), "--quiet", kWorldNodelist}, out,
                    err) != 0) {
      error = err.str();
      return;
    }
    database = std::make_unique<CountingDatabase>((folder.string() + "/").c_str(), "",
                                                  FrontDoorNode::perUseNodeData |
                                                      FrontDoorNode::perUseNetList |
                                                      FrontDoorNode::perUsePointList,
                                                  0);
    if (database->isClosed()) {
      error = "the compiled database does not open";
      return;
    }
    if (!readIndexOrder(folder / "NODELIST.FDX", addresses) || addresses.empty()) {
      error = "the compiled address index is not a sorted tree";
      return;
    }
    // Points are left out so that the count can be compared with what findNodes lists for the net.
    std::map<std::pair<uint16_t, uint16_t>, std::size_t> nodesPerNet;
    for (const AKA& a : addresses)
      if (a.point == 0) ++nodesPerNet[{a.zone, a.net}];
    // The map runs by zone and net, and only a larger count replaces the held one, so of two nets
    // with 300 nodes each the lower address stays.
    for (const auto& [net, count] : nodesPerNet)
      if (count > largestNetNodes) {
        largestNetNodes = count;
        largestNet = AKA{net.first, net.second, 0, 0};
      }
  }
  ~World() {
    // The database goes first, so that it is done with its files when the folder is removed.
    database.reset();
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

World& world() {
  static World w;
  return w;
}

bool ready(benchmark::State& state) {
  if (!world().error.empty()) {
    state.SkipWithError(world().error.c_str());
    return false;
  }
  return true;
}

void reportPages(benchmark::State& state, uint64_t pages, double operations) {
  state.counters["pages/op"] = static_cast<double>(pages) / operations;
}

void BM_FindAddress(benchmark::State& state) {
  if (!ready(state)) return;
  World& w = world();
  // The fixed seed repeats the same targets from run to run, and they are drawn before the timing
  // starts.
  std::mt19937 random(1996);
  std::uniform_int_distribution<std::size_t> pick(0, w.addresses.size() - 1);
  std::vector<AKA> targets(4096);
  for (AKA& a : targets) a = w.addresses[pick(random)];
  FDNFind cursor;
  std::size_t i = 0;
  uint64_t before = w.database->nodePagesRead;
  for (auto _ : state) {
    // 4096 is a power of two, so the mask wraps the index: i = 4096 gives 0 again.
    const AKA& a = targets[i++ & 4095];
    if (w.database->findAddress(cursor, a) != 0 || cursor.address() != a) {
      state.SkipWithError("an indexed address was not found");
      break;
    }
    benchmark::DoNotOptimize(cursor.recordRef);
  }
  reportPages(state, w.database->nodePagesRead - before, static_cast<double>(state.iterations()));
}

void BM_ListLargestNet(benchmark::State& state) {
  if (!ready(state)) return;
  World& w = world();
  FDNFind cursor;
  std::size_t listed = 0;
  uint64_t before = w.database->nodePagesRead;
  for (auto _ : state) {
    listed = 0;
    for (w.database->findNodes(cursor, w.largestNet.zone, w.largestNet.net); !cursor.done;
         w.database->findNext(cursor))
      ++listed;
  }
  // Only the count of the last pass is compared, since listed restarts at 0 in each.
  if (listed != w.largestNetNodes) state.SkipWithError("the net listing missed nodes");
  state.counters["nodes"] = static_cast<double>(listed);
  state.counters["net"] = w.largestNet.net;
  reportPages(state, w.database->nodePagesRead - before,
              static_cast<double>(state.iterations() * listed));
  state.SetLabel("pages/op per listed node");
}

void BM_ListSurnamePrefix(benchmark::State& state, const char* pattern) {
  if (!ready(state)) return;
  World& w = world();
  FDNFind cursor;
  std::size_t listed = 0;
  uint64_t before = w.database->userPagesRead;
  for (auto _ : state) {
    listed = 0;
    for (w.database->findUser(cursor, pattern); !cursor.done; w.database->findNext(cursor))
      ++listed;
  }
  if (listed == 0) state.SkipWithError("nobody found");
  state.counters["users"] = static_cast<double>(listed);
  // The floor of 1 avoids a division by zero when nobody was listed.
  reportPages(state, w.database->userPagesRead - before,
              static_cast<double>(state.iterations() * std::max<std::size_t>(listed, 1)));
  state.SetLabel("pages/op per listed user");
}

void BM_WalkEveryLevel(benchmark::State& state) {
  if (!ready(state)) return;
  World& w = world();
  FrontDoorNode& db = *w.database;
  std::vector<AKA> seen;
  seen.reserve(w.addresses.size());
  uint64_t before = w.database->nodePagesRead;
  for (auto _ : state) {
    seen.clear();
    FDNFind zones, nets, nodes, points;
    // Each level has a cursor of its own, because an inner search must not move the outer one. The
    // list can equal the index only if findPoints gives the node itself too, as point 0.
    for (db.findZones(zones); !zones.done; db.findNext(zones))
      for (db.findNets(nets, zones.zone); !nets.done; db.findNext(nets))
        for (db.findNodes(nodes, nets.zone, nets.net); !nodes.done; db.findNext(nodes))
          for (db.findPoints(points, nodes.zone, nodes.net, nodes.node); !points.done;
               db.findNext(points))
            seen.push_back(points.address());
  }
  if (seen != w.addresses) {
    // common ends as the length of the shared beginning: 5 addresses seen that match the first 5
    // of 6 give 5.
    std::size_t common = 0;
    while (common < seen.size() && common < w.addresses.size() &&
           seen[common] == w.addresses[common])
      ++common;
    static char message[160];
    std::snprintf(message, sizeof message,
                  "the walk gave %zu addresses, the index holds %zu; they part at %zu", seen.size(),
                  w.addresses.size(), common);
    state.SkipWithError(message);
  }
  state.counters["addresses"] = static_cast<double>(seen.size());
  reportPages(state, w.database->nodePagesRead - before,
              static_cast<double>(state.iterations() * seen.size()));
  state.SetLabel("pages/op per listed address");
}

}  // namespace

BENCHMARK(BM_FindAddress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListLargestNet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListSurnamePrefix, smith, "SMITH_")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListSurnamePrefix, s, "S_")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkEveryLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
