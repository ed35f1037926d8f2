#pragma once
// The shape of a B-tree over entries already in key order: which entries go into which page
// and which page is whose child. Pages are numbered from 1 in breadth-first order (page 0 of
// every index file is its header), so the root is page 1.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace compile {

// The browser's cursor keeps five levels of path.
constexpr int kMaxTreeDepth = 5;

struct TreePage {
  std::vector<std::size_t> entries;  // indexes into the sorted entries, ascending
  uint32_t leftChild = 0;            // 0 in a leaf
  std::vector<uint32_t> children;    // child right of each entry; empty in a leaf
};

struct TreeShape {
  std::vector<TreePage> pages;  // pages[i] is page i + 1
  int depth = 0;                // 0 for an empty tree
  // With one entry per page only odd counts make a full tree; an even count puts two
  // entries into one leaf rather than dropping one.
  bool oversizedLeaf = false;
};

// Levels a tree of count entries needs with at most pageEntries entries per page.
int treeDepth(std::size_t count, int pageEntries);

// Most entries that fit in maxDepth levels.
std::size_t treeCapacity(int pageEntries, int maxDepth = kMaxTreeDepth);

// Whether sorted entry i may sit in an inner page; an entry that may not is kept in a leaf
// where the page sizes leave room to move the split beside it.
using MayRise = std::function<bool(std::size_t)>;

// Every leaf at the same depth (pageEntries >= 2); with one entry per page, leaves differ
// by at most a level. Every page holds 1 to pageEntries entries.
TreeShape buildTree(std::size_t count, int pageEntries, const MayRise& mayRise = {});

}  // namespace compile
