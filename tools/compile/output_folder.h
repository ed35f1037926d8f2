#pragma once
// Writes a database into a new folder beside the target and swaps it into place only when
// every file is complete, so a reader never sees half a database. An unfinished folder is
// removed again. An existing target is replaced only when it is empty or holds a compiled
// database and nothing else. The folder beside the target may be writable by others: the
// work folder is ours alone (0700) until the swap, and no file is written through a link.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_ops.h"
#include "result.h"

namespace compile {

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // Absolute, normalised target; extension is that of the NODELIST.<EXT> to be written.
  // Fails when the target cannot be used; warns of work folders of earlier compiles that
  // were stopped before they could clean up.
  Result<> begin(const std::filesystem::path& target, std::string_view extension);
  // A new file in the work folder. Its data goes to the disk at once, but it counts as
  // written only when syncWritten has synced it (at the latest when no more descriptors
  // may be opened for the next file).
  Result<> write(std::string_view name, std::string_view bytes);
  // Syncs every file written since the last call: a full disk may show only then, and a
  // database swapped in must not lose its blocks afterwards. One after the other, each sync
  // would wait for the disk on its own.
  Result<> syncWritten();
  // Swaps the database into place. Its warnings say what went wrong once the new database
  // was in place, or was carried over from the old one (an old folder that could not be
  // removed, a group that could not be kept, a shared file left behind).
  Result<> commit();
  // Removes the unfinished work folder; fails naming it when that fails.
  Result<> discard();

  const std::filesystem::path& target() const { return target_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path work_;
  std::string extension_;
  std::vector<std::string> warnings_;  // of the commit under way
  struct Written {
    int fd;
    std::string name;
  };
  std::vector<Written> unsynced_;  // open until synced
  // A semaphore or busy file carried into the work folder, as the copy made there.
  struct Carried {
    std::string name;
    int fd;  // open on the copy (-1: none could be had)
    uint64_t device, inode;
  };
  std::vector<Carried> carried_;
  int workFd_ = -1;
  int oldFd_ = -1;  // the target's folder from the carry-over to the end of the commit
  uint64_t workDevice_ = 0, workInode_ = 0;
  unsigned workMode_ = 0, workGroup_ = 0;
  bool active_ = false;

  Result<> commitSteps();
  Result<> carryOver();
  Result<> rememberCopy(const std::string& name);
  void forgetCopies();
  // After the swap: keeps only the copies whose originals went from the old folder, then
  // removes those still as made.
  void clearOld();
  void keepCopiesLeftAlone();
  void removeLeftCopies();
  Result<> makeBusyFile(int folder, const std::string& name, const platform::FileInfo& like);
  // required: a file that must come along; else one that may be gone or odd (a warning).
  Result<> copyFile(int fromFd, const std::string& name, std::size_t limit, bool required = false);
  Result<> swapIntoPlace(bool targetExists);
  void removeOld(const std::filesystem::path& old);
};

// The name FDNC.NOW's text is written under before it is linked into place.
inline constexpr const char* kFreezeTextPrefix = ".tessary-freeze-";

// A browser's busy file, FDNODE<hex>.<task or BSY>, in any case.
bool busyFileName(const std::string& name);

// A file of the database in dir, read without following a link: nullopt when it is not
// there, and with a warning when it is no regular file or bigger than limit; fails when it
// cannot be read.
Result<std::optional<std::string>> readDatabaseFile(const std::filesystem::path& dir,
                                                    const std::string& name, std::size_t limit);

// The extension of the raw nodelist the database in dir names (upper case), empty when its
// NODELIST.FDX cannot tell (none, or not ours); fails when it is there but cannot be read.
Result<std::string> databaseExtension(const std::filesystem::path& dir);

// The target folder as an absolute path without a trailing separator.
std::filesystem::path normalisedTarget(const std::filesystem::path& target);

}  // namespace compile
