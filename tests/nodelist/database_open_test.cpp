#include <gtest/gtest.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "compiled_database.h"
#include "nodelist/front_door_node.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kDataPerUse =
    FrontDoorNode::perUseNodeData | FrontDoorNode::perUseNetList | FrontDoorNode::perUsePointList;

void touch(const fs::path& file) { std::ofstream(file).put('x'); }
void touch(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

class DatabaseOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test_db::scratchFolder("open");
    db = test_db::compile(folder, test_db::listText("world.txt"),
                          {"--layout", "1", "--country", "49"});
    ASSERT_FALSE(db.empty());
    semaphores = folder / "sem";
    fs::create_directories(semaphores);
  }
  std::unique_ptr<FrontDoorNode> openDatabase(uint16_t options = 0, int16_t task = 0) {
    return std::make_unique<FrontDoorNode>(test_db::dosDirectory(db).c_str(),
                                           test_db::dosDirectory(semaphores).c_str(), options,
                                           task);
  }
  std::vector<std::string> busyFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(semaphores))
      if (strncasecmp(e.path().filename().c_str(), "FDNODE", 6) == 0)
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder, db, semaphores;
};

TEST(DatabasePaths, BackslashRuleAndOnlyWhileClosed) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {{"", ""},
               {"C:", "C:"},
               {"C:\\FD", "C:\\FD\\"},
               {"C:\\FD\\", "C:\\FD\\"},
               {"/srv/fd/", "/srv/fd/\\"}};
  for (const Case& c : cases) {
    FrontDoorNode database;
    database.setNodelistPath(c.given);
    database.setSemaphorePath(c.given);
    EXPECT_STREQ(database.nodelistPath.data(), c.stored) << c.given;
    // An empty semaphore path is ignored.
    EXPECT_STREQ(database.semaphorePath.data(), *c.given ? c.stored : "") << c.given;
  }
  FrontDoorNode database;
  database.setTaskNumber(7);
  EXPECT_EQ(database.taskNumber, 7);
  EXPECT_TRUE(database.isClosed());
}

TEST(DatabasePaths, TooLongPathIsNotCutButUnusable) {
  std::string longPath(70, 'a');
  FrontDoorNode database;
  database.setNodelistPath(longPath.c_str());
  database.setSemaphorePath("");
  EXPECT_EQ(database.open(), 0);
  EXPECT_EQ(database.getError(), fdn_error::kNodeIndexOpen);
  EXPECT_TRUE(database.isClosed());
}

TEST_F(DatabaseOpen, OpensAndReadsTheHeaders) {
  auto database = openDatabase(kDataPerUse);
  EXPECT_FALSE(database->isClosed());
  EXPECT_EQ(database->getError(), 0);
  EXPECT_STREQ(database->nodelistExtension.data(), "123");
  EXPECT_EQ(database->nldbRevision, 1);
  EXPECT_EQ(database->ownCountryCode(), 49);
  EXPECT_EQ(database->dataFileOnDemand[0], 0);
  EXPECT_EQ(database->dataFileOnDemand[1], 1);
  EXPECT_EQ(database->nodeIndexFile.isOpen, 1);
  EXPECT_EQ(database->busyNumber, 0);

  // Without the private lists and FDNODE.FDA held per use, their absence is recorded.
  auto full = openDatabase();
  EXPECT_FALSE(full->isClosed());
  EXPECT_EQ(full->getError(), fdn_error::kPointListOpen);
  EXPECT_EQ(full->busyNumber, 1);
}

TEST_F(DatabaseOpen, OlderLayoutKeepsCountryCodeZero) {
  fs::path older = test_db::compile(folder / "older", test_db::listText("world.txt"),
                                    {"--layout", "0", "--country", "49"});
  FrontDoorNode database(test_db::dosDirectory(older).c_str(), "", kDataPerUse, 0);
  ASSERT_FALSE(database.isClosed());
  EXPECT_EQ(database.nldbRevision, 0);
  EXPECT_EQ(database.ownCountryCode(), 0);
}

TEST_F(DatabaseOpen, FatalErrorsCloseEverything) {
  struct Case {
    const char* file;
    std::size_t patchOffset;  // 0 with size 0: delete the file; size only: truncate
    std::vector<uint8_t> patch;
    long truncateTo;
    uint16_t error;
  } cases[] = {
      {"NODELIST.FDX", 0, {}, -1, fdn_error::kNodeIndexOpen},
      {"USERLIST.FDX", 0, {}, -1, fdn_error::kUserIndexOpen},
      {"PHONE.FDX", 0, {}, -1, fdn_error::kPhoneIndexOpen},
      {"NODELIST.123", 0, {}, -1, fdn_error::kNodelistUnavailable},
      {"NODELIST.FDX", 12, {0xE6, 0x02, 0, 0}, 0, fdn_error::kNodeIndexHeader},  // page size 742
      {"NODELIST.FDX", 260, {3}, 0, fdn_error::kNodeIndexHeader},                // format byte
      {"NODELIST.FDX", 0, {}, 200, fdn_error::kNodeIndexHeader},                 // short header
      {"NODELIST.FDX", 0, {}, 290, fdn_error::kNodeIndexHeader},                 // short info block
      {"USERLIST.FDX", 12, {0x26, 0x04, 0, 0}, 0, fdn_error::kUserIndexHeader},  // 1062
      {"USERLIST.FDX", 0, {}, 10, fdn_error::kUserIndexHeader},
      {"PHONE.FDX", 12, {0xA6, 0x03, 0, 0}, 0, fdn_error::kPhoneIndexHeader},  // 934
  };
  for (const Case& c : cases) {
    fs::path copy = folder / "damaged";
    fs::remove_all(copy);
    fs::copy(db, copy);
    fs::path file = copy / c.file;
    if (c.truncateTo < 0) {
      fs::remove(file);
    } else if (c.truncateTo > 0) {
      fs::resize_file(file, static_cast<uintmax_t>(c.truncateTo));
    } else {
      auto bytes = test_db::readBytes(file);
      std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.patchOffset));
      test_db::writeBytes(file, bytes);
    }
    FrontDoorNode database(test_db::dosDirectory(copy).c_str(),
                           test_db::dosDirectory(semaphores).c_str(), 0, 0);
    EXPECT_TRUE(database.isClosed()) << c.file << " " << c.patchOffset << " " << c.truncateTo;
    EXPECT_EQ(database.getError(), c.error)
        << c.file << " " << c.patchOffset << " " << c.truncateTo;
    EXPECT_EQ(database.nodeIndexFile.isOpen + database.userIndexFile.isOpen +
                  database.phoneIndexFile.isOpen + database.dataFiles[0].isOpen,
              0);
    EXPECT_TRUE(busyFiles().empty()) << "busy file left by a failed open";
  }
}

TEST_F(DatabaseOpen, MissingNodelistWithTextExtensionIsNotFatal) {
  fs::path textual =
      test_db::compile(folder / "xyz", test_db::listText("world.txt"), {"--extension", "XYZ"});
  fs::remove(textual / "NODELIST.XYZ");
  FrontDoorNode database(test_db::dosDirectory(textual).c_str(), "", kDataPerUse, 0);
  EXPECT_FALSE(database.isClosed());
  EXPECT_EQ(database.getError(), fdn_error::kNodelistMissing);
  EXPECT_EQ(database.dataFileOnDemand[0], 1);
}

TEST_F(DatabaseOpen, EmptyRootPagesAreRecordedButNotFatal) {
  struct Case {
    const char* file;
    uint32_t pageSize;
    uint16_t error;
  } cases[] = {{"NODELIST.FDX", 741, fdn_error::kBadNodePage},
               {"USERLIST.FDX", 1061, fdn_error::kBadUserPage}};
  for (const Case& c : cases) {
    fs::path copy = folder / "emptyroot";
    fs::remove_all(copy);
    fs::copy(db, copy);
    auto bytes = test_db::readBytes(copy / c.file);
    bytes[std::size_t{test_db::le32(bytes, 8)} * c.pageSize] = 0;
    test_db::writeBytes(copy / c.file, bytes);
    FrontDoorNode database(test_db::dosDirectory(copy).c_str(), "",
                           kDataPerUse | FrontDoorNode::perUseNodelist, 0);
    EXPECT_FALSE(database.isClosed()) << c.file;
    EXPECT_EQ(database.getError(), c.error) << c.file;
    FDNFind cursor;
    EXPECT_EQ(database.findAddress(cursor, AKA{2, 280, 1, 0}) + database.findUser(cursor, "ONE_"),
              1)
        << "only the index with the damaged root fails";
    EXPECT_EQ(database.getError(), c.error);
  }
}

TEST_F(DatabaseOpen, BusyFilesTakeTheFirstFreeNumberAndCloseDeletesItsOwn) {
  touch(semaphores / "FDNODE0.BSY");
  touch(semaphores / "fdnode1.bsy");  // names are matched without regard to case
  auto first = openDatabase(kDataPerUse);
  EXPECT_EQ(first->busyNumber, 2);
  auto second = openDatabase(kDataPerUse);
  EXPECT_EQ(second->busyNumber, 3);
  EXPECT_EQ(busyFiles(),
            (std::vector<std::string>{"FDNODE0.BSY", "FDNODE2.BSY", "FDNODE3.BSY", "fdnode1.bsy"}));

  first->close();
  EXPECT_EQ(first->busyNumber, -1);
  auto third = openDatabase(kDataPerUse);  // takes number 2 again
  EXPECT_EQ(third->busyNumber, 2);
  first.reset();  // a second close must not delete the file the third one holds
  EXPECT_EQ(busyFiles(),
            (std::vector<std::string>{"FDNODE0.BSY", "FDNODE2.BSY", "FDNODE3.BSY", "fdnode1.bsy"}));
  second.reset();
  third.reset();
  EXPECT_EQ(busyFiles(), (std::vector<std::string>{"FDNODE0.BSY", "fdnode1.bsy"}));
}

TEST_F(DatabaseOpen, BusyFileNamesAndTheirLimits) {
  {
    auto database = openDatabase(kDataPerUse, 5);
    EXPECT_EQ(busyFiles(), std::vector<std::string>{"FDNODE0.5"});
  }
  for (int n = 0; n < 256; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "FDNODE%x.BSY", n);
    touch(semaphores / name);
  }
  auto database = openDatabase(kDataPerUse);
  EXPECT_FALSE(database->isClosed());
  EXPECT_EQ(database->busyNumber, -1);
  EXPECT_EQ(database->getError(), fdn_error::kBusyNamesTaken);
  database.reset();
  EXPECT_EQ(busyFiles().size(), 256u);

  // No semaphore folder: no busy file at all.
  FrontDoorNode noFolder(test_db::dosDirectory(db).c_str(), "", FrontDoorNode::closed, 0);
  noFolder.setSemaphorePath("");
  noFolder.open();
  EXPECT_FALSE(noFolder.isClosed());
  EXPECT_EQ(noFolder.busyNumber, -1);
  EXPECT_TRUE(noFolder.status & FrontDoorNode::noBusyFile);
}

TEST_F(DatabaseOpen, FreezeAndThawFollowTheSemaphores) {
  struct Case {
    const char* semaphore;
    int16_t task;
    bool freezes;
  } cases[] = {{"FDNC.NOW", 0, true},        {"fdnc.now", 0, true},
               {"FDNLFREZ.ALL", 0, true},    {"FDNLFREZ.0", 0, true},
               {"FDNLFREZ.5", 5, true},      {"FDNLFREZ.0", 5, false},
               {"FDNLFREZ.123", 1234, true}, {"FDNLFREZ.40000", -25536, true}};
  for (const Case& c : cases) {
    auto database = openDatabase(kDataPerUse, c.task);
    ASSERT_FALSE(database->isClosed());
    EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kUnchanged);
    touch(semaphores / c.semaphore);
    if (!c.freezes) {
      EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kUnchanged) << c.semaphore;
      fs::remove(semaphores / c.semaphore);
      continue;
    }
    EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kFrozenNow) << c.semaphore;
    EXPECT_TRUE(database->isClosed());
    EXPECT_EQ(database->nodeIndexFile.isOpen, 0);
    EXPECT_TRUE(busyFiles().empty());
    EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kStillFrozen);
    fs::remove(semaphores / c.semaphore);
    EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kThawed) << c.semaphore;
    EXPECT_FALSE(database->isClosed());
    EXPECT_EQ(busyFiles().size(), 1u);
    EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kUnchanged);
  }
}

// What FDNC.NOW says decides whether it freezes: only one that a compile of this machine
// left when it was killed is stale.
TEST_F(DatabaseOpen, AnFdncNowOfAKilledCompileOfThisMachineFreezesNobody) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);  // gone, and its number free
  const std::string own =
      "tessary-compile freezes the nodelist while it replaces the database; process ";
  const std::string host = platform::hostName();
  struct Case {
    const char* what;
    std::string text;
    bool freezes;
  };
  const std::vector<Case> cases{
      {"a killed compile of this machine", own + std::to_string(child) + " on " + host + "; t\r\n",
       false},
      {"a compile still running", own + std::to_string(getpid()) + " on " + host + "; t\r\n", true},
      {"a compile of another machine", own + std::to_string(child) + " on not-" + host + "; t\r\n",
       true},
      {"the mailer's own", "", true},
      {"a text of ours cut short", own + std::to_string(child), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto database = openDatabase(kDataPerUse);
    ASSERT_FALSE(database->isClosed());
    touch(semaphores / "FDNC.NOW", c.text);
    EXPECT_EQ(database->checkSemaphores(), c.freezes ? FrontDoorNode::FreezeCheck::kFrozenNow
                                                     : FrontDoorNode::FreezeCheck::kUnchanged);
    fs::remove(semaphores / "FDNC.NOW");
  }
}

TEST_F(DatabaseOpen, ThawOverBrokenFilesStaysUnusable) {
  auto database = openDatabase(kDataPerUse);
  touch(semaphores / "FDNC.NOW");
  EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kFrozenNow);
  fs::rename(db / "NODELIST.FDX", db / "NODELIST.OLD");
  fs::remove(semaphores / "FDNC.NOW");
  EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kStillUnusable);
  EXPECT_TRUE(database->isClosed());
  fs::rename(db / "NODELIST.OLD", db / "NODELIST.FDX");
  EXPECT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kThawed);
}

class SteppedClock : public platform::Clock {
 public:
  int64_t now = 1'000'000;
  int64_t calendarSeconds() override { return now; }
  int64_t steadyMilliseconds() override { return now * 1000; }
};

TEST_F(DatabaseOpen, StaleCursorsAreToldByReopensNotByTheClock) {
  SteppedClock clock;
  platform::setClock(&clock);
  auto database = openDatabase(kDataPerUse);
  FDNFind cursor;
  ASSERT_EQ(database->findNodes(cursor, 2, 280), 0);
  clock.now -= 3600;  // the clock steps back: the cursor is still good
  EXPECT_EQ(database->findNext(cursor), 0);
  EXPECT_EQ(cursor.node, 1);

  touch(semaphores / "FDNC.NOW");
  database->checkSemaphores();
  fs::remove(semaphores / "FDNC.NOW");
  ASSERT_EQ(database->checkSemaphores(), FrontDoorNode::FreezeCheck::kThawed);
  clock.now -= 3600;
  EXPECT_EQ(database->findNext(cursor), 1);
  EXPECT_EQ(database->getError(), fdn_error::kStaleCursor);
  EXPECT_EQ(cursor.done, 1) << "a refused step must end the list screens' fill loop";

  FrontDoorNode other(test_db::dosDirectory(db).c_str(), "", kDataPerUse, 0);
  FDNFind foreign;
  ASSERT_EQ(other.findNodes(foreign, 2, 280), 0);
  EXPECT_EQ(database->findNext(foreign), 1);
  EXPECT_EQ(database->getError(), fdn_error::kStaleCursor);

  // A database made later in the same storage is another object, though the pointer matches.
  std::optional<FrontDoorNode> slot;
  slot.emplace(test_db::dosDirectory(db).c_str(), "", kDataPerUse, 0);
  FDNFind earlier;
  ASSERT_EQ(slot->findNodes(earlier, 2, 280), 0);
  slot.reset();
  slot.emplace(test_db::dosDirectory(db).c_str(), "", kDataPerUse, 0);
  ASSERT_EQ(earlier.database, &*slot);
  EXPECT_EQ(slot->findNext(earlier), 1);
  EXPECT_EQ(slot->getError(), fdn_error::kStaleCursor);
  platform::setClock(nullptr);
}

TEST_F(DatabaseOpen, ClosedDatabaseRefusesEveryQuery) {
  FrontDoorNode database;
  FDNFind cursor;
  cursor.recordRef = 77;
  EXPECT_EQ(database.findAddress(cursor, AKA{2, 280, 1, 0}), 1);
  EXPECT_EQ(cursor.done, 0);
  EXPECT_EQ(cursor.recordRef, 0u);
  EXPECT_EQ(cursor.database, &database);
  EXPECT_EQ(database.getError(), fdn_error::kDatabaseClosed);
  using Find = int (*)(FrontDoorNode&, FDNFind&);
  Find finds[] = {
      [](FrontDoorNode& d, FDNFind& c) { return d.findZones(c); },
      [](FrontDoorNode& d, FDNFind& c) { return d.findNets(c, 2); },
      [](FrontDoorNode& d, FDNFind& c) { return d.findNodes(c, 2, 280); },
      [](FrontDoorNode& d, FDNFind& c) { return d.findPoints(c, 2, 280, 1); },
      [](FrontDoorNode& d, FDNFind& c) { return d.findUser(c, "SMITH_"); },
      [](FrontDoorNode& d, FDNFind& c) { return d.findNext(c); },
  };
  for (Find find : finds) {
    FDNFind c;
    database.clearError();
    EXPECT_EQ(find(database, c), 1);
    EXPECT_EQ(c.done, 1);
    EXPECT_EQ(database.getError(), fdn_error::kDatabaseClosed);
  }
}

TEST_F(DatabaseOpen, PerUseIndexesAreOpenedOnlyAroundAQuery) {
  auto database = openDatabase(kDataPerUse | FrontDoorNode::perUseNodeIndex |
                               FrontDoorNode::perUseUserIndex | FrontDoorNode::perUsePhoneIndex);
  ASSERT_FALSE(database->isClosed());
  EXPECT_EQ(database->nodeIndexFile.isOpen + database->userIndexFile.isOpen +
                database->phoneIndexFile.isOpen,
            0);
  FDNFind cursor;
  EXPECT_EQ(database->findNodes(cursor, 2, 280), 0);
  EXPECT_EQ(database->findNext(cursor), 0);
  EXPECT_EQ(cursor.node, 1);
  EXPECT_EQ(database->findUser(cursor, "one_"), 0);
  EXPECT_EQ(database->nodeIndexFile.isOpen + database->userIndexFile.isOpen, 0);

  // Once the file is gone, a per-use search finds nothing and names it as changed: the
  // pages it would read are no longer those of the open.
  fs::rename(db / "NODELIST.FDX", db / "NODELIST.OLD");
  EXPECT_EQ(database->findAddress(cursor, AKA{2, 280, 1, 0}), 1);
  EXPECT_EQ(database->getError(), fdn_error::kListChanged);
  EXPECT_EQ(database->changedFile(), &database->nodeIndexFile);
}

}  // namespace
