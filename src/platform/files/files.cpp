#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <typeinfo>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/file_ops.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The names in the folder open as fd, "." and ".." too unless left out, read from where the
// descriptor stands. A folder of a few dozen names takes two calls into a small buffer.
bool readEntries(int fd, std::vector<std::string>& entries, bool withDots) {
  // Room for a database folder's names at once.
  entries.reserve(16);
  alignas(dirent64) char buffer[2048];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      if (withDots || (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0))
        entries.emplace_back(e->d_name);
      at += e->d_reclen;
    }
  }
}

// The names in folder dir, "." and "..", too: the C library's listing would take a status
// and 32 KB first.
bool readEntries(const std::string& dir, std::vector<std::string>& entries) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = readEntries(fd, entries, true);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// Directory listings, kept while the program asks for it (keepDirectoryListings) until the
// next forgetDirectoryListings: a run resolves a dozen names in the database folder, and one
// listing answers them all. Our own creates and deletes keep the listing true.
class ListingCache {
 public:
  // The listing of dir; nullptr when it cannot be read.
  const std::vector<std::string>* names(const std::string& dir) {
    if (keep_) {
      auto it = listings_.find(dir);
      if (it != listings_.end()) return &it->second;
    }
    std::vector<std::string> entries;
    if (!readEntries(dir, entries)) return nullptr;
    if (!keep_) {
      scratch_ = std::move(entries);
      return &scratch_;
    }
    return &listings_.emplace(dir, std::move(entries)).first->second;
  }
  void keep(bool on) {
    keep_ = on;
    listings_.clear();
  }
  bool keeping() const { return keep_; }
  void added(const std::string& path) {
    std::vector<std::string>* entries = cached(path);
    if (entries == nullptr) return;
    const std::string name = baseName(path);
    if (std::find(entries->begin(), entries->end(), name) == entries->end())
      entries->push_back(name);
  }
  bool has(const std::string& dir) const { return listings_.count(dir) != 0; }
  enum class Listed { unknown, present, absent };
  // What the kept listings say of path: present when an entry has exactly its name (or it is
  // a listed folder), absent when no entry matches even without regard to case.
  Listed lookUp(const std::string& path) {
    if (!path.empty() && path.back() == '/') return has(path) ? Listed::present : Listed::unknown;
    const std::vector<std::string>* entries = cached(path);
    if (entries == nullptr) return Listed::unknown;
    const std::string name = baseName(path);
    bool caseless = false;
    for (const std::string& entry : *entries) {
      if (entry == name) return Listed::present;
      caseless = caseless || equalNoCase(entry, name);
    }
    return caseless ? Listed::unknown : Listed::absent;
  }
  void removed(const std::string& path) {
    if (std::vector<std::string>* entries = cached(path)) std::erase(*entries, baseName(path));
  }
  void clear() { listings_.clear(); }

 private:
  static std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash + 1);
  }
  static std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  std::vector<std::string>* cached(const std::string& path) {
    auto it = listings_.find(directoryOf(path));
    return it == listings_.end() ? nullptr : &it->second;
  }
  bool keep_ = false;
  std::map<std::string, std::vector<std::string>> listings_;
  std::vector<std::string> scratch_;
};

ListingCache g_listings;
// Moves on whenever the kept listings are let go: a held folder's listing goes with them.
uint64_t g_listingGeneration = 1;

// The entries of dir whose names match name without regard to case.
std::vector<std::string> matchesInDirectory(const std::string& dir, std::string_view name) {
  std::vector<std::string> found;
  if (const std::vector<std::string>* entries = g_listings.names(dir.empty() ? "." : dir)) {
    for (const std::string& entry : *entries)
      if (equalNoCase(entry, name)) found.push_back(entry);
  }
  return found;
}

// The entry of dir whose name matches name without regard to case; empty when none.
std::string matchInDirectory(const std::string& dir, std::string_view name) {
  std::vector<std::string> found = matchesInDirectory(dir, name);
  return found.empty() ? std::string() : found.front();
}

FileIdentity identityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size};
}

class PosixFile final : public FileHandle {
 public:
  // cutAtEnd: the file is rewritten in place, and what lies past the last byte written
  // goes at close.
  explicit PosixFile(int fd, bool cutAtEnd = false) : fd_(fd), cutAtEnd_(cutAtEnd) {}
  // A file read only, whose status was just taken: its identity needs no second look.
  PosixFile(int fd, const struct stat& st) : fd_(fd), cutAtEnd_(false), opened_(identityOf(st)) {
    known_ = true;
  }
  ~PosixFile() override {
    if (fd_ < 0) return;
    cutTail();
    ::close(fd_);
  }
  bool close() override {
    if (fd_ < 0) return true;
    const bool cut = cutTail();
    if (!cut) error_ = errno;
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
      error_ = errno;
      return false;
    }
    return cut;
  }
  long read(void* dest, std::size_t length) override {
    std::size_t done = 0;
    auto* p = static_cast<char*>(dest);
    while (done < length) {
      ssize_t n = ::read(fd_, p + done, length - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return -1;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
      if (atKnownEnd(position_ + done)) break;
    }
    position_ += done;
    if (done < length) error_ = 0;
    return static_cast<long>(done);
  }
  bool write(const void* src, std::size_t length) override {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(src);
    while (done < length) {
      ssize_t n = ::write(fd_, p + done, length - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      done += static_cast<std::size_t>(n);
      position_ += static_cast<uint64_t>(n);
    }
    return true;
  }
  long readAt(uint64_t offset, void* dest, std::size_t length) override {
    std::size_t done = 0;
    auto* p = static_cast<char*>(dest);
    while (done < length) {
      ssize_t n = ::pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return -1;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
      if (atKnownEnd(offset + done)) break;
    }
    if (done < length) error_ = 0;
    return static_cast<long>(done);
  }
  bool seek(uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return false;
    }
    position_ = offset;
    return true;
  }
  int64_t size() override {
    // A read-only file is the file it was when opened: one that grew or shrank since is
    // another file to its readers, who compare identities, size and all.
    if (known_) return opened_.size;
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      return -1;
    }
    return st.st_size;
  }
  int error() const override { return error_; }
  bool identity(FileIdentity& out) override {
    if (known_) {
      out = opened_;
      return true;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      return false;
    }
    out = identityOf(st);
    return true;
  }

 private:
  // A pipe or terminal has no length to cut (EINVAL); any other failure would leave the old
  // tail behind the new bytes.
  bool cutTail() {
    if (!cutAtEnd_) return true;
    cutAtEnd_ = false;
    return ::ftruncate(fd_, static_cast<off_t>(position_)) == 0 || errno == EINVAL;
  }
  // Bytes read up to where the file ended at open are all there is: asking for more would
  // only be told so.
  bool atKnownEnd(uint64_t reached) const {
    return known_ && reached >= static_cast<uint64_t>(opened_.size);
  }
  int fd_;
  bool cutAtEnd_;
  uint64_t position_ = 0;
  int error_ = 0;
  // Read-only opens know their file's identity from the open.
  bool known_ = false;
  FileIdentity opened_;
};

// The answer for a regular file, a folder (EISDIR) or anything else.
int regularFileError(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
}

// A name the folder itself holds: a name with a separator in it goes by whole path.
bool plainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || c == '\\') return false;
  }
  return true;
}

class HostFolder final : public Folder {
 public:
  HostFolder(std::string dosPath, std::string hostPath, int fd)
      : Folder(std::move(dosPath)), hostPath_(std::move(hostPath)), fd_(fd) {}
  ~HostFolder() override { ::close(fd_); }
  int fd() const { return fd_; }
  const std::string& hostPath() const { return hostPath_; }
  // Device and inode of the folder held (size 0); a descriptor's folder stays the same one,
  // so it is looked at once.
  bool identity(FileIdentity& out) {
    if (!identityKnown_) {
      struct stat st;
      if (::fstat(fd_, &st) != 0) return false;
      identity_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 0};
      identityKnown_ = true;
    }
    out = identity_;
    return true;
  }
  // The entry for name: itself when it is there as written, else one that matches it without
  // regard to case; ENOENT when none does. With the listings kept, the listing answers.
  int entryFor(std::string_view name, std::string& entry, bool& tryAsWritten) {
    tryAsWritten = false;
    // A run that keeps listings lists the folder once: a name it lacks (FDNET.PVT of a
    // database without one) then costs nothing.
    if (keptNames() == nullptr && g_listings.keeping()) list();
    const bool listed = keptNames() != nullptr;
    if (!listed) {
      entry.assign(name);
      tryAsWritten = true;
      return 0;
    }
    return matchListed(name, entry);
  }
  // After a name as written was not there: the entry that matches it in another case.
  int caselessEntry(std::string_view name, std::string& entry) {
    if (!list()) return ENOENT;
    const int e = matchListed(name, entry);
    return e == 0 && entry == name ? ENOENT : e;
  }
  // Whether any entry has the name in any case, from a listing taken now unless one is kept;
  // a folder that cannot be listed has only the name as written to go by.
  bool anyCaseTaken(std::string_view name) {
    if (keptNames() == nullptr && !list()) return false;
    std::string entry;
    return matchListed(name, entry) == 0;
  }
  // Our own create and delete keep a kept listing true.
  void added(const std::string& entry) {
    if (keptNames() != nullptr) names_.push_back(entry);
  }
  void removed(const std::string& entry) { std::erase(names_, entry); }
  // One path for messages: the folder's name and the entry.
  std::string pathOf(const std::string& entry) const {
    return hostPath_ + (hostPath_.empty() || hostPath_.back() == '/' ? "" : "/") + entry;
  }

 private:
  const std::vector<std::string>* keptNames() const {
    return generation_ == g_listingGeneration && listed_ ? &names_ : nullptr;
  }
  bool list() {
    names_.clear();
    listed_ = false;
    // The listing is of the held folder, not of whatever bears its name now; read through
    // its own descriptor, which nothing else reads entries from.
    if (entriesRead_ && ::lseek(fd_, 0, SEEK_SET) != 0) return false;
    entriesRead_ = true;
    if (!readEntries(fd_, names_, false)) {
      names_.clear();
      return false;
    }
    listed_ = true;
    generation_ = g_listings.keeping() ? g_listingGeneration : 0;
    return true;
  }
  int matchListed(std::string_view name, std::string& entry) const {
    const std::string* caseless = nullptr;
    for (const std::string& candidate : names_) {
      if (candidate == name) {
        entry = candidate;
        return 0;
      }
      if (caseless == nullptr && equalNoCase(candidate, name)) caseless = &candidate;
    }
    if (caseless == nullptr) return ENOENT;
    entry = *caseless;
    return 0;
  }
  std::string hostPath_;
  int fd_;
  std::vector<std::string> names_;
  bool listed_ = false;
  bool entriesRead_ = false;  // the descriptor's place in the entries has moved
  uint64_t generation_ = 0;
  bool identityKnown_ = false;
  FileIdentity identity_;
};

// The folder as ours, or nullptr for one a replaced file system made.
HostFolder* hostFolder(Folder& folder) {
  return typeid(folder) == typeid(HostFolder) ? static_cast<HostFolder*>(&folder) : nullptr;
}

class HostFileSystem final : public FileSystem {
 public:
  std::unique_ptr<FileHandle> openRead(std::string_view dosPath) override {
    return open(dosPath, O_RDONLY);
  }
  std::unique_ptr<FileHandle> createExclusive(std::string_view dosPath) override {
    return open(dosPath, O_WRONLY | O_CREAT | O_EXCL);
  }
  // Rewritten in place rather than emptied at open: emptying frees the blocks that the
  // new contents then take again, which on ext4 costs more than the whole lookup. The folder
  // may be shared: a link planted under the name is not written through, and a FIFO or
  // device is no file to rewrite.
  std::unique_ptr<FileHandle> createTruncate(std::string_view dosPath) override {
    return open(dosPath, O_WRONLY | O_CREAT | O_NOFOLLOW, true, NameMatch::kExact);
  }
  bool remove(std::string_view dosPath) override {
    HostPath hp = resolve(dosPath);
    if (!hp.ok) return false;
    if (::unlink(hp.path.c_str()) != 0) {
      fail(errno, hp.path);
      return false;
    }
    g_listings.removed(hp.path);
    return true;
  }
  bool findFile(std::string_view dosDirectory, std::string_view name) override {
    const std::string dir(dosDirectory);
    std::string base;
    auto listing = [&base](std::string hostDir) {
      if (hostDir.back() != '/') hostDir += '/';
      base = std::move(hostDir);
      return g_listings.names(base);
    };
    const std::vector<std::string>* entries = nullptr;
    if (dir.empty()) {
      entries = listing(".");
    } else {
      // A folder that can be listed as written is the one a look-up would find.
      HostPath hp = asWrittenHostPath(dir);
      if (hp.ok) entries = listing(hp.path);
      if (entries == nullptr) {
        hp = resolve(dir);
        if (!hp.ok) return false;
        entries = listing(hp.path);
      }
    }
    if (entries == nullptr) return false;
    // Every entry that matches counts: FDNC.NOW may sit beside a folder fdnc.now.
    for (const std::string& entry : *entries) {
      if (!equalNoCase(entry, name)) continue;
      struct stat st;
      if (::stat((base + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    }
    return false;
  }
  const FileFailure& lastFailure() const override { return failure_; }

  std::shared_ptr<Folder> openFolder(std::string_view dosPath) override {
    // As written first: a folder there under its own name needs no look-up.
    HostPath hp = asWrittenHostPath(dosPath);
    int fd = -1;
    int e = hp.ok ? openFolderAt(hp.path, fd) : ENOENT;
    if (e == ENOENT || e == ENOTDIR) {
      hp = resolve(dosPath);
      if (!hp.ok) return nullptr;
      e = openFolderAt(hp.path, fd);
    }
    if (e != 0) {
      fail(e, hp.path);
      return nullptr;
    }
    return std::make_shared<HostFolder>(std::string(dosPath), std::move(hp.path), fd);
  }
  std::unique_ptr<FileHandle> openReadIn(Folder& folder, std::string_view name) override {
    HostFolder* host = hostFolder(folder);
    if (host == nullptr || !plainName(name)) return FileSystem::openReadIn(folder, name);
    std::string entry;
    bool asWritten = false;
    int e = host->entryFor(name, entry, asWritten);
    int fd = -1;
    struct stat st;
    if (e == 0) e = openEntry(*host, entry, fd, st);
    if (e == ENOENT && asWritten && host->caselessEntry(name, entry) == 0) {
      e = openEntry(*host, entry, fd, st);
    }
    if (e != 0) {
      fail(e, host->pathOf(e == ENOENT && entry.empty() ? std::string(name) : entry));
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd, st);
  }
  std::unique_ptr<FileHandle> createExclusiveIn(Folder& folder, std::string_view name) override {
    HostFolder* host = hostFolder(folder);
    if (host == nullptr || !plainName(name)) return FileSystem::createExclusiveIn(folder, name);
    const std::string entry(name);
    // As by path: a name taken in another case is taken.
    int e = host->anyCaseTaken(name) ? EEXIST : fileOps().before(FileOp::kCreate, entry);
    int fd = -1;
    if (e == 0) {
      fd = ::openat(host->fd(), entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
      if (fd < 0) e = errno;
    }
    if (e != 0) {
      fail(e, host->pathOf(entry));
      return nullptr;
    }
    host->added(entry);
    return std::make_unique<PosixFile>(fd);
  }
  bool removeIn(Folder& folder, std::string_view name) override {
    HostFolder* host = hostFolder(folder);
    if (host == nullptr || !plainName(name)) return FileSystem::removeIn(folder, name);
    const std::string entry(name);
    if (::unlinkat(host->fd(), entry.c_str(), 0) != 0) {
      fail(errno, host->pathOf(entry));
      return false;
    }
    host->removed(entry);
    return true;
  }
  bool identityIn(Folder& folder, std::string_view name, FileIdentity& out) override {
    HostFolder* host = hostFolder(folder);
    if (host == nullptr || !plainName(name)) return false;
    std::string entry;
    bool asWritten = false;
    if (host->entryFor(name, entry, asWritten) != 0) return false;
    struct stat st;
    bool found = ::fstatat(host->fd(), entry.c_str(), &st, 0) == 0;
    if (!found && errno == ENOENT && asWritten && host->caselessEntry(name, entry) == 0) {
      found = ::fstatat(host->fd(), entry.c_str(), &st, 0) == 0;
    }
    if (!found || !S_ISREG(st.st_mode)) return false;
    out = identityOf(st);
    return true;
  }
  bool folderReplaced(Folder& folder) override {
    HostFolder* host = hostFolder(folder);
    if (host == nullptr) return false;
    FileIdentity held;
    if (!host->identity(held)) return true;
    struct stat named;
    if (::stat(host->hostPath().c_str(), &named) != 0) return true;
    return held.device != static_cast<uint64_t>(named.st_dev) ||
           held.inode != static_cast<uint64_t>(named.st_ino);
  }

 private:
  // A link to the folder is the user's own choice; it is followed once, here.
  static int openFolderAt(const std::string& path, int& fd) {
    fd = -1;
    if (const int e = fileOps().before(FileOp::kOpenFolder, path)) return e;
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
  }
  // Opens an entry of the folder for reading; never waits for a FIFO's other end.
  static int openEntry(HostFolder& folder, const std::string& entry, int& fd, struct stat& st) {
    fd = -1;
    if (const int e = fileOps().before(FileOp::kOpenRead, entry)) return e;
    const int opened = ::openat(folder.fd(), entry.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return errno;
    const int error = ::fstat(opened, &st) != 0 ? errno : regularFileError(st);
    if (error != 0) {
      ::close(opened);
      return error;
    }
    fd = opened;
    return 0;
  }
  HostPath resolve(std::string_view dosPath, NameMatch match = NameMatch::kAnyCase) {
    HostPath hp = toHostPath(dosPath, match);
    if (!hp.ok) {
      failure_ = {ENOENT, {}, hp.missingVariable};
    }
    return hp;
  }
  void fail(int error, const std::string& path) { failure_ = {error, path, {}}; }
  std::unique_ptr<FileHandle> open(std::string_view dosPath, int flags, bool cutAtEnd = false,
                                   NameMatch match = NameMatch::kAnyCase) {
    // Never waits for a FIFO's other end: such a name is refused below.
    const bool mustBeRegular = (flags & O_EXCL) == 0;
    const int openFlags = flags | O_CLOEXEC | (mustBeRegular ? O_NONBLOCK : 0);
    HostPath hp;
    int fd = -1;
    // A name that is there as written is the one a look-up would find: one open, no look
    // at the folders first. Not for a name to create in any case: one taken in another case
    // is taken.
    if ((flags & O_CREAT) == 0 || match == NameMatch::kExact) {
      hp = asWrittenHostPath(dosPath);
      if (hp.ok && g_listings.lookUp(hp.path) == ListingCache::Listed::unknown) {
        fd = ::open(hp.path.c_str(), openFlags, 0644);
        if (fd < 0 && errno != ENOENT && errno != ENOTDIR) {
          fail(errno, hp.path);
          return nullptr;
        }
      }
    }
    if (fd < 0) {
      hp = resolve(dosPath, match);
      if (!hp.ok) return nullptr;
      // The folder's listing of this run has no such name: asking the system would only say so.
      if (hp.listedAbsent && (flags & O_CREAT) == 0) {
        fail(ENOENT, hp.path);
        return nullptr;
      }
      fd = ::open(hp.path.c_str(), openFlags, 0644);
    }
    if (fd < 0) {
      fail(errno, hp.path);
      return nullptr;
    }
    if ((flags & O_CREAT) != 0) g_listings.added(hp.path);
    if (mustBeRegular) {
      struct stat st;
      int error = 0;
      if (::fstat(fd, &st) != 0) {
        error = errno;
      } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
      } else if (!S_ISREG(st.st_mode)) {
        error = kNotRegularFile;
      }
      // O_NONBLOCK stays: on a regular file, the only kind let through, it changes nothing.
      if (error != 0) {
        ::close(fd);
        fail(error, hp.path);
        return nullptr;
      }
    }
    return std::make_unique<PosixFile>(fd, cutAtEnd);
  }
  FileFailure failure_;
};

HostFileSystem hostFileSystem;
FileSystem* current = &hostFileSystem;

// A path below a drive's folder, its "." and ".." taken as DOS takes them: ".." at the
// root of the drive stays there, so C:\..\..\x is C:\x and never leaves the drive's folder.
std::string withinDrive(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    std::string part = text.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != "." && !part.empty()) {
      parts.push_back(std::move(part));
    }
    start = slash + 1;
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  // A folder named with its separator keeps it.
  if (!joined.empty() && !text.empty() && text.back() == '/') joined += '/';
  return joined;
}

}  // namespace

namespace {

// The host text of a DOS path, before any look at the disk: the prefix (a drive's folder or
// "/") and the rest. False, with the variable to set, for a drive without a mapping.
bool splitHostText(std::string_view dosText, HostPath& result, std::string& prefix,
                   std::string& text) {
  // "\" becomes "/", and runs of them one: the same folder always has the same name.
  text.resize(dosText.size());
  std::size_t length = 0;
  for (char c : dosText) {
    if (c == '\\') c = '/';
    if (c != '/' || length == 0 || text[length - 1] != '/') text[length++] = c;
  }
  text.resize(length);

  prefix.clear();
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    char letter = static_cast<char>(text[0] & ~0x20);
    std::string variable = std::string("TESSARY_DRIVE_") + letter;
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped) {
      result.missingVariable = variable;
      return false;
    }
    prefix = mapped;
    text.erase(0, 2);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    if (!text.empty() && text.front() == '/') text.erase(0, 1);
    text = withinDrive(text);
  } else if (!text.empty() && text.front() == '/') {
    prefix = "/";
    text.erase(0, 1);
  }
  return true;
}

}  // namespace

HostPath asWrittenHostPath(std::string_view dosText) {
  HostPath result;
  std::string prefix;
  std::string text;
  if (!splitHostText(dosText, result, prefix, text)) return result;
  result.ok = true;
  result.path = prefix + text;
  if (result.path.empty()) result.path = ".";
  return result;
}

HostPath toHostPath(std::string_view dosText, NameMatch lookup) {
  HostPath result;
  std::string prefix;
  std::string text;
  if (!splitHostText(dosText, result, prefix, text)) return result;

  // A file to write in the current or a named root folder keeps its name: nothing to look up.
  if (lookup == NameMatch::kExact && !text.empty() && text.find('/') == std::string::npos) {
    result.ok = true;
    result.path = prefix + text;
    return result;
  }

  // The usual case, a name that exists as written, costs one lstat, or none when the folder
  // was listed in this run; a name the listing lacks in any case is not there.
  const bool checkedWhole = !text.empty();
  if (checkedWhole) {
    std::string whole = prefix + text;
    const ListingCache::Listed listed = g_listings.lookUp(whole);
    if (listed != ListingCache::Listed::unknown || exists(whole)) {
      result.ok = true;
      result.listedAbsent = listed == ListingCache::Listed::absent;
      result.path = std::move(whole);
      return result;
    }
  }

  // Walk the components; one that does not exist as written is looked up without regard
  // to case. Once a component is missing, the rest is kept as written (a file to create).
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    parts.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  // The longest leading part that exists as written needs no look at its components.
  auto joined = [&](std::size_t count) {
    std::string path = prefix;
    for (std::size_t i = 0; i < count; ++i) {
      if (parts[i].empty()) continue;
      if (!path.empty() && path.back() != '/') path += '/';
      path += parts[i];
    }
    return path;
  };
  // A folder listed in this run is known to be there.
  auto folderExists = [&](std::size_t count) {
    const std::string folder = joined(count);
    return g_listings.has(folder + "/") || exists(folder);
  };
  std::size_t known = parts.size() - 1;
  while (known > 0 && !folderExists(known)) --known;
  std::string path = joined(known);
  if (known > 0 && !path.empty() && path.back() != '/') path += '/';
  bool resolving = true;
  for (std::size_t i = known; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    // The file to write keeps its name; the folders it goes in are found as for reading.
    if (last && lookup == NameMatch::kExact) resolving = false;
    if (part.empty()) {
      if (!last && !path.empty() && path.back() != '/') path += '/';
      continue;
    }
    std::string candidate = path + part;
    // The whole name was looked for above.
    const bool missing = (last && checkedWhole && candidate == prefix + text) || !exists(candidate);
    if (resolving && part != "." && part != ".." && missing) {
      std::string dir = path.empty() ? "." : path;
      std::string match = matchInDirectory(dir, part);
      if (!match.empty()) {
        candidate = path + match;
      } else {
        resolving = false;
      }
    }
    path = candidate;
    if (!last) path += '/';
  }
  result.ok = true;
  result.path = path.empty() ? "." : path;
  return result;
}

void keepDirectoryListings(bool keep) {
  g_listings.keep(keep);
  ++g_listingGeneration;
}
void forgetDirectoryListings() {
  g_listings.clear();
  ++g_listingGeneration;
}

FileSystem& fileSystem() { return *current; }
void setFileSystem(FileSystem* replacement) {
  current = replacement ? replacement : &hostFileSystem;
}

std::string errorText(int error) {
  // The database's files keep their error in 16 bits, where this one is 64536.
  if (error == kNotRegularFile || error == static_cast<uint16_t>(kNotRegularFile))
    return "Not a regular file";
  char buffer[256];
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text ? text : "Unknown error";
}

std::string defaultDataFolder() {
  // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/tessary";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/tessary";
  return {};
}

std::string absoluteHostPath(const std::string& hostPath) {
  if (!hostPath.empty() && hostPath.front() == '/') return hostPath;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return hostPath;
  std::string path(buffer);
  if (path.back() != '/') path += '/';
  return hostPath == "." ? buffer : path + hostPath;
}

}  // namespace platform
