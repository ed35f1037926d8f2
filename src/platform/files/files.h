#pragma once
// FrontDoor keeps DOS-style paths (C:\FD\NODELIST\). They become host paths only here, at
// the moment a file is opened, searched or deleted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct HostPath {
  bool ok = false;
  std::string path;             // the host path (valid when ok)
  std::string missingVariable;  // TESSARY_DRIVE_<letter> when a drive has no mapping
  bool listedAbsent = false;    // the folder's kept listing has no entry of that name
};

// How the last component of a path is looked up. FrontDoor's files may be stored in
// either case; a file we are asked to write gets exactly the name we were given. The folders
// on the way are found in either case with both, as a DOS path means them.
enum class NameMatch { kAnyCase, kExact };

// DOS text -> host path: "\" becomes "/", a drive "X:" becomes $TESSARY_DRIVE_X, and a
// folder that does not exist as written is matched without regard to case, as is the last
// component with kAnyCase.
HostPath toHostPath(std::string_view dosText, NameMatch match = NameMatch::kAnyCase);
// The same host text with nothing looked up: what toHostPath gives whenever the path exists
// as written.
HostPath asWrittenHostPath(std::string_view dosText);

// With keep on, case-insensitive look-ups read each directory once and keep the listing,
// which our own creates and deletes keep true; only a program that makes all its changes
// through fileSystem() may turn it on. forgetDirectoryListings lets go of them when other
// programs may have changed the folders (the browser: at every semaphore check). Off at start.
void keepDirectoryListings(bool keep);
void forgetDirectoryListings();

// Why the last open/create/delete failed: the errno value, the host path tried and, for an
// unmapped drive, the variable to set. Kept per thread of failures, read by start-up messages.
struct FileFailure {
  int error = 0;
  std::string hostPath;
  std::string missingVariable;
};

// What tells one file from another that took its name: a file replaced under the name, or
// rewritten to another length, is not the file that was read before.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A folder held open, so that the files of one set are all read from the same folder even
// when its name is given to another folder meanwhile (a database swapped in whole).
class Folder {
 public:
  explicit Folder(std::string dosPath) : dosPath_(std::move(dosPath)) {}
  virtual ~Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // The folder as it was named: "C:\FD\NODELIST\", with its separator at the end.
  const std::string& dosPath() const { return dosPath_; }

 private:
  std::string dosPath_;
};

class FileHandle {
 public:
  virtual ~FileHandle() = default;
  // Reads up to length bytes; returns the count read (0 at the end), or -1 with error().
  virtual long read(void* dest, std::size_t length) = 0;
  // Writes all bytes; false on failure.
  virtual bool write(const void* src, std::size_t length) = 0;
  virtual bool seek(uint64_t offset) = 0;
  // Reads up to length bytes at offset: seek and read, or one call where the handle can;
  // where the handle stands afterwards is not said.
  virtual long readAt(uint64_t offset, void* dest, std::size_t length) {
    return seek(offset) ? read(dest, length) : -1;
  }
  virtual int64_t size() = 0;
  virtual int error() const = 0;  // errno of the last failure, 0 after a short read
  // The open file's identity; false where the handle cannot tell.
  virtual bool identity(FileIdentity&) { return false; }
  // Closes now, so a writer learns of a failed close that the destructor would have to
  // ignore; false with error(). Later calls do nothing.
  virtual bool close() { return true; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Read-only open of a regular file (a link to one will do); a FIFO or device fails at
  // once with kNotRegularFile, a folder with EISDIR. nullptr on failure, with lastFailure().
  virtual std::unique_ptr<FileHandle> openRead(std::string_view dosPath) = 0;
  // Atomic create of a new file (O_CREAT|O_EXCL); an existing name fails with EEXIST.
  virtual std::unique_ptr<FileHandle> createExclusive(std::string_view dosPath) = 0;
  // Create a file for writing, or rewrite one, under exactly the name given (a file whose
  // name differs only in case is left alone; the folders are found in any case): what lies past the
  // last byte written is cut off at close (close() reports a failure to cut). Only a regular file:
  // a link under the name fails with ELOOP, a FIFO or device with kNotRegularFile.
  virtual std::unique_ptr<FileHandle> createTruncate(std::string_view dosPath) = 0;
  virtual bool remove(std::string_view dosPath) = 0;
  // True when the DOS directory holds a regular file with this name (case ignored).
  virtual bool findFile(std::string_view dosDirectory, std::string_view name) = 0;
  virtual const FileFailure& lastFailure() const = 0;

  // The folder, held open; nullptr on failure, with lastFailure(). Where files cannot be
  // opened by folder, the folder is its name, and files in it are opened by whole path.
  virtual std::shared_ptr<Folder> openFolder(std::string_view dosPath) {
    return std::make_shared<Folder>(std::string(dosPath));
  }
  // As openRead, of a file in the folder (name without separators, in any case).
  virtual std::unique_ptr<FileHandle> openReadIn(Folder& folder, std::string_view name) {
    return openRead(folder.dosPath() + std::string(name));
  }
  // As createExclusive, of a new file in the folder (name without separators): a name there in
  // any case is EEXIST, and a link under the name is never followed.
  virtual std::unique_ptr<FileHandle> createExclusiveIn(Folder& folder, std::string_view name) {
    return createExclusive(folder.dosPath() + std::string(name));
  }
  // As remove, of a file in the folder (name without separators, as it was created).
  virtual bool removeIn(Folder& folder, std::string_view name) {
    return remove(folder.dosPath() + std::string(name));
  }
  // The identity of a file in the folder without opening it; false when it is not there
  // or cannot be told.
  virtual bool identityIn(Folder&, std::string_view, FileIdentity&) { return false; }
  // True when the folder's name now leads to another folder, or to none.
  virtual bool folderReplaced(Folder&) { return false; }
};

// The host file system; tests may replace it (nullptr restores the host).
FileSystem& fileSystem();
void setFileSystem(FileSystem* replacement);

// The system's text for an errno value.
std::string errorText(int error);

// The folder a user without FrontDoor keeps the database in: $XDG_DATA_HOME/tessary, or
// ~/.local/share/tessary. Empty when neither variable gives an absolute folder.
std::string defaultDataFolder();

// A host path as the user would look for it: relative ones put under the current directory.
std::string absoluteHostPath(const std::string& hostPath);

}  // namespace platform
