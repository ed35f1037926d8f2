#include "nodelist/fdn_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A read within this distance of the one before counts as near; the window grows from
// kFirstSpan to kMaxSpan. The window is centred on the bytes asked for, so it spans twice
// the lines of even the largest net (about 900, 64 KiB): wherever in them it was filled, the
// rest of the net is in it. Half as much was filled again and again, every few records.
constexpr int64_t kNear = int64_t{64} * 1024;
constexpr std::size_t kFirstSpan = std::size_t{4} * 1024;
constexpr std::size_t kMaxSpan = std::size_t{128} * 1024;

}  // namespace

void FDNFile::clearError() { error = 0; }

void FDNFile::setError(uint16_t code) { error = code; }

FDNFile::~FDNFile() { close(); }

bool FDNFile::setPath(const char* fullName) {
  std::size_t length = fullName ? std::strlen(fullName) : 0;
  path.fill(0);
  forgetFolder();
  identityKnown_ = false;
  changed_ = false;
  if (length >= path.size()) return false;
  if (length) std::memcpy(path.data(), fullName, length);
  return true;
}

void FDNFile::setFolder(std::shared_ptr<platform::Folder> folder, const char* name) {
  folder_ = std::move(folder);
  name_ = name;
  identityKnown_ = false;
  changed_ = false;
}

void FDNFile::forgetFolder() {
  folder_.reset();
  name_.clear();
}

bool FDNFile::noteIdentity() {
  if (!identityKnown_ && folder_)
    identityKnown_ = platform::fileSystem().identityIn(*folder_, name_, identity_);
  return identityKnown_;
}

bool FDNFile::open() {
  if (stream) return true;
  if (path[0] == 0) {
    setError(ENAMETOOLONG);
    return false;
  }
  platform::FileSystem& fs = platform::fileSystem();
  stream = folder_ ? fs.openReadIn(*folder_, name_) : fs.openRead(path.data());
  if (!stream) {
    int code = fs.lastFailure().error;
    setError(static_cast<uint16_t>(code ? code : ENOENT));
    // The file that was read before is gone: what was kept of it points nowhere now.
    if (identityKnown_ && code == ENOENT) changed_ = true;
    return false;
  }
  // Records and pages are found by offsets taken from the first file: another file under the
  // name would give other bytes there, with nothing in them to tell.
  platform::FileIdentity now;
  if (stream->identity(now)) {
    if (!identityKnown_) {
      identity_ = now;
      identityKnown_ = true;
    } else if (now != identity_) {
      stream.reset();
      changed_ = true;
      setError(ESTALE);
      return false;
    }
  }
  position_ = 0;
  streamAt_ = 0;
  forgetWindow();
  isOpen = 1;
  return true;
}

bool FDNFile::close() {
  if (!stream) return false;
  // Closing a read-only handle cannot lose data; the handle reports nothing on close.
  stream.reset();
  isOpen = 0;
  position_ = 0;
  streamAt_ = -1;
  forgetWindow();
  return true;
}

void FDNFile::forgetWindow() {
  ++windowGeneration_;
  windowStart_ = 0;
  windowLength_ = 0;
  windowAtEnd_ = false;
  lastEnd_ = -1;
  span_ = 0;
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
  // The handle itself is moved only when a read needs the file.
  position_ = target;
  return true;
}

int64_t FDNFile::size() {
  if (!stream) return -1;
  return stream->size();
}

long FDNFile::fillWindow(int64_t start, std::size_t wanted) {
  const int64_t windowEnd = windowStart_ + static_cast<int64_t>(windowLength_);
  if (windowLength_ > 0 && start >= windowStart_ &&
      (start + static_cast<int64_t>(wanted) <= windowEnd || (windowAtEnd_ && start <= windowEnd))) {
    return static_cast<long>(std::min<int64_t>(static_cast<int64_t>(wanted), windowEnd - start));
  }
  const bool near = lastEnd_ >= 0 && std::llabs(start - lastEnd_) <= kNear;
  const std::size_t widest = widest_ != 0 ? std::min(widest_, kMaxSpan) : kMaxSpan;
  span_ = near ? std::min(widest, std::max(kFirstSpan, span_ * 2)) : 0;
  // A file's first read, at its start, is its header: the root page comes next.
  if (lastEnd_ < 0 && start == 0) span_ = kFirstSpan;
  const std::size_t length = std::max(wanted, span_);
  // Half the room before the bytes asked for: a list's records are read in address order,
  // which goes back and forth within the stretch of its lines.
  const int64_t lead = std::min<int64_t>(start, static_cast<int64_t>((length - wanted) / 2));
  const int64_t from = start - lead;
  windowLength_ = 0;
  if (windowRoom_ < length) {
    window_ = std::make_unique_for_overwrite<uint8_t[]>(length);
    windowRoom_ = length;
  }
  // One call, not a seek and a read; readUpTo seeks for itself afterwards.
  const long got = stream->readAt(static_cast<uint64_t>(from), window_.get(), length);
  streamAt_ = -1;
  if (got < 0) return -1;
  windowStart_ = from;
  windowLength_ = static_cast<std::size_t>(got);
  windowAtEnd_ = static_cast<std::size_t>(got) < length;
  return static_cast<long>(
      std::clamp<int64_t>(from + got - start, 0, static_cast<int64_t>(wanted)));
}

bool FDNFile::read(void* buffer, uint16_t itemSize, uint16_t count, bool mustReadAll) {
  if (!stream) {
    setError(EBADF);
    return false;
  }
  std::size_t wanted = static_cast<std::size_t>(itemSize) * count;
  long got = wanted ? fillWindow(position_, wanted) : 0;
  if (got < 0) {
    setError(static_cast<uint16_t>(stream->error()));
    return false;
  }
  if (got > 0) {
    std::memcpy(buffer, window_.get() + (position_ - windowStart_), static_cast<std::size_t>(got));
  }
  position_ += got;
  lastEnd_ = position_;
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
  // Long reads in a row (a search through the whole list) go to the file straight.
  if (size > 0 && streamAt_ != position_ && !stream->seek(static_cast<uint64_t>(position_))) {
    streamAt_ = -1;
    setError(static_cast<uint16_t>(stream->error()));
    return -1;
  }
  long got = size ? stream->read(buffer, size) : 0;
  if (got < 0) {
    streamAt_ = -1;
    setError(static_cast<uint16_t>(stream->error()));
    return -1;
  }
  position_ += got;
  streamAt_ = position_;
  return got;
}
