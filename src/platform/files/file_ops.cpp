#include "platform/files/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

static_assert(kWholePath == AT_FDCWD, "kWholePath is the process's folder");

// A planted tree of folders inside a folder that is to go must not keep us going for ever.
constexpr int kDeepestTree = 16;

void fill(const struct stat& st, FileInfo& info) {
  info.regular = S_ISREG(st.st_mode);
  info.folder = S_ISDIR(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.size = st.st_size;
}

int result(int r) { return r == 0 ? 0 : errno; }

FileOps hostOps;
FileOps* current = &hostOps;

}  // namespace

const char* fileOpName(FileOp op) {
  switch (op) {
    case FileOp::kMakeFolder:
      return "mkdir";
    case FileOp::kOpenFolder:
      return "open folder";
    case FileOp::kCreate:
      return "create";
    case FileOp::kOpenRead:
      return "open";
    case FileOp::kRead:
      return "read";
    case FileOp::kWrite:
      return "write";
    case FileOp::kSync:
      return "fsync";
    case FileOp::kClose:
      return "close";
    case FileOp::kStat:
      return "stat";
    case FileOp::kSetMode:
      return "chmod";
    case FileOp::kSetGroup:
      return "chgrp";
    case FileOp::kList:
      return "list";
    case FileOp::kExchange:
      return "exchange";
    case FileOp::kRename:
      return "rename";
    case FileOp::kLink:
      return "link";
    case FileOp::kUnlink:
      return "unlink";
    case FileOp::kRemoveFolder:
      return "rmdir";
  }
  return "?";
}

int FileOps::before(FileOp, std::string_view) { return 0; }

int FileOps::makeFolder(const std::string& path, unsigned mode) {
  if (int e = before(FileOp::kMakeFolder, path)) return e;
  return result(::mkdir(path.c_str(), static_cast<mode_t>(mode)));
}

int FileOps::openFolder(int folder, const std::string& name, int& fd) {
  fd = -1;
  if (int e = before(FileOp::kOpenFolder, name)) return e;
  fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

int FileOps::createIn(int folder, const std::string& name, unsigned mode, int& fd) {
  fd = -1;
  if (int e = before(FileOp::kCreate, name)) return e;
  fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(mode));
  return fd < 0 ? errno : 0;
}

int FileOps::openReadIn(int folder, const std::string& name, int& fd, bool followLink) {
  fd = -1;
  if (int e = before(FileOp::kOpenRead, name)) return e;
  // O_NONBLOCK: a FIFO planted under the name would hold the open until someone writes.
  const int opened = ::openat(folder, name.c_str(),
                              O_RDONLY | (followLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return errno;
  struct stat st;
  const int looked = ::fstat(opened, &st) == 0 ? 0 : errno;
  if (looked != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return looked != 0 ? looked : kNotRegularFile;
  }
  const int flags = ::fcntl(opened, F_GETFL);
  if (flags < 0 || ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int e = errno;
    ::close(opened);
    return e;
  }
  fd = opened;
  return 0;
}

int FileOps::writeAll(int fd, std::string_view bytes) {
  if (int e = before(FileOp::kWrite, {})) return e;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int FileOps::readAll(int fd, std::string& bytes, std::size_t limit) {
  if (int e = readUpTo(fd, bytes, limit + 1)) return e;
  return bytes.size() > limit ? E2BIG : 0;
}

int FileOps::readUpTo(int fd, std::string& bytes, std::size_t count) {
  bytes.clear();
  if (int e = before(FileOp::kRead, {})) return e;
  // Straight into the string, sized from the file: a whole list in one read, not hundreds
  // of pieces copied on and regrown. One byte more than the size sees a file that grew.
  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  std::size_t room = kPiece;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) room = static_cast<std::size_t>(st.st_size) + 1;
  bytes.resize(std::min(room, count));
  std::size_t have = 0;
  while (have < count) {
    if (have == bytes.size()) bytes.resize(std::min(count, have + have / 2 + kPiece));
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      bytes.resize(have);
      return e;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  bytes.resize(have);
  return 0;
}

int FileOps::sync(int fd) {
  if (int e = before(FileOp::kSync, {})) return e;
  return result(::fsync(fd));
}

void FileOps::startWriteback(int fd) {
#if defined(__linux__)
  static_cast<void>(::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE));
#else
  static_cast<void>(fd);
#endif
}

int FileOps::close(int fd) {
  if (fd < 0) return 0;
  if (int e = before(FileOp::kClose, {})) {
    ::close(fd);  // the descriptor goes anyway, as after a failed close
    return e;
  }
  return result(::close(fd));
}

int FileOps::statAt(int folder, const std::string& name, FileInfo& info) {
  info = {};
  if (int e = before(FileOp::kStat, name)) return e;
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  fill(st, info);
  return 0;
}

int FileOps::statOf(int fd, FileInfo& info) {
  info = {};
  if (int e = before(FileOp::kStat, {})) return e;
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  fill(st, info);
  return 0;
}

int FileOps::setMode(int fd, unsigned mode) {
  if (int e = before(FileOp::kSetMode, {})) return e;
  return result(::fchmod(fd, static_cast<mode_t>(mode)));
}

int FileOps::setGroup(int fd, unsigned group) {
  if (int e = before(FileOp::kSetGroup, {})) return e;
  return result(::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group)));
}

int FileOps::setOwner(int fd, unsigned owner, unsigned group) {
  if (int e = before(FileOp::kSetGroup, {})) return e;
  return result(::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)));
}

int FileOps::list(int folder, const std::string& name, std::vector<std::string>& names) {
  names.clear();
  if (int e = before(FileOp::kList, name)) return e;
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  errno = 0;
  while (dirent* entry = ::readdir(d)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
    errno = 0;
  }
  const int e = errno;
  ::closedir(d);
  return e;
}

int FileOps::exchange(const std::string& a, const std::string& b) {
  if (int e = before(FileOp::kExchange, b)) return e;
  return result(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
}

int FileOps::rename(const std::string& from, const std::string& to) {
  if (int e = before(FileOp::kRename, to)) return e;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: look first, then rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return result(::rename(from.c_str(), to.c_str()));
}

int FileOps::link(const std::string& from, const std::string& to) {
  if (int e = before(FileOp::kLink, to)) return e;
  return result(::link(from.c_str(), to.c_str()));
}

int FileOps::unlinkAt(int folder, const std::string& name) {
  if (int e = before(FileOp::kUnlink, name)) return e;
  return result(::unlinkat(folder, name.c_str(), 0));
}

int FileOps::removeFolderAt(int folder, const std::string& name) {
  if (int e = before(FileOp::kRemoveFolder, name)) return e;
  return result(::unlinkat(folder, name.c_str(), AT_REMOVEDIR));
}

int FileOps::removeTree(const std::string& path) { return removeTreeAt(kWholePath, path, 0); }

int FileOps::removeTreeAt(int folder, const std::string& name, int depth) {
  FileInfo info;
  if (int e = statAt(folder, name, info)) return e == ENOENT ? 0 : e;
  if (!info.folder) {
    const int e = unlinkAt(folder, name);
    return e == ENOENT ? 0 : e;
  }
  if (depth > kDeepestTree) return ELOOP;
  int fd = -1;
  if (int e = openFolder(folder, name, fd)) return e == ENOENT ? 0 : e;
  std::vector<std::string> names;
  int failure = list(fd, ".", names);
  for (const std::string& entry : names) {
    if (int e = removeTreeAt(fd, entry, depth + 1); e != 0 && failure == 0) failure = e;
  }
  close(fd);
  if (failure != 0) return failure;
  const int e = removeFolderAt(folder, name);
  return e == ENOENT ? 0 : e;
}

FileOps& fileOps() { return *current; }
void setFileOps(FileOps* replacement) { current = replacement ? replacement : &hostOps; }

unsigned currentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<unsigned>(mask);
}

bool ownedByUs(const FileInfo& info) { return info.owner == static_cast<unsigned>(::geteuid()); }

}  // namespace platform
