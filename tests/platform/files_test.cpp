#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/file_text.h"
#include "../support/test_folder.h"
#include "platform/files/file_ops.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test_files::freshTestFolder("tessary-files");
    fs::create_directories(root / "Fd" / "NodeList");
    touch(root / "Fd" / "NodeList" / "NODELIST.fdx");
    touch(root / "Fd" / "setup.fd");
    ::setenv("TESSARY_DRIVE_C", root.c_str(), 1);
    ::unsetenv("TESSARY_DRIVE_Q");
  }
  void TearDown() override {
    ::unsetenv("TESSARY_DRIVE_C");
    fs::remove_all(root);
  }
  static void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

  fs::path root;
};

// Each case is checked twice: folders looked at afresh, and answered from kept listings.
TEST_F(FilesTest, HostPathMapping) {
  struct Case {
    const char* dos;
    fs::path expected;
  };
  const Case cases[] = {
      {"C:\\FD\\SETUP.FD", root / "Fd" / "setup.fd"},
      {"c:\\fd\\nodelist\\NodeList.FDX", root / "Fd" / "NodeList" / "NODELIST.fdx"},
      {"C:FD\\SETUP.FD", root / "Fd" / "setup.fd"},
      {"C:\\FD\\NODELIST\\", root / "Fd" / "NodeList" / ""},
      // Once a component is missing the rest stays as written: a file about to be made.
      {"C:\\FD\\New\\Out.TXT", root / "Fd" / "New" / "Out.TXT"},
      {"C:\\Fd\\drop.txt", root / "Fd" / "drop.txt"},
      // FD=C:\FD\ gives a doubled separator; the name must still be the folder's one name.
      {"C:\\FD\\\\SETUP.FD", root / "Fd" / "setup.fd"},
      {"C:\\Fd\\\\NodeList\\\\new.bsy", root / "Fd" / "NodeList" / "new.bsy"},
      // ".." at the root of a drive stays there, as in DOS: nothing above the drive's folder
      // can be named through it.
      {"C:\\..\\..\\x", root / "x"},
      {"C:..\\FD\\SETUP.FD", root / "Fd" / "setup.fd"},
      {"C:\\FD\\..\\..\\..\\FD\\.\\NODELIST\\", root / "Fd" / "NodeList" / ""},
  };
  platform::FileSystem& files = platform::fileSystem();
  for (const bool kept : {false, true}) {
    platform::keepDirectoryListings(kept);
    if (kept) {
      // Lists both folders, as the semaphore check and the busy file do.
      files.findFile("C:\\FD", "FDNC.NOW");
      files.findFile("C:\\FD\\NODELIST", "FDNC.NOW");
    }
    for (const Case& c : cases) {
      platform::HostPath hp = platform::toHostPath(c.dos);
      ASSERT_TRUE(hp.ok) << c.dos;
      EXPECT_EQ(hp.path, c.expected.string()) << c.dos << (kept ? " (kept listing)" : "");
    }
    // A host path in Linux form, as FD=/srv/fd gives, with the DOS separator added to it.
    std::string linuxStyle = root.string() + "/fd\\SETUP.FD";
    EXPECT_EQ(platform::toHostPath(linuxStyle).path, (root / "Fd" / "setup.fd").string());
    // Found in another case, or not there at all: the open says which (the folders as
    // listed, so that the listing answers).
    EXPECT_NE(files.openRead("C:\\Fd\\NodeList\\nodelist.FDX"), nullptr) << kept;
    EXPECT_NE(files.openRead("C:\\Fd\\NodeList\\NODELIST.fdx"), nullptr) << kept;
    EXPECT_EQ(files.openRead("C:\\Fd\\NodeList\\FDNODE.FDA"), nullptr) << kept;
    EXPECT_EQ(files.lastFailure().error, ENOENT) << kept;
  }
  platform::keepDirectoryListings(false);
}

// A folder is listed once and the listing kept; our own creates and deletes keep it true,
// and after forgetDirectoryListings a change made by another program is seen.
TEST_F(FilesTest, KeptListingsStayTrue) {
  platform::FileSystem& files = platform::fileSystem();
  platform::keepDirectoryListings(true);
  EXPECT_FALSE(files.findFile("C:\\FD", "FDNODE0.BSY"));
  ASSERT_NE(files.createExclusive("C:\\FD\\FDNODE0.BSY"), nullptr);
  EXPECT_TRUE(files.findFile("C:\\FD", "fdnode0.bsy"));
  EXPECT_EQ(platform::toHostPath("C:\\FD\\fdnode0.Bsy").path,
            (root / "Fd" / "FDNODE0.BSY").string());
  // The exclusive create still refuses the name in another case.
  EXPECT_EQ(files.createExclusive("C:\\FD\\fdnode0.bsy"), nullptr);
  EXPECT_EQ(files.lastFailure().error, EEXIST);
  ASSERT_TRUE(files.remove("C:\\FD\\fdnode0.bsy"));
  EXPECT_FALSE(fs::exists(root / "Fd" / "FDNODE0.BSY"));
  EXPECT_FALSE(files.findFile("C:\\FD", "FDNODE0.BSY"));
  ASSERT_NE(files.createTruncate("C:\\Fd\\Drop.Txt"), nullptr);
  EXPECT_EQ(platform::toHostPath("C:\\FD\\DROP.TXT").path, (root / "Fd" / "Drop.Txt").string());

  touch(root / "Fd" / "FDNC.NOW");
  platform::forgetDirectoryListings();
  EXPECT_TRUE(files.findFile("C:\\FD", "fdnc.now"));
  fs::remove(root / "Fd" / "FDNC.NOW");
  platform::forgetDirectoryListings();
  EXPECT_FALSE(files.findFile("C:\\FD", "FDNC.NOW"));
  platform::keepDirectoryListings(false);
}

TEST_F(FilesTest, UnmappedDriveNamesTheVariable) {
  platform::HostPath hp = platform::toHostPath("q:\\FD\\SETUP.FD");
  EXPECT_FALSE(hp.ok);
  EXPECT_EQ(hp.missingVariable, "TESSARY_DRIVE_Q");

  platform::FileSystem& files = platform::fileSystem();
  EXPECT_EQ(files.openRead("Q:\\FD\\SETUP.FD"), nullptr);
  EXPECT_EQ(files.lastFailure().missingVariable, "TESSARY_DRIVE_Q");
  EXPECT_EQ(files.lastFailure().error, ENOENT);
}

TEST_F(FilesTest, OpenReadReadsAndRefusesDirectoriesAndMissingFiles) {
  touch(root / "Fd" / "data.bin", "hello");
  platform::FileSystem& files = platform::fileSystem();
  auto file = files.openRead("C:\\FD\\DATA.BIN");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->size(), 5);
  char buffer[16] = {};
  EXPECT_EQ(file->read(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer), "hello");
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0);

  EXPECT_EQ(files.openRead("C:\\FD\\NODELIST"), nullptr);
  EXPECT_EQ(files.lastFailure().error, EISDIR);
  EXPECT_EQ(files.openRead("C:\\FD\\NOSUCH.DAT"), nullptr);
  EXPECT_EQ(files.lastFailure().error, ENOENT);
  EXPECT_EQ(files.lastFailure().hostPath, (root / "Fd" / "NOSUCH.DAT").string());
  EXPECT_EQ(platform::errorText(ENOENT), "No such file or directory");
}

// Anyone who may write the database folder may put a FIFO under a database file's name: a
// browser opening it must neither wait for a writer nor read from it.
TEST_F(FilesTest, OpenReadRefusesFifosAndDevicesAtOnceAndFollowsLinksToFiles) {
  ASSERT_EQ(::mkfifo((root / "Fd" / "FDPOINT.PVT").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root / "Fd" / "FDNET.PVT");
  touch(root / "Fd" / "real.fda", "data");
  fs::create_symlink(root / "Fd" / "real.fda", root / "Fd" / "FDNODE.FDA");
  platform::FileSystem& files = platform::fileSystem();
  for (const char* name : {"C:\\FD\\FDPOINT.PVT", "C:\\FD\\FDNET.PVT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.openRead(name), nullptr);
    EXPECT_EQ(files.lastFailure().error, platform::kNotRegularFile);
    EXPECT_EQ(platform::errorText(files.lastFailure().error), "Not a regular file");
  }
  auto linked = files.openRead("C:\\FD\\FDNODE.FDA");
  ASSERT_NE(linked, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(linked->read(buffer, sizeof buffer), 4);
}

TEST_F(FilesTest, ExclusiveCreateRefusesAnExistingNameInAnyCase) {
  platform::FileSystem& files = platform::fileSystem();
  auto first = files.createExclusive("C:\\FD\\FDNODE1.BSY");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->write("1", 1));
  EXPECT_EQ(files.createExclusive("C:\\FD\\FDNODE1.BSY"), nullptr);
  EXPECT_EQ(files.lastFailure().error, EEXIST);
  // The same DOS name in another case resolves to the file that is there.
  EXPECT_EQ(files.createExclusive("c:\\fd\\fdnode1.bsy"), nullptr);
  EXPECT_EQ(files.lastFailure().error, EEXIST);

  EXPECT_TRUE(files.remove("C:\\fd\\fdnode1.BSY"));
  EXPECT_FALSE(fs::exists(root / "Fd" / "FDNODE1.BSY"));
  EXPECT_FALSE(files.remove("C:\\FD\\FDNODE1.BSY"));
  EXPECT_NE(files.createExclusive("C:\\FD\\FDNODE1.BSY"), nullptr);
}

// A file we write gets exactly the name given: another file whose name differs only in case
// is never written. The folders on its way are found in any case, as for every other path.
TEST_F(FilesTest, CreateTruncateUsesExactlyTheGivenName) {
  touch(root / "Fd" / "drop.txt", "old contents");
  touch(root / "Fd" / "OUT.TXT", "not ours");
  platform::FileSystem& files = platform::fileSystem();
  {
    auto file = files.createTruncate("C:\\Fd\\drop.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("0\r", 2));
  }
  EXPECT_EQ(fs::file_size(root / "Fd" / "drop.txt"), 2u);
  {
    auto file = files.createTruncate("C:\\Fd\\out.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("0\r", 2));
  }
  EXPECT_EQ(fs::file_size(root / "Fd" / "out.txt"), 2u);
  EXPECT_EQ(fs::file_size(root / "Fd" / "OUT.TXT"), 8u);
  // C:\FD\NODELIST is the folder Fd/NodeList; the file in it is New.Txt as given, beside a
  // NEW.TXT that stays as it was.
  touch(root / "Fd" / "NodeList" / "NEW.TXT", "not ours");
  {
    auto file = files.createTruncate("C:\\FD\\NODELIST\\New.Txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("0\r", 2));
  }
  EXPECT_EQ(fs::file_size(root / "Fd" / "NodeList" / "New.Txt"), 2u);
  EXPECT_EQ(fs::file_size(root / "Fd" / "NodeList" / "NEW.TXT"), 8u);
  EXPECT_FALSE(fs::exists(root / "FD"));
  // A folder that is there in no case is not made.
  EXPECT_EQ(files.createTruncate("C:\\TEMP\\NEW.TXT"), nullptr);
  EXPECT_EQ(files.lastFailure().error, ENOENT);
  EXPECT_FALSE(fs::exists(root / "TEMP"));
  // Reading still finds FrontDoor's files in either case.
  EXPECT_NE(files.openRead("C:\\FD\\DROP.TXT"), nullptr);

  // Rewritten in place: longer, then shorter again, each exactly what was written.
  for (const std::string text : {"1\r2:280/100.0\r2\r280\r", "0\r"}) {
    auto file = files.createTruncate("C:\\Fd\\drop.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write(text.data(), text.size()));
    EXPECT_TRUE(file->close());
    std::ifstream in(root / "Fd" / "drop.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
  // Only a regular file is rewritten: not a device, and not a file behind a link, which
  // in a shared folder may be anyone's.
  EXPECT_EQ(files.createTruncate("/dev/null"), nullptr);
  EXPECT_EQ(files.lastFailure().error, platform::kNotRegularFile);
  fs::create_symlink(root / "Fd" / "drop.txt", root / "Fd" / "link.txt");
  EXPECT_EQ(files.createTruncate("C:\\Fd\\link.txt"), nullptr);
  EXPECT_EQ(files.lastFailure().error, ELOOP);
  EXPECT_EQ(fs::file_size(root / "Fd" / "drop.txt"), 2u);
}

TEST_F(FilesTest, FindFileIgnoresCaseAndTakesRegularFilesOnly) {
  touch(root / "Fd" / "fdnc.now");
  fs::create_directories(root / "Fd" / "FDNLFREZ.ALL");
  platform::FileSystem& files = platform::fileSystem();
  EXPECT_TRUE(files.findFile("C:\\FD\\", "FDNC.NOW"));
  EXPECT_TRUE(files.findFile("C:\\FD", "FdNc.NoW"));
  EXPECT_FALSE(files.findFile("C:\\FD\\", "FDNLFREZ.ALL"));
  EXPECT_FALSE(files.findFile("C:\\FD\\", "FDNLFREZ.1"));
  EXPECT_FALSE(files.findFile("Q:\\FD\\", "FDNC.NOW"));
  // A folder that matches too must not hide the file, whichever the directory lists first.
  fs::create_directories(root / "Fd" / "FDNC.NOW");
  EXPECT_TRUE(files.findFile("C:\\FD\\", "FDNC.NOW"));
}

}  // namespace

namespace {

std::string readWhole(platform::FileHandle& file) {
  char buffer[64] = {};
  const long got = file.read(buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace

// Files opened in a held folder: any case of a name, and the answers of openRead (a folder
// is EISDIR, a FIFO or device no regular file, a link to a file followed), looked up afresh
// and from kept listings.
TEST_F(FilesTest, OpensInAHeldFolderAnswerAsOpensByPath) {
  const fs::path folder = root / "Fd" / "NodeList";
  touch(folder / "NODELIST.fdx", "index");
  touch(folder / "fdnode.FDA", "records");
  fs::create_directories(folder / "FDNET.PVT");
  ASSERT_EQ(::mkfifo((folder / "FDPOINT.PVT").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "PHONE.FDA");
  touch(root / "elsewhere.txt", "linked");
  fs::create_symlink(root / "elsewhere.txt", folder / "NETWORKS");
  struct Case {
    const char* name;
    int error;
    const char* text;
  } cases[] = {
      {"NODELIST.FDX", 0, "index"},
      {"nodelist.fdx", 0, "index"},
      {"FDNODE.FDA", 0, "records"},
      {"NETWORKS", 0, "linked"},
      {"FDNET.PVT", EISDIR, ""},
      {"FDPOINT.PVT", platform::kNotRegularFile, ""},
      {"PHONE.FDA", platform::kNotRegularFile, ""},
      {"USERLIST.FDX", ENOENT, ""},
  };
  platform::FileSystem& files = platform::fileSystem();
  for (bool kept : {false, true}) {
    platform::keepDirectoryListings(kept);
    std::shared_ptr<platform::Folder> held = files.openFolder("C:\\FD\\NODELIST\\");
    ASSERT_NE(held, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kept ? ", listings kept" : ""));
      std::unique_ptr<platform::FileHandle> file = files.openReadIn(*held, c.name);
      if (c.error != 0) {
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(files.lastFailure().error, c.error);
        continue;
      }
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(readWhole(*file), c.text);
    }
  }
  platform::keepDirectoryListings(false);
  EXPECT_EQ(files.openFolder("C:\\FD\\NOSUCH\\"), nullptr);
  EXPECT_EQ(files.lastFailure().error, ENOENT);
}

// A folder renamed away and another put under its name: opens in the held folder still
// find the old files, and the name is known to lead elsewhere now.
TEST_F(FilesTest, AHeldFolderKeepsItsFilesWhenAnotherTakesItsName) {
  const fs::path folder = root / "Fd" / "NodeList";
  touch(folder / "FDNODE.FDA", "old");
  platform::FileSystem& files = platform::fileSystem();
  std::shared_ptr<platform::Folder> held = files.openFolder("C:\\FD\\NODELIST");
  ASSERT_NE(held, nullptr);
  platform::FileIdentity before;
  ASSERT_TRUE(files.identityIn(*held, "fdnode.fda", before));
  EXPECT_EQ(before.size, 3);
  EXPECT_FALSE(files.folderReplaced(*held));

  fs::rename(folder, root / "Fd" / "Old");
  fs::create_directories(folder);
  touch(folder / "FDNODE.FDA", "new!");
  EXPECT_TRUE(files.folderReplaced(*held));
  auto file = files.openReadIn(*held, "FDNODE.FDA");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readWhole(*file), "old");
  platform::FileIdentity now;
  ASSERT_TRUE(file->identity(now));
  EXPECT_EQ(now, before);

  fs::remove_all(root / "Fd" / "Old");
  EXPECT_EQ(files.openReadIn(*held, "FDNODE.FDA"), nullptr);
  EXPECT_EQ(files.lastFailure().error, ENOENT);
  EXPECT_FALSE(files.identityIn(*held, "FDNODE.FDA", now));
  EXPECT_TRUE(files.folderReplaced(*held));
}

// A busy file made in a held folder: new names only, in any case, never through a link.
TEST_F(FilesTest, ExclusiveCreateInAHeldFolder) {
  const fs::path folder = root / "Fd" / "NodeList";
  touch(folder / "fdnode0.bsy");
  fs::create_symlink(root / "target.txt", folder / "FDNODE1.BSY");
  platform::FileSystem& files = platform::fileSystem();
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "listings kept" : "looked up afresh");
    platform::keepDirectoryListings(kept);
    std::shared_ptr<platform::Folder> held = files.openFolder("C:\\FD\\NODELIST\\");
    ASSERT_NE(held, nullptr);
    for (const char* taken : {"FDNODE0.BSY", "FDNODE1.BSY"}) {
      EXPECT_EQ(files.createExclusiveIn(*held, taken), nullptr) << taken;
      EXPECT_EQ(files.lastFailure().error, EEXIST) << taken;
    }
    EXPECT_FALSE(fs::exists(root / "target.txt"));
    auto made = files.createExclusiveIn(*held, "FDNODE2.BSY");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->write("2", 1));
    made.reset();
    EXPECT_EQ(test_files::readFile(folder / "FDNODE2.BSY"), "2");
    // The listing it keeps knows of the new file.
    EXPECT_EQ(files.createExclusiveIn(*held, "fdnode2.bsy"), nullptr);
    EXPECT_EQ(files.lastFailure().error, EEXIST);
    fs::remove(folder / "FDNODE2.BSY");
  }
  platform::keepDirectoryListings(false);
}
