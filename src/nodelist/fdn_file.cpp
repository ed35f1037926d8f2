#include "nodelist/fdn_file.h"

#include <cerrno>
#include <cstring>

void FDNFile::clearError() { error = 0; }

void FDNFile::setError(uint16_t code) { error = code; }

FDNFile::~FDNFile() { close(); }

bool FDNFile::setPath(const char* fullName) {
  std::size_t length = fullName ? std::strlen(fullName) : 0;
  path.fill(0);
  if (length >= path.size()) return false;
  if (length) std::memcpy(path.data(), fullName, length);
  return true;
}

bool FDNFile::open() {
  if (stream) return true;
  if (path[0] == 0) {
    setError(ENAMETOOLONG);
    return false;
  }
  platform::FileSystem& fs = platform::fileSystem();
  stream = fs.openRead(path.data());
  if (!stream) {
    int code = fs.lastFailure().error;
    setError(static_cast<uint16_t>(code ? code : ENOENT));
    return false;
  }
  position_ = 0;
  isOpen = 1;
  return true;
}

bool FDNFile::close() {
  if (!stream) return false;
  // Closing a read-only handle cannot lose data; the handle reports nothing on close.
  stream.reset();
  isOpen = 0;
  position_ = 0;
  return true;
}

bool FDNFile::seek(int32_t offset, uint16_t origin) {
  if (!stream) {
    setError(EBADF);
    return false;
  }
  int64_t target = offset;
  if (origin == kFromCurrent) {
    target += position_;
  } else if (origin == kFromEnd) {
    int64_t size = stream->size();
    if (size < 0) {
      setError(static_cast<uint16_t>(stream->error()));
      return false;
    }
    target += size;
  } else if (origin != kFromStart) {
    setError(EINVAL);
    return false;
  }
  if (target < 0) {
    setError(EINVAL);
    return false;
  }
  if (!stream->seek(static_cast<uint64_t>(target))) {
    setError(static_cast<uint16_t>(stream->error()));
    return false;
  }
  position_ = target;
  return true;
}

int64_t FDNFile::size() {
  if (!stream) return -1;
  return stream->size();
}

bool FDNFile::read(void* buffer, uint16_t itemSize, uint16_t count, bool mustReadAll) {
  if (!stream) {
    setError(EBADF);
    return false;
  }
  std::size_t wanted = static_cast<std::size_t>(itemSize) * count;
  long got = wanted ? stream->read(buffer, wanted) : 0;
  if (got < 0) {
    setError(static_cast<uint16_t>(stream->error()));
    return false;
  }
  position_ += got;
  std::size_t items = itemSize ? static_cast<std::size_t>(got) / itemSize : 0;
  if (mustReadAll && items < count) {
    setError(0);
    return false;
  }
  return true;
}

int64_t FDNFile::readUpTo(void* buffer, std::size_t size) {
  if (!stream) {
    setError(EBADF);
    return -1;
  }
  long got = size ? stream->read(buffer, size) : 0;
  if (got < 0) {
    setError(static_cast<uint16_t>(stream->error()));
    return -1;
  }
  position_ += got;
  return got;
}
