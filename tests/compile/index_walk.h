#pragma once
// A reader of compiled index files for the tests, written from the file layout alone: it
// walks a tree in key order and records what a reader would trip over. Its offsets, and
// those of the tests that decode entries, are numbers of their own on purpose, not
// nodelist/format/: the compiler and the browser share that table, so a wrong number in it
// would pass every test that compiles a list and reads it back.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace compile_test {

// The casts to uint8_t prevent sign extension of bytes from 0x80 up: E5 02 00 00 gives 741. at()
// throws past the end of the file.
inline uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b.at(at))) |
         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 2))) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 3))) << 24;
}
inline uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1))
                                                                    << 8);
}
// Numbers in the key have the high byte first, 280 being 01 18, so comparing bytes orders them as
// numbers.
inline uint16_t be16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) << 8 |
                               static_cast<uint8_t>(b.at(at + 1)));
}

struct TreeWalk {
  std::vector<std::string> entries;  // raw entry bytes in key order
  std::set<int> leafDepths;
  int maxEntries = 0;
  // Starts above the limit of 32 so that the first page lowers it; an empty tree keeps 1000.
  int minEntries = 1000;
  std::string problem;  // empty when the tree is sound
};

inline void walkPage(const std::string& file, std::size_t pageSize, std::size_t entrySize,
                     uint32_t page, int depth, std::set<uint32_t>& seen, TreeWalk& w) {
  if (!w.problem.empty()) return;
  // seen catches a page reached twice, which also ends a cycle.
  if (page == 0 || (page + 1) * pageSize > file.size() || !seen.insert(page).second || depth > 5) {
    w.problem = "bad page " + std::to_string(page) + " at depth " + std::to_string(depth);
    return;
  }
  std::size_t base = page * pageSize;
  int count = static_cast<uint8_t>(file[base]);
  if (count < 1 || count > 32) {
    w.problem = "page " + std::to_string(page) + " has " + std::to_string(count) + " entries";
    return;
  }
  if (count > w.maxEntries) w.maxEntries = count;
  if (count < w.minEntries) w.minEntries = count;
  uint32_t left = le32(file, base + 1);
  bool leaf = left == 0;
  if (leaf) w.leafDepths.insert(depth);
  // What lies under the left child sorts before the first entry, and an entry's own child sorts
  // after that entry, hence the order of these calls.
  if (!leaf) walkPage(file, pageSize, entrySize, left, depth + 1, seen, w);
  for (int i = 0; i < count; ++i) {
    // The count byte and the 4-byte left child come first. A full page of the node index is 5 + 32
    // * 23 = 741 bytes.
    std::size_t at = base + 5 + static_cast<std::size_t>(i) * entrySize;
    w.entries.push_back(file.substr(at, entrySize));
    uint32_t child = le32(file, at + 4);
    if (leaf != (child == 0)) {
      w.problem = "page " + std::to_string(page) + " mixes leaf and inner children";
      return;
    }
    if (!leaf) walkPage(file, pageSize, entrySize, child, depth + 1, seen, w);
  }
}

inline TreeWalk walkIndex(const std::string& file, std::size_t pageSize, std::size_t entrySize) {
  TreeWalk w;
  if (file.size() < pageSize || file.size() % pageSize != 0 || le32(file, 12) != pageSize) {
    w.problem = "bad header";
    return w;
  }
  uint32_t root = le32(file, 8);
  if (root == 0) return w;
  std::set<uint32_t> seen;
  walkPage(file, pageSize, entrySize, root, 1, seen, w);
  // The header page is never in seen, hence the + 1.
  if (w.problem.empty() && seen.size() + 1 != file.size() / pageSize) {
    w.problem = "pages not reachable from the root";
  }
  return w;
}

}  // namespace compile_test
