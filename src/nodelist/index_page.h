#pragma once
// One B-tree page of an index file: an entry count, the leftmost child, then the entries.
// The count is checked before any entry is looked at.
#include <cstddef>
#include <cstdint>
#include <span>

#include "nodelist/format/index_file.h"
#include "platform/byte_reader.h"

namespace nodelist {

class IndexPage {
 public:
  static constexpr uint8_t kMaxEntries = format::index_page::kMaxEntries;
  static constexpr std::size_t kEntriesOffset = format::index_page::kEntriesOffset;

  IndexPage(std::span<const uint8_t> bytes, std::size_t entrySize)
      : bytes_(bytes), entrySize_(entrySize) {}

  uint8_t count() const { return platform::readU8(bytes_, format::index_page::kCount.offset); }
  // A count of 0 marks a bad page; above 32 would run past the page.
  bool valid() const {
    return count() != 0 && count() <= kMaxEntries &&
           kEntriesOffset + count() * entrySize_ <= bytes_.size();
  }
  uint32_t leftmostChild() const {
    return platform::readLe32(bytes_, format::index_page::kLeftmostChild.offset);
  }
  bool leaf() const { return leftmostChild() == 0; }
  std::span<const uint8_t> entry(std::size_t index) const {
    std::size_t offset = kEntriesOffset + index * entrySize_;
    if (index >= count() || offset + entrySize_ > bytes_.size()) return {};
    return bytes_.subspan(offset, entrySize_);
  }
  // The subtree right of entry index (keys up to the next entry); -1 names the leftmost.
  uint32_t childOf(int index) const {
    return index < 0 ? leftmostChild()
                     : platform::readLe32(entry(static_cast<std::size_t>(index)),
                                          format::index_page::kEntryChild.offset);
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t entrySize_;
};

}  // namespace nodelist
