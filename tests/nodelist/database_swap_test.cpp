// A database whose folder is swapped for a rebuilt one while it is open, as tessary-compile
// --no-wait does: whatever is read must come all from the old folder or all from the new one,
// and a file that is no longer the one the index was opened with is never read as if it were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nodelist/front_door_node.h"
#include "platform/ascii_case.h"
#include "platform/files/file_ops.h"
#include "record_fixture.h"

namespace {

namespace fs = std::filesystem;

// The same addresses in both builds, with other texts; the records held in FDNODE.FDA come
// in the other order, so that the old offset of one is the new offset of the other.
std::string listText(const std::string& who) {
  return ";A swap test nodelist\r\n"
         "Zone,2,Zone_Two,Somewhere," +
         who + "_Zone,49-30-111,9600,CM\r\n" + "Host,280,Net_280,Some_City," + who +
         "_Host,49-30-222,2400,XA\r\n" + ",1,Node_One,Some_City," + who +
         "_Sysop,49-30-333,9600,CM\r\n";
}
const char* oldNodes =
    "2:280/200|Old Held|Old Town|Old Held Sysop|49-30-555-200|9600|CM|\n"
    "2:280/201|Old Other|Old Town|Old Other Sysop|49-30-555-201|9600|CM|\n";
const char* newNodes =
    "2:280/201|New Other|New Town|New Other Sysop|49-30-555-201|9600|CM|\n"
    "2:280/200|New Held|New Town|New Held Sysop|49-30-555-200|9600|CM|\n";

constexpr AKA kRawNode{2, 280, 1, 0};
constexpr AKA kHeldNode{2, 280, 200, 0};

// The database in db/ (raw list NODELIST.001) and its rebuild in next/ (NODELIST.002).
struct TwoBuilds {
  explicit TwoBuilds(const std::string& name) : files(name) {
    const std::string oldList = files.input("old.txt", listText("Old"));
    const std::string newList = files.input("new.txt", listText("New"));
    const std::string oldHeld = files.input("old-nodes.txt", oldNodes);
    const std::string newHeld = files.input("new-nodes.txt", newNodes);
    folder = files.compile("db", {"--extension", "001", "--nodes", oldHeld, oldList});
    files.compile("next", {"--extension", "002", "--nodes", newHeld, newList});
  }
  // The rebuild takes the name; the old folder lives on under next/ until removed.
  void swap() {
    ASSERT_EQ(platform::fileOps().exchange(files.path("next").string(), files.path("db").string()),
              0);
  }
  void removeOld() { fs::remove_all(files.path("next")); }
  CompiledDatabase files;
  std::string folder;
};

// Runs what at the moment the database opens the named file: between two steps of whatever
// is reading the database.
class AtOpen final : public platform::FileOps {
 public:
  AtOpen(std::string name, std::function<void()> what)
      : name_(std::move(name)), what_(std::move(what)) {
    platform::setFileOps(this);
  }
  ~AtOpen() override { platform::setFileOps(nullptr); }
  AtOpen(const AtOpen&) = delete;
  AtOpen& operator=(const AtOpen&) = delete;
  int before(platform::FileOp op, std::string_view what) override {
    if (op == platform::FileOp::kOpenRead && !done && platform::equalNoCase(what, name_)) {
      done = true;
      what_();
    }
    return 0;
  }
  bool done = false;

 private:
  std::string name_;
  std::function<void()> what_;
};

std::string sysopOf(FrontDoorNode& database, const AKA& address) {
  FDNFind cursor;
  if (database.findAddress(cursor, address) != 0) return "(not found)";
  database.clearRecord();
  return cursor.sysopName();
}

TEST(DatabaseSwap, AnOpenReadsOneFolderWhereverTheSwapFalls) {
  struct Case {
    const char* swappedAtOpenOf;
    bool oldRemoved;  // as the compile removes it, right after the swap
  } cases[] = {
      {"NODELIST.001", false}, {"NODELIST.001", true}, {"USERLIST.FDX", false},
      {"USERLIST.FDX", true},  {"FDNODE.FDA", false},  {"FDNODE.FDA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.swappedAtOpenOf) + (c.oldRemoved ? ", old removed" : ""));
    TwoBuilds builds("swap-open");
    AtOpen at(c.swappedAtOpenOf, [&] {
      builds.swap();
      if (c.oldRemoved) builds.removeOld();
    });
    FrontDoorNode database(builds.folder.c_str(), "", 0);
    EXPECT_TRUE(at.done);
    ASSERT_FALSE(database.isClosed()) << "error " << database.getError();
    // Either build will do, as long as every answer is of the one the index is of; once the
    // old folder is gone, only the new one is whole.
    const std::string extension = database.nodelistExtension.data();
    if (c.oldRemoved) {
      EXPECT_EQ(extension, "002");
    }
    const std::string build = extension == "001" ? "Old" : "New";
    EXPECT_EQ(sysopOf(database, kRawNode), build + " Sysop");
    EXPECT_EQ(sysopOf(database, kHeldNode), build + " Held Sysop");
    FDNFind byName;
    ASSERT_EQ(database.findUser(byName, ("Sysop_" + build).c_str()), 0);
    EXPECT_EQ(std::string(byName.sysopName()).substr(0, 3), build);
    EXPECT_EQ(database.changedFile(), nullptr);
  }
}

TEST(DatabaseSwap, FilesOpenedPerUseAreTheOnesOpenedFirstOrNone) {
  constexpr uint16_t kAllPerUse = FrontDoorNode::perUseNodeIndex | FrontDoorNode::perUseUserIndex |
                                  FrontDoorNode::perUseNodelist | FrontDoorNode::perUseNodeData |
                                  FrontDoorNode::perUseNetList | FrontDoorNode::perUsePointList |
                                  FrontDoorNode::perUsePhoneData | FrontDoorNode::perUsePhoneIndex;
  struct Case {
    const char* name;
    std::function<void(TwoBuilds&)> change;
    // The held record as read after the change; empty: FDNODE.FDA is reported changed.
    const char* heldSysop;
  } cases[] = {
      // The old folder stays open to us: its files are still the ones the index names.
      {"folder swapped", [](TwoBuilds& b) { b.swap(); }, "Old Held Sysop"},
      {"folder swapped and the old one removed",
       [](TwoBuilds& b) {
         b.swap();
         b.removeOld();
       },
       ""},
      {"the rebuilt FDNODE.FDA renamed over the old one",
       [](TwoBuilds& b) {
         fs::rename(b.files.path("next/FDNODE.FDA"), b.files.path("db/FDNODE.FDA"));
       },
       ""},
      {"FDNODE.FDA cut short in place",
       [](TwoBuilds& b) {
         fs::resize_file(b.files.path("db/FDNODE.FDA"),
                         fs::file_size(b.files.path("db/FDNODE.FDA")) - 1);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoBuilds builds("swap-per-use");
    FrontDoorNode database(builds.folder.c_str(), "", kAllPerUse, 0);
    ASSERT_FALSE(database.isClosed());
    FDNFind held;
    ASSERT_EQ(database.findAddress(held, kHeldNode), 0);
    c.change(builds);
    database.clearRecord();
    const std::string sysop = held.sysopName();
    EXPECT_EQ(sysop, c.heldSysop);
    if (*c.heldSysop != 0) {
      EXPECT_EQ(database.changedFile(), nullptr);
      continue;
    }
    ASSERT_NE(database.changedFile(), nullptr);
    EXPECT_EQ(database.changedFile(), &database.dataFiles[1]);
    EXPECT_EQ(database.getError(), fdn_error::kListChanged);
    EXPECT_NE(database.changedFileMessage().find(
                  "FDNODE.FDA has changed since the index was built; run tessary-compile"),
              std::string::npos)
        << database.changedFileMessage();
    // A record counted as changed is no answer: the lookup's caller is told so.
    EXPECT_FALSE(database.recordIsCurrent(held));
  }
}

// The raw list, the indexes and the phone table, once the folder they came from is gone.
TEST(DatabaseSwap, EveryPerUseFileGoneWithItsFolderIsReportedChanged) {
  struct Case {
    uint16_t perUse;
    std::function<bool(FrontDoorNode&)> use;  // true when it gave an answer
    std::function<const FDNFile*(FrontDoorNode&)> file;
  } cases[] = {
      {FrontDoorNode::perUseNodelist,
       [](FrontDoorNode& d) {
         FDNFind c;
         return d.findAddress(c, kRawNode) == 0 && d.recordIsCurrent(c);
       },
       [](FrontDoorNode& d) { return &d.dataFiles[0]; }},
      {FrontDoorNode::perUseNodeIndex,
       [](FrontDoorNode& d) {
         FDNFind c;
         return d.findAddress(c, kRawNode) == 0;
       },
       [](FrontDoorNode& d) { return &d.nodeIndexFile; }},
      {FrontDoorNode::perUseUserIndex,
       [](FrontDoorNode& d) {
         FDNFind c;
         return d.findUser(c, "Old_") == 0;
       },
       [](FrontDoorNode& d) { return &d.userIndexFile; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perUse);
    TwoBuilds builds("swap-gone");
    FrontDoorNode database(builds.folder.c_str(), "", c.perUse, 0);
    ASSERT_FALSE(database.isClosed());
    builds.swap();
    builds.removeOld();
    EXPECT_FALSE(c.use(database));
    EXPECT_EQ(database.changedFile(), c.file(database));
    EXPECT_EQ(database.getError(), fdn_error::kListChanged);
  }
}

// The browsers' busy files in a folder.
std::vector<std::string> busyFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = platform::asciiUpperCased(e.path().filename().string());
    if (name.starts_with("FDNODE") && name.ends_with(".BSY")) names.push_back(name);
  }
  return names;
}

// A busy file in the database folder is gone from both folders once the browser closes,
// wherever a swap fell: the one it made in the folder held, now under the other name, and
// the copy a compile carries over into the folder swapped in.
TEST(DatabaseSwap, TheBusyFileIsRemovedFromEitherFolderAtTheClose) {
  struct Case {
    const char* name;
    const char* swappedAtOpenOf;  // nullptr: after the open
    bool carriedOver;
  } cases[] = {
      {"swapped during the open", "NODELIST.FDX", false},
      {"swapped after the open", nullptr, false},
      {"swapped after the open, the busy file carried over", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoBuilds builds("swap-busy");
    const auto swap = [&] {
      if (c.carriedOver) std::ofstream(builds.files.path("next/FDNODE0.BSY"));
      builds.swap();
    };
    {
      std::unique_ptr<AtOpen> at;
      if (c.swappedAtOpenOf != nullptr) at = std::make_unique<AtOpen>(c.swappedAtOpenOf, swap);
      FrontDoorNode database(builds.folder.c_str(), builds.folder.c_str(), 0);
      ASSERT_FALSE(database.isClosed()) << "error " << database.getError();
      at.reset();
      if (c.swappedAtOpenOf == nullptr) swap();
      database.close();
    }
    EXPECT_EQ(busyFilesIn(builds.files.path("db")), std::vector<std::string>{});
    EXPECT_EQ(busyFilesIn(builds.files.path("next")), std::vector<std::string>{});
  }
}

}  // namespace
