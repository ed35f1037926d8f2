#include "btree_shape.h"

#include <cassert>
#include <deque>

namespace compile {
namespace {

struct Node {
  std::vector<std::size_t> entries;
  std::vector<std::size_t> children;  // node ids, entries.size() + 1 of them, or none
};

// (N+1)^h - 1, saturating.
std::size_t maxEntries(int pageEntries, int height) {
  std::size_t total = 1;
  for (int i = 0; i < height; ++i) {
    if (total > SIZE_MAX / static_cast<std::size_t>(pageEntries + 1)) return SIZE_MAX;
    total *= static_cast<std::size_t>(pageEntries + 1);
  }
  return total - 1;
}

std::size_t minEntries(int height) { return (static_cast<std::size_t>(1) << height) - 1; }

// Splits an odd count into two odd halves (or, for an even count, one odd and one even).
void splitBinary(std::size_t count, std::size_t& left, std::size_t& right) {
  std::size_t rest = count - 1;
  left = rest / 2;
  right = rest - left;
  if (rest % 2 == 0 && left % 2 == 0) {
    left -= 1;
    right += 1;
  }
}

int binaryDepth(std::size_t count) {
  if (count == 0) return 0;
  if (count <= 2) return 1;
  std::size_t left = 0, right = 0;
  splitBinary(count, left, right);
  int l = binaryDepth(left), r = binaryDepth(right);
  return 1 + (l > r ? l : r);
}

class Builder {
 public:
  Builder(int pageEntries, const MayRise& mayRise) : pageEntries_(pageEntries), mayRise_(mayRise) {}

  std::size_t build(std::size_t first, std::size_t count, int height) {
    std::size_t id = nodes_.size();
    nodes_.emplace_back();
    if (pageEntries_ == 1) {
      buildBinary(id, first, count);
    } else {
      buildWide(id, first, count, height);
    }
    return id;
  }

  std::vector<Node> nodes_;
  bool oversized_ = false;

 private:
  void buildBinary(std::size_t id, std::size_t first, std::size_t count) {
    if (count <= 2) {
      nodes_[id].entries.reserve(count);
      for (std::size_t i = 0; i < count; ++i) nodes_[id].entries.push_back(first + i);
      if (count == 2) oversized_ = true;
      return;
    }
    std::size_t left = 0, right = 0;
    splitBinary(count, left, right);
    std::size_t l = build(first, left, 0);
    std::size_t r = build(first + left + 1, right, 0);
    nodes_[id].entries.push_back(first + left);
    nodes_[id].children = {l, r};
  }

  void buildWide(std::size_t id, std::size_t first, std::size_t count, int height) {
    if (height == 1) {
      assert(count >= 1 && count <= static_cast<std::size_t>(pageEntries_));
      nodes_[id].entries.reserve(count);
      for (std::size_t i = 0; i < count; ++i) nodes_[id].entries.push_back(first + i);
      return;
    }
    // Fewest children whose subtrees can hold the rest between them.
    std::size_t lo = minEntries(height - 1), hi = maxEntries(pageEntries_, height - 1);
    std::size_t children = 2;
    for (; children <= static_cast<std::size_t>(pageEntries_) + 1; ++children) {
      std::size_t below = count - (children - 1);
      if (children * lo <= below && (hi == SIZE_MAX || below <= children * hi)) break;
    }
    assert(children <= static_cast<std::size_t>(pageEntries_) + 1);
    if (mayRise_ && hi != SIZE_MAX) {
      // Half-full children leave room to move a split off an entry that may not rise.
      std::size_t wanted = (count + 1 + hi / 2) / (hi / 2 + 1);
      while (children < wanted && children <= static_cast<std::size_t>(pageEntries_) &&
             (children + 1) * lo <= count - children) {
        ++children;
      }
    }
    std::size_t below = count - (children - 1);
    std::size_t each = below / children, extra = below % children;
    std::vector<std::size_t> sizes(children);
    for (std::size_t c = 0; c < children; ++c) sizes[c] = each + (c < extra ? 1 : 0);
    if (mayRise_) moveSplits(first, sizes, lo, hi);
    std::size_t at = first;
    std::vector<std::size_t> kids;
    kids.reserve(children);
    nodes_[id].entries.reserve(children - 1);
    for (std::size_t c = 0; c < children; ++c) {
      kids.push_back(build(at, sizes[c], height - 1));
      at += sizes[c];
      if (c + 1 < children) nodes_[id].entries.push_back(at++);
    }
    nodes_[id].children = std::move(kids);
  }

  // Moves each split that falls on an entry that may not rise to the nearest one that may,
  // shifting entries between the two children beside it within their size limits.
  void moveSplits(std::size_t first, std::vector<std::size_t>& sizes, std::size_t lo,
                  std::size_t hi) const {
    constexpr std::size_t kReach = 64;
    std::size_t at = first;
    for (std::size_t c = 0; c + 1 < sizes.size(); ++c) {
      at += sizes[c];
      if (!mayRise_(at)) {
        for (std::size_t d = 1; d <= kReach; ++d) {
          if (sizes[c] >= lo + d && sizes[c + 1] + d <= hi && mayRise_(at - d)) {
            sizes[c] -= d;
            sizes[c + 1] += d;
            at -= d;
            break;
          }
          if (sizes[c + 1] >= lo + d && sizes[c] + d <= hi && mayRise_(at + d)) {
            sizes[c] += d;
            sizes[c + 1] -= d;
            at += d;
            break;
          }
        }
      }
      ++at;
    }
  }

  int pageEntries_;
  const MayRise& mayRise_;
};

}  // namespace

int treeDepth(std::size_t count, int pageEntries) {
  if (count == 0) return 0;
  if (pageEntries == 1) return binaryDepth(count);
  int h = 1;
  while (maxEntries(pageEntries, h) < count) ++h;
  return h;
}

std::size_t treeCapacity(int pageEntries, int maxDepth) {
  if (pageEntries == 1) {
    std::size_t n = 0;
    while (binaryDepth(n + 1) <= maxDepth) ++n;
    return n;
  }
  return maxEntries(pageEntries, maxDepth);
}

TreeShape buildTree(std::size_t count, int pageEntries, const MayRise& mayRise) {
  TreeShape shape;
  if (count == 0) return shape;
  shape.depth = treeDepth(count, pageEntries);
  Builder builder(pageEntries, mayRise);
  builder.build(0, count, shape.depth);
  shape.oversizedLeaf = builder.oversized_;

  // Breadth-first numbering from page 1.
  std::vector<uint32_t> pageOf(builder.nodes_.size(), 0);
  std::vector<std::size_t> order;
  std::deque<std::size_t> queue{0};
  while (!queue.empty()) {
    std::size_t id = queue.front();
    queue.pop_front();
    pageOf[id] = static_cast<uint32_t>(order.size() + 1);
    order.push_back(id);
    for (std::size_t child : builder.nodes_[id].children) queue.push_back(child);
  }
  shape.pages.reserve(order.size());
  for (std::size_t id : order) {
    Node& node = builder.nodes_[id];
    TreePage page;
    page.entries = std::move(node.entries);
    if (!node.children.empty()) {
      page.leftChild = pageOf[node.children[0]];
      page.children.reserve(node.children.size() - 1);
      for (std::size_t i = 1; i < node.children.size(); ++i) {
        page.children.push_back(pageOf[node.children[i]]);
      }
    }
    shape.pages.push_back(std::move(page));
  }
  return shape;
}

}  // namespace compile
