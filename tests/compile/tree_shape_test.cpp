/*
 * Builds B-tree shapes for many entry counts and page sizes and checks them by a full walk from
 * page 1. A shape holds only entry indices and page numbers, so a correct in-order walk must give
 * 0, 1, 2 and so on. The walk gathers its findings in a ShapeCheck, which starts fresh for each
 * tree, and the tests then judge order, page fill, leaf depth and reachability from it. The last
 * test pins exact depths and capacities.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "btree_shape.h"

namespace compile {
namespace {

// Walks the shape as a reader would and checks every page on the way.
struct ShapeCheck {
  std::vector<std::size_t> inOrder;
  // Holds the distinct depths at which leaves were met. A single member means the tree is
  // balanced, and the set's order puts the shallowest leaf first and the deepest last.
  std::set<int> leafDepths;
  std::size_t pagesSeen = 0;
  std::size_t maxCount = 0;
  bool emptyPage = false;
  bool badChild = false;
};

// Page numbers start at 1, and a leftChild of 0 marks a leaf. In an inner page leftChild holds
// what sorts before entry 0, and children[i] holds what follows entry i, so a page with k entries
// has k + 1 subtrees. Bad links are noted in badChild and not followed, which lets the walk finish
// and the test report them.
void walk(const TreeShape& s, uint32_t page, int depth, ShapeCheck& c) {
  if (page == 0 || page > s.pages.size()) {
    c.badChild = true;
    return;
  }
  const TreePage& p = s.pages[page - 1];
  ++c.pagesSeen;
  if (p.entries.empty()) c.emptyPage = true;
  c.maxCount = std::max(c.maxCount, p.entries.size());
  bool leaf = p.leftChild == 0;
  if (leaf) {
    c.leafDepths.insert(depth);
    if (!p.children.empty()) c.badChild = true;
  } else {
    if (p.children.size() != p.entries.size()) c.badChild = true;
    walk(s, p.leftChild, depth + 1, c);
  }
  for (std::size_t i = 0; i < p.entries.size(); ++i) {
    c.inOrder.push_back(p.entries[i]);
    if (!leaf && i < p.children.size()) walk(s, p.children[i], depth + 1, c);
  }
}

TEST(TreeShape, EveryCountGivesASoundBalancedTreeOfMinimalDepth) {
  for (int n : {2, 3, 5, 32}) {
    for (std::size_t count = 1; count <= 400; ++count) {
      SCOPED_TRACE("page entries " + std::to_string(n) + ", count " + std::to_string(count));
      TreeShape s = buildTree(count, n);
      ShapeCheck c;
      walk(s, 1, 1, c);
      std::vector<std::size_t> expected(count);
      for (std::size_t i = 0; i < count; ++i) expected[i] = i;
      ASSERT_EQ(c.inOrder, expected);
      EXPECT_FALSE(c.badChild);
      EXPECT_FALSE(c.emptyPage);
      EXPECT_FALSE(s.oversizedLeaf);
      EXPECT_LE(c.maxCount, static_cast<std::size_t>(n));
      // Together with the order check, this shows that no page is left unreachable.
      EXPECT_EQ(c.pagesSeen, s.pages.size());
      ASSERT_EQ(c.leafDepths.size(), 1u);
      EXPECT_EQ(*c.leafDepths.begin(), s.depth);
      // Minimal: one level less could not hold the count.
      std::size_t below = 1;
      // A tree of d levels holds at most (n + 1)^d - 1 entries. For n = 2 and count 9 the depth is
      // 3, so below becomes 3 * 3 = 9, and two levels would hold only 8.
      for (int i = 1; i < s.depth; ++i) below *= static_cast<std::size_t>(n + 1);
      EXPECT_GT(count, below - 1);
    }
  }
}

TEST(TreeShape, EntriesKeptInLeavesStayThereWhereThePagesLeaveRoom) {
  for (int n : {2, 3, 8, 32}) {
    for (std::size_t count = 1; count <= 300; count += 7) {
      SCOPED_TRACE("page entries " + std::to_string(n) + ", count " + std::to_string(count));
      // Every third entry must stay in a leaf.
      auto mayRise = [](std::size_t i) { return i % 3 != 1; };
      TreeShape s = buildTree(count, n, mayRise);
      ShapeCheck c;
      walk(s, 1, 1, c);
      ASSERT_EQ(c.inOrder.size(), count);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(c.inOrder[i], i);
      EXPECT_FALSE(c.badChild);
      EXPECT_FALSE(c.emptyPage);
      EXPECT_LE(c.maxCount, static_cast<std::size_t>(n));
      ASSERT_EQ(c.leafDepths.size(), 1u);
      EXPECT_EQ(s.depth, treeDepth(count, n));
      // Pages of 2 or 3 entries may have to let a pinned entry rise, so the strict check applies
      // only from 8 up. Order, balance and depth must hold for the small pages as well.
      if (n < 8) continue;
      for (const TreePage& p : s.pages) {
        if (p.leftChild == 0) continue;
        for (std::size_t e : p.entries) EXPECT_TRUE(mayRise(e)) << e;
      }
    }
  }
}

TEST(TreeShape, SingleEntryPagesStayWithinALevelAndPairOnlyOneLeaf) {
  for (std::size_t count = 1; count <= 40; ++count) {
    SCOPED_TRACE("count " + std::to_string(count));
    TreeShape s = buildTree(count, 1);
    ShapeCheck c;
    walk(s, 1, 1, c);
    ASSERT_EQ(c.inOrder.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(c.inOrder[i], i);
    EXPECT_FALSE(c.badChild);
    // With one entry per page, each inner page has exactly two children, so L leaves need L - 1
    // inner pages and the total 2L - 1 is odd. An even count therefore needs one leaf with two
    // entries.
    EXPECT_EQ(s.oversizedLeaf, count % 2 == 0);
    EXPECT_LE(c.maxCount, count % 2 == 0 ? 2u : 1u);
    EXPECT_LE(*c.leafDepths.rbegin() - *c.leafDepths.begin(), 1);
    EXPECT_EQ(*c.leafDepths.rbegin(), s.depth);
  }
}

TEST(TreeShape, DepthsAndCapacities) {
  struct Case {
    std::size_t count;
    int n;
    int depth;
  };
  for (Case k : std::vector<Case>{{1, 32, 1},
                                  {32, 32, 1},
                                  {33, 32, 2},
                                  {1088, 32, 2},
                                  {1089, 32, 3},
                                  {33699, 32, 3},
                                  {8, 2, 2},
                                  {9, 2, 3},
                                  {26, 2, 3},
                                  {27, 2, 4},
                                  {80, 2, 4},
                                  {81, 2, 5},
                                  {15, 1, 4},
                                  {16, 1, 4},
                                  {17, 1, 5},
                                  {31, 1, 5},
                                  {32, 1, 5}}) {
    EXPECT_EQ(treeDepth(k.count, k.n), k.depth) << k.count << " / " << k.n;
  }
  // These capacities are what five levels hold: 3^5 - 1 = 242 and 4^5 - 1 = 1023. For single-entry
  // pages it is 2^5 - 1 = 31, plus 1 for the paired leaf. One entry more takes a sixth level.
  EXPECT_EQ(treeCapacity(2), 242u);
  EXPECT_EQ(treeCapacity(3), 1023u);
  EXPECT_EQ(treeCapacity(1), 32u);
  EXPECT_EQ(treeDepth(treeCapacity(2) + 1, 2), 6);
  EXPECT_EQ(treeDepth(treeCapacity(1) + 1, 1), 6);
}

}  // namespace
}  // namespace compile
