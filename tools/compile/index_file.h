#pragma once
// The three B-tree index files. All share one page format: an entry count, the leftmost
// child, then the entries, each starting with a record reference and the child right of it.
// Page 0 holds the header: the root page and the page size (nodelist/format/index_file.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "btree_shape.h"
#include "byte_buffer.h"
#include "nodelist/format/index_file.h"

namespace compile {

constexpr std::size_t kNodePageSize = nodelist::format::node_entry::kPageSize;
constexpr std::size_t kNodeEntrySize = nodelist::format::node_entry::kSize;
constexpr std::size_t kUserPageSize = nodelist::format::user_entry::kPageSize;
constexpr std::size_t kUserEntrySize = nodelist::format::user_entry::kSize;
constexpr std::size_t kPhonePageSize = nodelist::format::phone_entry::kPageSize;
constexpr std::size_t kPhoneEntrySize = nodelist::format::phone_entry::kSize;
constexpr std::size_t kPageHeaderSize = nodelist::format::index_page::kEntriesOffset;

struct IndexLayout {
  std::size_t pageSize;
  std::size_t entrySize;
};

// Header page plus every tree page; with an empty shape the root is 0 and only the header
// is written. fillEntry(buffer, offset of the entry, index of the sorted entry) writes
// everything but the child pointer, which comes from the shape; it is a template argument
// so that the entry writer, called for every entry, is inlined.
template <class FillEntry>
ByteBuffer buildIndexFile(const IndexLayout& layout, const TreeShape& shape,
                          const FillEntry& fillEntry) {
  namespace index_header = nodelist::format::index_header;
  namespace index_page = nodelist::format::index_page;
  ByteBuffer file((shape.pages.size() + 1) * layout.pageSize);
  file.put32le(index_header::kRootPage.offset, shape.pages.empty() ? 0 : 1);
  file.put32le(index_header::kPageSize.offset, static_cast<uint32_t>(layout.pageSize));
  for (std::size_t p = 0; p < shape.pages.size(); ++p) {
    const TreePage& page = shape.pages[p];
    std::size_t base = (p + 1) * layout.pageSize;
    file.put8(base + index_page::kCount.offset, static_cast<uint8_t>(page.entries.size()));
    file.put32le(base + index_page::kLeftmostChild.offset, page.leftChild);
    for (std::size_t i = 0; i < page.entries.size(); ++i) {
      std::size_t at = base + kPageHeaderSize + i * layout.entrySize;
      fillEntry(file, at, page.entries[i]);
      file.put32le(at + index_page::kEntryChild.offset,
                   page.children.empty() ? 0 : page.children[i]);
    }
  }
  return file;
}

}  // namespace compile
