#pragma once
// Mutations for B-tree index files. Random bytes almost never make two entries point at the
// same page, so a listing that revisits shared subtrees would go unseen: these rewrite child
// pointers and counts, and copy pages over each other, beside libFuzzer's own mutations.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

#include "nodelist/format/index_file.h"

#ifdef TESSARY_FUZZING
// Weak: the replay of kept inputs links the same object without libFuzzer and never mutates.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
                                                         size_t maxSize);
#endif

namespace fuzz {

struct IndexLayout {
  std::size_t pageSize;
  std::size_t entrySize;
};

// Mutates the index held in data[offset, offset + length); returns false when it has fewer
// than two pages to play with.
inline bool mutateIndexPages(uint8_t* data, std::size_t offset, std::size_t length,
                             const IndexLayout& layout, std::minstd_rand& random) {
  const std::size_t pages = length / layout.pageSize;
  if (pages < 2) return false;
  auto pick = [&](std::size_t from, std::size_t to) {
    return std::uniform_int_distribution<std::size_t>(from, to)(random);
  };
  namespace page_layout = nodelist::format::index_page;
  constexpr std::size_t kEntries = page_layout::kEntriesOffset;
  constexpr std::size_t kChild = page_layout::kEntryChild.offset;
  // Entries are copied from their key on: the record reference and child stay.
  constexpr std::size_t kKey = page_layout::kEntryChild.end();
  uint8_t* base = data + offset;
  auto putLe32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const std::size_t page = pick(1, pages - 1);
  uint8_t* at = base + page * layout.pageSize;
  const std::size_t count =
      std::min<std::size_t>(at[page_layout::kCount.offset], page_layout::kMaxEntries);
  const std::size_t room = (layout.pageSize - kEntries) / layout.entrySize;
  // Mostly pages that exist, sometimes the page itself, 0, or one past the end.
  auto target = [&]() -> uint32_t {
    switch (pick(0, 9)) {
      case 0:
        return static_cast<uint32_t>(page);
      case 1:
        return 0;
      case 2:
        return static_cast<uint32_t>(pages);
      default:
        return static_cast<uint32_t>(pick(1, pages - 1));
    }
  };
  switch (pick(0, 5)) {
    case 0:
    case 1: {  // a child pointer, the leftmost or one right of an entry
      const std::size_t entry = pick(0, count);
      uint8_t* child = entry == 0 ? at + page_layout::kLeftmostChild.offset
                                  : at + kEntries + (entry - 1) * layout.entrySize + kChild;
      if (child + 4 <= at + layout.pageSize) putLe32(child, target());
      break;
    }
    case 2: {  // every child of the page at one subtree
      const uint32_t to = target();
      putLe32(at + page_layout::kLeftmostChild.offset, to);
      for (std::size_t e = 0; e < count && e < room; ++e)
        putLe32(at + kEntries + e * layout.entrySize + kChild, to);
      break;
    }
    case 3:  // another page's bytes over this one
      std::memmove(at, base + pick(1, pages - 1) * layout.pageSize, layout.pageSize);
      break;
    case 4:  // a count, up to a full page or one past
      at[page_layout::kCount.offset] = static_cast<uint8_t>(pick(0, page_layout::kMaxEntries + 1));
      break;
    default: {  // one entry's bytes copied over its neighbour: equal keys side by side
      if (count >= 2) {
        const std::size_t e = pick(0, count - 2);
        std::memmove(at + kEntries + (e + 1) * layout.entrySize + kKey,
                     at + kEntries + e * layout.entrySize + kKey, layout.entrySize - kKey);
      }
      break;
    }
  }
  return true;
}

}  // namespace fuzz

#ifdef TESSARY_FUZZING
// One index file at the start of the input, or the part locate() names.
#define FUZZ_INDEX_MUTATOR(layout, locate)                                              \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, \
                                            unsigned int seed) {                        \
    std::minstd_rand random(seed);                                                      \
    if (random() % 3 != 0) return LLVMFuzzerMutate(data, size, maxSize);                \
    std::size_t offset = 0, length = size;                                              \
    locate(data, size, offset, length);                                                 \
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)                        \
      if (!fuzz::mutateIndexPages(data, offset, length, layout, random))                \
        return LLVMFuzzerMutate(data, size, maxSize);                                   \
    return size;                                                                        \
  }
#else
#define FUZZ_INDEX_MUTATOR(layout, locate)
#endif
