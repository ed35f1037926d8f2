#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ascii_case.h"

namespace platform {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name matches name without regard to case; empty when none.
std::string matchInDirectory(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (equalNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

class PosixFile final : public FileHandle {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool close() override {
    if (fd_ < 0) return true;
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
      error_ = errno;
      return false;
    }
    return true;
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
    }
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
    }
    return true;
  }
  bool seek(uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return false;
    }
    return true;
  }
  int64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = errno;
      return -1;
    }
    return st.st_size;
  }
  int error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

class HostFileSystem final : public FileSystem {
 public:
  std::unique_ptr<FileHandle> openRead(std::string_view dosPath) override {
    return open(dosPath, O_RDONLY);
  }
  std::unique_ptr<FileHandle> createExclusive(std::string_view dosPath) override {
    return open(dosPath, O_WRONLY | O_CREAT | O_EXCL);
  }
  std::unique_ptr<FileHandle> createTruncate(std::string_view dosPath) override {
    return open(dosPath, O_WRONLY | O_CREAT | O_TRUNC);
  }
  bool remove(std::string_view dosPath) override {
    HostPath hp = resolve(dosPath);
    if (!hp.ok) return false;
    if (::unlink(hp.path.c_str()) != 0) {
      fail(errno, hp.path);
      return false;
    }
    return true;
  }
  bool findFile(std::string_view dosDirectory, std::string_view name) override {
    std::string dir(dosDirectory);
    std::string hostDir = ".";
    if (!dir.empty()) {
      HostPath hp = resolve(dir);
      if (!hp.ok) return false;
      hostDir = hp.path;
    }
    // Every entry that matches counts: FDNC.NOW may sit beside a folder fdnc.now.
    DIR* d = ::opendir(hostDir.c_str());
    if (!d) return false;
    std::string base = hostDir;
    if (base.back() != '/') base += '/';
    bool found = false;
    while (dirent* e = ::readdir(d)) {
      if (!equalNoCase(e->d_name, name)) continue;
      struct stat st;
      std::string full = base + e->d_name;
      if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = true;
        break;
      }
    }
    ::closedir(d);
    return found;
  }
  const FileFailure& lastFailure() const override { return failure_; }

 private:
  HostPath resolve(std::string_view dosPath) {
    HostPath hp = toHostPath(dosPath);
    if (!hp.ok) {
      failure_ = {ENOENT, {}, hp.missingVariable};
    }
    return hp;
  }
  void fail(int error, const std::string& path) { failure_ = {error, path, {}}; }
  std::unique_ptr<FileHandle> open(std::string_view dosPath, int flags) {
    HostPath hp = resolve(dosPath);
    if (!hp.ok) return nullptr;
    int fd = ::open(hp.path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
      fail(errno, hp.path);
      return nullptr;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(EISDIR, hp.path);
        return nullptr;
      }
    }
    return std::make_unique<PosixFile>(fd);
  }
  FileFailure failure_;
};

HostFileSystem hostFileSystem;
FileSystem* current = &hostFileSystem;

}  // namespace

HostPath toHostPath(std::string_view dosText) {
  HostPath result;
  std::string text(dosText);
  for (char& c : text)
    if (c == '\\') c = '/';

  std::string prefix;
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    char letter = static_cast<char>(text[0] & ~0x20);
    std::string variable = std::string("TESSARY_DRIVE_") + letter;
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped) {
      result.missingVariable = variable;
      return result;
    }
    prefix = mapped;
    text.erase(0, 2);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    if (!text.empty() && text.front() == '/') text.erase(0, 1);
  } else if (!text.empty() && text.front() == '/') {
    prefix = "/";
    text.erase(0, 1);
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
  std::string path = prefix;
  bool resolving = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (!last && !path.empty() && path.back() != '/') path += '/';
      continue;
    }
    std::string candidate = path + part;
    if (resolving && part != "." && part != ".." && !exists(candidate)) {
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

FileSystem& fileSystem() { return *current; }
void setFileSystem(FileSystem* replacement) {
  current = replacement ? replacement : &hostFileSystem;
}

std::string errorText(int error) {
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
