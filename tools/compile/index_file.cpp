#include "index_file.h"

namespace compile {

namespace index_header = nodelist::format::index_header;
namespace index_page = nodelist::format::index_page;

ByteBuffer buildIndexFile(const IndexLayout& layout, const TreeShape& shape,
                          const EntryWriter& fillEntry) {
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
