// The whole way from text to screen: the input's parts (nodelist, point list, private list,
// nodes file, control file) compiled in process, the database walked through every level
// in key order, and each entry's drop file written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "compiler.h"
#include "support/bundle.h"
#include "support/database_files.h"
#include "support/fuzz_target.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kParts = 5;
constexpr const char* kPartNames[kParts] = {"NODELIST.350", "points.lst", "private.pvt",
                                            "nodes.txt", "phone.ctl"};
// Drop files are the slow part; the first ones of each input show the fault as well.
constexpr std::size_t kDropChecks = 64;

const fs::path& workFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("tessary-fuzz-walk-" + std::to_string(getpid()));
    fs::remove_all(f);
    fs::create_directories(f);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(workFolder(), ignored);
    });
    return f;
  }();
  return folder;
}

struct Walk {
  FrontDoorNode& db;
  fuzz::MemoryFileSystem& files;
  std::size_t limit;
  std::size_t drops = 0;

  template <typename Find>
  std::vector<AKA> level(const char* what, Find find) {
    FDNFind cursor;
    std::vector<AKA> seen;
    if (find(cursor) != 0) return seen;
    while (!cursor.done) {
      FUZZ_CHECK(seen.size() < limit, "the %s listing goes past the %zu entries the index holds",
                 what, limit);
      const AKA a = cursor.address();
      if (!seen.empty()) {
        const AKA& b = seen.back();
        FUZZ_CHECK(
            std::tie(b.zone, b.net, b.node, b.point) < std::tie(a.zone, a.net, a.node, a.point),
            "the %s listing gives %u:%u/%u.%u after %u:%u/%u.%u", what, a.zone, a.net, a.node,
            a.point, b.zone, b.net, b.node, b.point);
      }
      seen.push_back(a);
      if (drops++ < kDropChecks) fuzz::checkDropFile(files, cursor);
      cursor.next();
    }
    return seen;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::splitParts(data, size, kParts);
  const fs::path& work = workFolder();
  // A fresh folder each time: replacing a database would wait for its browsers.
  fs::remove_all(work / "db");
  std::vector<std::string> args{"tessary-compile",
                                (work / kPartNames[0]).string(),
                                "-o",
                                (work / "db").string(),
                                "--country",
                                "49",
                                "--quiet",
                                "--no-wait"};
  static const char* kSwitches[kParts] = {nullptr, "--points", "--private", "--nodes", "--phone"};
  for (std::size_t i = 0; i < kParts; ++i) {
    std::ofstream(work / kPartNames[i], std::ios::binary)
        .write(i < parts.size() ? parts[i].data() : "",
               static_cast<std::streamsize>(i < parts.size() ? parts[i].size() : 0));
    if (i > 0 && i < parts.size()) {
      args.push_back(kSwitches[i]);
      args.push_back((work / kPartNames[i]).string());
    }
  }
  std::ostringstream out, err;
  const int code = runCompiler(args, out, err);
  FUZZ_CHECK(code == 0 || code == 1, "the compiler ends with %d: %s", code, err.str().c_str());
  if (code != 0) return 0;

  fuzz::MemoryFileSystem files;
  for (const auto& entry : fs::directory_iterator(work / "db")) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.put(entry.path().filename().string(),
              fuzz::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  auto db = fuzz::openMemoryDatabase();
  FUZZ_CHECK(!db->isClosed(), "the compiled database does not open (error %u)", db->getError());
  const fuzz::Bytes* index = files.get("NODELIST.FDX");
  Walk walk{*db, files, fuzz::entryCapacity(index->size(), FrontDoorNode::kNodePageSize)};

  for (const AKA& z : walk.level("zone", [&](FDNFind& c) { return db->findZones(c); }))
    for (const AKA& n : walk.level("net", [&](FDNFind& c) { return db->findNets(c, z.zone); }))
      for (const AKA& f :
           walk.level("node", [&](FDNFind& c) { return db->findNodes(c, n.zone, n.net); }))
        walk.level("point", [&](FDNFind& c) { return db->findPoints(c, f.zone, f.net, f.node); });
  return 0;
}
