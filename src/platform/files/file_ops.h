#pragma once
// The calls a program makes to write files into folders that other users may write too.
// They never follow a link at the last step of a name, never block on a FIFO, and name every
// failure by its errno. Each goes through one place first, before(), so that a test can make
// any single one of them fail, or stop the process there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FileOp {
  kMakeFolder,
  kOpenFolder,
  kCreate,
  kOpenRead,
  kRead,
  kWrite,
  kSync,
  kClose,
  kStat,
  kSetMode,
  kSetGroup,
  kList,
  kExchange,
  kRename,
  kLink,
  kUnlink,
  kRemoveFolder,
};
const char* fileOpName(FileOp op);

// The folder of the process for names that are whole paths.
inline constexpr int kWholePath = -100;

// An errno-like code for a name that is there but no regular file (a FIFO, a device, a
// folder where a file was expected); errorText() says so.
inline constexpr int kNotRegularFile = -1000;

struct FileInfo {
  bool regular = false;
  bool folder = false;
  bool link = false;
  unsigned mode = 0;  // permission bits with set-user, set-group and sticky
  unsigned owner = 0;
  unsigned group = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Called with every operation before it is made; a non-zero answer is its errno, and the
  // operation is not made. The host's answers 0.
  virtual int before(FileOp op, std::string_view what);

  // mkdir; EEXIST when anything has the name.
  int makeFolder(const std::string& path, unsigned mode);
  // A folder's descriptor; a link at the last step is refused (ELOOP or ENOTDIR).
  int openFolder(int folder, const std::string& name, int& fd);
  // A new file for writing (O_CREAT|O_EXCL|O_NOFOLLOW): EEXIST for any name already there,
  // a planted link included. mode goes through the umask.
  int createIn(int folder, const std::string& name, unsigned mode, int& fd);
  // A regular file for reading, without following a link at the last step (unless
  // followLink: a file of the user's own choosing) and without waiting for a FIFO's writer:
  // anything else fails with ELOOP or kNotRegularFile.
  int openReadIn(int folder, const std::string& name, int& fd, bool followLink = false);
  int writeAll(int fd, std::string_view bytes);
  // At most limit bytes; E2BIG when the file holds more.
  int readAll(int fd, std::string& bytes, std::size_t limit);
  // The first count bytes, fewer at the end of the file.
  int readUpTo(int fd, std::string& bytes, std::size_t count);
  int sync(int fd);
  // Starts writing the file's data to the disk without waiting for it, so that a sync of
  // several files later waits for them together; only a hint, which cannot fail.
  void startWriteback(int fd);
  int close(int fd);
  // lstat (fd < 0 and name empty: not allowed); statOf: fstat.
  int statAt(int folder, const std::string& name, FileInfo& info);
  int statOf(int fd, FileInfo& info);
  int setMode(int fd, unsigned mode);
  int setGroup(int fd, unsigned group);
  int setOwner(int fd, unsigned owner, unsigned group);
  // The names in a folder, without "." and "..".
  int list(int folder, const std::string& name, std::vector<std::string>& names);
  // Swaps two names atomically; EINVAL, ENOSYS or EOPNOTSUPP where the file system cannot.
  int exchange(const std::string& a, const std::string& b);
  // Renames, never over an existing name (EEXIST).
  int rename(const std::string& from, const std::string& to);
  int link(const std::string& from, const std::string& to);
  int unlinkAt(int folder, const std::string& name);
  int removeFolderAt(int folder, const std::string& name);
  // A folder and everything below it; links are removed, never followed. 0 when it is gone
  // (or was never there).
  int removeTree(const std::string& path);

 private:
  int removeTreeAt(int folder, const std::string& name, int depth);
};

// The process's operations; tests may replace them (nullptr restores the host's).
FileOps& fileOps();
void setFileOps(FileOps* replacement);

// The process's umask, without changing it.
unsigned currentUmask();
// Whether a folder's owner is this process's user.
bool ownedByUs(const FileInfo& info);

}  // namespace platform
