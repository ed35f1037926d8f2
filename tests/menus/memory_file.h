#pragma once
// An open file over bytes in memory, and a builder for pull-down definition files.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_writer.h"
#include "platform/files/files.h"

namespace menus::testing {

class MemoryFile : public platform::FileHandle {
 public:
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  long read(void* dest, std::size_t length) override {
    if (position_ >= bytes_.size()) return 0;
    const size_t n = std::min(length, bytes_.size() - static_cast<size_t>(position_));
    std::memcpy(dest, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  bool write(const void*, std::size_t) override { return false; }
  bool seek(uint64_t offset) override {
    position_ = offset;
    return true;
  }
  int64_t size() override { return static_cast<int64_t>(bytes_.size()); }
  int error() const override { return 0; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

struct SectionEntry {
  std::string text;
  std::string help;
};

// Appends one section: the header as the file stores it, then count records of the given
// sizes, each text NUL-padded (cut when it does not fit, which leaves it unterminated).
inline void appendSection(std::vector<uint8_t>& file, const std::string& name, int16_t itemCol,
                          int16_t firstRow, uint8_t textLength, uint8_t helpLength,
                          const std::vector<SectionEntry>& entries, int declaredCount = -1) {
  std::vector<uint8_t> header(38, 0);
  std::memcpy(header.data(), name.data(), std::min<size_t>(name.size(), 30));
  const uint16_t count =
      static_cast<uint16_t>(declaredCount >= 0 ? declaredCount : static_cast<int>(entries.size()));
  const uint16_t col = static_cast<uint16_t>(itemCol);
  const uint16_t row = static_cast<uint16_t>(firstRow);
  platform::writeLe16(header, 30, col);
  platform::writeLe16(header, 32, row);
  header[34] = textLength;
  header[35] = helpLength;
  platform::writeLe16(header, 36, count);
  file.insert(file.end(), header.begin(), header.end());
  auto record = [&file](const std::string& s, uint8_t length) {
    std::vector<uint8_t> r(length, 0);
    if (length > 0) std::memcpy(r.data(), s.data(), std::min<size_t>(s.size(), length));
    file.insert(file.end(), r.begin(), r.end());
  };
  for (const SectionEntry& e : entries) {
    record(e.text, textLength);
    record(e.help, helpLength);
  }
}

}  // namespace menus::testing
