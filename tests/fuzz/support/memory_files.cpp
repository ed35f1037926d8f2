#include "memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ascii_case.h"

namespace fuzz {
namespace {

class MemoryHandle : public platform::FileHandle {
 public:
  explicit MemoryHandle(std::shared_ptr<Bytes> bytes) : bytes_(std::move(bytes)) {}
  long read(void* dest, std::size_t length) override {
    if (position_ >= bytes_->size()) return 0;
    const std::size_t n = std::min<std::size_t>(length, bytes_->size() - position_);
    std::memcpy(dest, bytes_->data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  bool write(const void* src, std::size_t length) override {
    const auto* p = static_cast<const uint8_t*>(src);
    if (position_ > bytes_->size()) bytes_->resize(position_);
    const std::size_t overlap = std::min<std::size_t>(length, bytes_->size() - position_);
    std::copy(p, p + overlap, bytes_->begin() + static_cast<std::ptrdiff_t>(position_));
    bytes_->insert(bytes_->end(), p + overlap, p + length);
    position_ += length;
    return true;
  }
  bool seek(uint64_t offset) override {
    position_ = offset;
    return true;
  }
  int64_t size() override { return static_cast<int64_t>(bytes_->size()); }
  int error() const override { return 0; }

 private:
  std::shared_ptr<Bytes> bytes_;
  uint64_t position_ = 0;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() { platform::setFileSystem(this); }
MemoryFileSystem::~MemoryFileSystem() { platform::setFileSystem(nullptr); }

std::string MemoryFileSystem::key(std::string_view name) {
  std::string k(name);
  for (char& c : k) {
    if (c == '\\') c = '/';
    c = platform::asciiUpper(c);
  }
  return k;
}

void MemoryFileSystem::put(std::string_view name, Bytes bytes) {
  files_[key(name)] = std::make_shared<Bytes>(std::move(bytes));
}

const Bytes* MemoryFileSystem::get(std::string_view name) const {
  auto it = files_.find(key(name));
  return it == files_.end() ? nullptr : it->second.get();
}

std::unique_ptr<platform::FileHandle> MemoryFileSystem::openRead(std::string_view dosPath) {
  auto it = files_.find(key(dosPath));
  if (it == files_.end()) {
    failure_ = {ENOENT, std::string(dosPath), {}};
    return nullptr;
  }
  return std::make_unique<MemoryHandle>(it->second);
}

std::unique_ptr<platform::FileHandle> MemoryFileSystem::create(std::string_view dosPath,
                                                               bool exclusive) {
  std::shared_ptr<Bytes>& slot = files_[key(dosPath)];
  if (slot && exclusive) {
    failure_ = {EEXIST, std::string(dosPath), {}};
    return nullptr;
  }
  slot = std::make_shared<Bytes>();
  return std::make_unique<MemoryHandle>(slot);
}

std::unique_ptr<platform::FileHandle> MemoryFileSystem::createExclusive(std::string_view dosPath) {
  return create(dosPath, true);
}

std::unique_ptr<platform::FileHandle> MemoryFileSystem::createTruncate(std::string_view dosPath) {
  return create(dosPath, false);
}

bool MemoryFileSystem::remove(std::string_view dosPath) { return files_.erase(key(dosPath)) > 0; }

bool MemoryFileSystem::findFile(std::string_view dosDirectory, std::string_view name) {
  std::string directory(dosDirectory);
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return files_.count(key(directory + std::string(name))) > 0;
}

}  // namespace fuzz
