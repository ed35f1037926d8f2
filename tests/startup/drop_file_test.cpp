#include "startup/drop_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../nodelist/record_fixture.h"
#include "nodelist/front_door_node.h"
#include "platform/files/files.h"

namespace {

const char* nodelistText =
    "Zone,2,Zone_Two,Somewhere,Zone_Coordinator,49-30-111,9600,CM\r\n"
    "Host,280,Net_280,Some_City,Net_Host,49-30-222,2400,XA\r\n"
    ",100,Fido_Node,Some_City,John_Doe,1-555-0100,9600,CM,XA\r\n";
const char* privateText =
    "Host,281,Private_Net,Hidden_City,Private_Host,49-40-333,9600,CM\r\n"
    ",1,Private_Node,Hidden_City,Private_Sysop,-Unpublished-,14400,XA,V32B\r\n";
const char* pointText =
    "Boss,2:280/100\r\n"
    ",1,Point_One,Some_City,Point_Sysop,49-30-555-101,2400,MO\r\n";
const char* nodesText = "2:280/200|Held System|Record Town|Rec Sysop|49-89-555-200|9600|CM,XA|12\n";
const char* phoneText =
    "DIAL  0  00\n  49-30  0/\n  1-  001-\nEND\n"
    "COST  3  9\n  49-30  5\n  1-  8\nEND\n";

class DropFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string nodelist = files_.input("NODELIST.042", nodelistText);
    std::string netList = files_.input("private.txt", privateText);
    std::string points = files_.input("points.txt", pointText);
    std::string nodes = files_.input("nodes.txt", nodesText);
    std::string phones = files_.input("FDNODE.CTL", phoneText);
    folder_ = files_.compile(
        "db", {"--private", netList, "--points", points, "--nodes", nodes, "--phone", phones,
               "--country", "49", "--setup", "--home", "2:280/100", nodelist});
    database_ = std::make_unique<FrontDoorNode>(folder_.c_str(), "", 0);
    ASSERT_FALSE(database_->isClosed());
  }

  std::string write(FDNFind* chosen) {
    std::string name = files_.path("OUT.TXT").string();
    std::string err;
    EXPECT_TRUE(writeDropFile(name, chosen, err));
    EXPECT_EQ(err, "");
    return readFile(name);
  }

  CompiledDatabase files_{"drop"};
  std::string folder_;
  std::unique_ptr<FrontDoorNode> database_;
};

TEST_F(DropFile, OneRecordForEachStorage) {
  struct Case {
    AKA address;
    const char* expected;
  };
  const Case cases[] = {
      {{2, 280, 100, 0},
       "1\r2:280/100.0\r2\r280\r100\r0\rFido Node\rSome City\rJohn Doe\r9600\r8\r"
       "1-555-0100\r001-555-0100\rCM,XA\r"},
      {{2, 281, 1, 0},
       "1\r2:281/1.0\r2\r281\r1\r0\rPrivate Node\rHidden City\rPrivate Sysop\r14400\r9\r"
       "-Unpublished-\r-Unpublished-\rXA,V32B\r"},
      {{2, 280, 100, 1},
       "1\r2:280/100.1\r2\r280\r100\r1\rPoint One\rSome City\rPoint Sysop\r2400\r5\r"
       "49-30-555-101\r0-555-101\rMO\r"},
      {{2, 280, 200, 0},
       "1\r2:280/200.0\r2\r280\r200\r0\rHeld System\rRecord Town\rRec Sysop\r9600\r12\r"
       "49-89-555-200\r089-555-200\rCM,XA\r"},
  };
  for (const Case& c : cases) {
    FDNFind cursor;
    ASSERT_EQ(database_->findAddress(cursor, c.address), 0);
    EXPECT_EQ(write(&cursor), c.expected) << c.address.net << "/" << c.address.node;
  }
}

// Bytes patched into each storage of the compiled database: the record stays 14 lines, a
// control byte is a blank, and a CP437 letter (0x80 to 0xFF) is kept as it is, since the
// readers of the file are DOS programs.
TEST_F(DropFile, StoredTextsKeepCp437LettersAndBlankControlBytes) {
  struct Case {
    const char* file;
    std::string from;
    std::string to;
    AKA address;
    int line;  // 1-based line of the drop file
    const char* expected;
  };
  const Case cases[] = {
      // A bare CR cuts the nodelist line where it stands; the escape before it is a blank.
      {"NODELIST.042",
       ",100,Fido_Node,Some_City,John_Doe,1-555-0100,9600,CM,XA",
       std::string(",100,Fido\x1bNode,Some_City,John_Doe,1-555-0100,9600,CM\rXA"),
       {2, 280, 100, 0},
       7,
       "Fido Node"},
      {"FDNODE.FDA",
       "Held System",
       std::string("Held\rSystem"),
       {2, 280, 200, 0},
       7,
       "Held System"},
      {"FDNODE.FDA", "Rec Sysop", std::string("Rec\nSysop"), {2, 280, 200, 0}, 9, "Rec Sysop"},
      // Through the dial string: the translation of 1- is 001-.
      {"PHONE.FDA", "001-", std::string("0\x7f\x01-"), {2, 280, 100, 0}, 13, "0  -555-0100"},
      {"FDNET.PVT",
       "Private_Node",
       std::string("Private\tNode"),
       {2, 281, 1, 0},
       7,
       "Private Node"},
      {"FDPOINT.PVT",
       "Point_Sysop",
       std::string("Point\x0cSysop"),
       {2, 280, 100, 1},
       9,
       "Point Sysop"},
      {"NODELIST.042", "John_Doe", "J\x81rgen_\x9a", {2, 280, 100, 0}, 9, "J\x81rgen \x9a"},
      {"FDNODE.FDA",
       "Held System",
       "H\x82ld \x80yst\xffm",
       {2, 280, 200, 0},
       7,
       "H\x82ld \x80yst\xffm"},
      {"FDPOINT.PVT", "Point_Sysop", "P\x94int_S\xe1sop", {2, 280, 100, 1}, 9, "P\x94int S\xe1sop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.expected);
    const std::filesystem::path file = files_.path("db/" + std::string(c.file));
    const std::string original = readFile(file);
    std::string patched = original;
    const std::size_t at = patched.find(c.from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(c.from.size(), c.to.size());
    patched.replace(at, c.from.size(), c.to);
    writeFile(file, patched);

    FrontDoorNode database(folder_.c_str(), "", 0);
    ASSERT_FALSE(database.isClosed());
    FDNFind cursor;
    ASSERT_EQ(database.findAddress(cursor, c.address), 0);
    const std::string drop = write(&cursor);
    writeFile(file, original);

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t cr; (cr = drop.find('\r', start)) != std::string::npos; start = cr + 1)
      lines.push_back(drop.substr(start, cr - start));
    EXPECT_EQ(start, drop.size()) << "nothing after the last carriage return";
    ASSERT_EQ(lines.size(), 14u) << drop;
    for (const std::string& l : lines) {
      for (char ch : l) {
        EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F)
            << "byte " << int(static_cast<unsigned char>(ch)) << " in " << l;
      }
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(c.line - 1)], c.expected);
  }
}

TEST_F(DropFile, NothingChosenEmptiesAnOldFile) {
  writeFile(files_.path("OUT.TXT"), std::string(500, 'x'));
  EXPECT_EQ(write(nullptr), "0\r");
}

TEST_F(DropFile, NoCostIsWrittenUnsigned) {
  FDNFind cursor;
  ASSERT_EQ(database_->findAddress(cursor, {2, 280, 100, 0}), 0);
  database_->close();
  ASSERT_NE(database_->open(), 0);
  // The cursor is from before the reopen: its details still read, its cost is refused.
  EXPECT_EQ(write(&cursor),
            "1\r2:280/100.0\r2\r280\r100\r0\rFido Node\rSome City\rJohn Doe\r9600\r65535\r"
            "1-555-0100\r\rCM,XA\r");
}

// The drop-file folder is often shared: what another user made of the name is refused,
// never written through, and never waited on.
TEST_F(DropFile, APlantedLinkFifoOrFolderIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    std::string reason;
  };
  const std::filesystem::path victim = files_.path("victim.txt");
  const std::vector<Case> cases{
      {"a link to another's file",
       [&](const std::filesystem::path& p) { std::filesystem::create_symlink(victim, p); },
       "Is a symbolic link, which is not written through"},
      {"a link to a name not there yet",
       [&](const std::filesystem::path& p) {
         std::filesystem::create_symlink(files_.path("made.txt"), p);
       },
       "Is a symbolic link, which is not written through"},
      {"a FIFO nobody reads",
       [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       platform::errorText(ENXIO)},
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       platform::errorText(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(victim, "the victim's own lines\n");
    const std::filesystem::path drop = files_.path("node.txt");
    std::filesystem::remove_all(drop);
    c.plant(drop);
    std::string err;
    EXPECT_FALSE(writeDropFile(drop.string(), nullptr, err));
    EXPECT_EQ(err, "Unable to write drop file " + drop.string() + ": " + c.reason + "\n");
    EXPECT_EQ(readFile(victim), "the victim's own lines\n");
    EXPECT_FALSE(std::filesystem::exists(files_.path("made.txt")));
  }
  // A FIFO with a reader is opened at once and refused as no regular file.
  const std::filesystem::path fifo = files_.path("read.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string err;
  EXPECT_FALSE(writeDropFile(fifo.string(), nullptr, err));
  ::close(reader);
  EXPECT_EQ(err, "Unable to write drop file " + fifo.string() + ": Not a regular file\n");
}

// A file system whose drop file fails at the step asked for.
class FailingFiles : public platform::FileSystem {
 public:
  enum class Step { kCreate, kWrite, kClose };
  explicit FailingFiles(Step step) : step_(step) {}

  class Handle : public platform::FileHandle {
   public:
    explicit Handle(Step step) : step_(step) {}
    long read(void*, std::size_t) override { return -1; }
    bool write(const void*, std::size_t) override {
      if (step_ != Step::kWrite) return true;
      error_ = ENOSPC;
      return false;
    }
    bool seek(uint64_t) override { return true; }
    int64_t size() override { return 0; }
    int error() const override { return error_; }
    bool close() override {
      if (step_ != Step::kClose) return true;
      error_ = EIO;
      return false;
    }

   private:
    Step step_;
    int error_ = 0;
  };

  std::unique_ptr<platform::FileHandle> openRead(std::string_view) override { return nullptr; }
  std::unique_ptr<platform::FileHandle> createExclusive(std::string_view) override {
    return nullptr;
  }
  std::unique_ptr<platform::FileHandle> createTruncate(std::string_view) override {
    if (step_ == Step::kCreate) {
      failure_ = {EACCES, "/x/OUT.TXT", {}};
      return nullptr;
    }
    return std::make_unique<Handle>(step_);
  }
  bool remove(std::string_view) override { return false; }
  bool findFile(std::string_view, std::string_view) override { return false; }
  const platform::FileFailure& lastFailure() const override { return failure_; }

 private:
  Step step_;
  platform::FileFailure failure_;
};

TEST(DropFileFailure, EveryFailureIsReportedWithNameAndReason) {
  struct Case {
    FailingFiles::Step step;
    int error;
  };
  const Case cases[] = {{FailingFiles::Step::kCreate, EACCES},
                        {FailingFiles::Step::kWrite, ENOSPC},
                        {FailingFiles::Step::kClose, EIO}};
  for (const Case& c : cases) {
    FailingFiles files(c.step);
    platform::setFileSystem(&files);
    std::string err;
    bool written = writeDropFile("OUT.TXT", nullptr, err);
    platform::setFileSystem(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(err, "Unable to write drop file OUT.TXT: " + platform::errorText(c.error) + "\n");
  }

  // A real folder that is not there.
  std::string err;
  EXPECT_FALSE(writeDropFile("/nonexistent-tessary-folder/OUT.TXT", nullptr, err));
  EXPECT_EQ(err, "Unable to write drop file /nonexistent-tessary-folder/OUT.TXT: " +
                     platform::errorText(ENOENT) + "\n");
}

TEST(DropFileFormat, ChosenRecordWithoutDatabase) {
  DropRecord record;
  record.address = {65535, 1, 2, 3};
  record.baudRate = 4294967295u;
  record.cost = -2;
  EXPECT_EQ(formatDropFile(&record),
            "1\r65535:1/2.3\r65535\r1\r2\r3\r\r\r\r4294967295\r65534\r\r\r\r");
}

}  // namespace
