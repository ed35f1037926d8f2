#pragma once
// The three B-tree index files. All share one page format: an entry count, the leftmost
// child, then the entries, each starting with a record reference and the child right of it.
// Page 0 holds the header: the root page and the page size (nodelist/format/index_file.h).
#include <cstddef>
#include <cstdint>
#include <functional>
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

// fillEntry(buffer, offset of the entry, index of the sorted entry) writes everything but
// the child pointer, which comes from the shape.
using EntryWriter = std::function<void(ByteBuffer&, std::size_t, std::size_t)>;

// Header page plus every tree page; with an empty shape the root is 0 and only the header
// is written.
ByteBuffer buildIndexFile(const IndexLayout& layout, const TreeShape& shape,
                          const EntryWriter& fillEntry);

}  // namespace compile
