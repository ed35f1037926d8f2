#pragma once
// The three B-tree index files. All share one page format: an entry count, the leftmost
// child, then the entries, each starting with a record reference and the child right of it.
// Page 0 holds the header: the root page at 8, the page size at 12.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "btree_shape.h"
#include "byte_buffer.h"

namespace compile {

constexpr std::size_t kNodePageSize = 741;
constexpr std::size_t kNodeEntrySize = 23;
constexpr std::size_t kUserPageSize = 1061;
constexpr std::size_t kUserEntrySize = 33;
constexpr std::size_t kPhonePageSize = 933;
constexpr std::size_t kPhoneEntrySize = 29;
constexpr std::size_t kPageHeaderSize = 5;

struct IndexLayout {
  std::size_t pageSize;
  std::size_t entrySize;
};

// fillEntry(buffer, offset of the entry, index of the sorted entry) writes everything but
// the child pointer at offset 4, which comes from the shape.
using EntryWriter = std::function<void(ByteBuffer&, std::size_t, std::size_t)>;

// Header page plus every tree page; with an empty shape the root is 0 and only the header
// is written.
ByteBuffer buildIndexFile(const IndexLayout& layout, const TreeShape& shape,
                          const EntryWriter& fillEntry);

}  // namespace compile
