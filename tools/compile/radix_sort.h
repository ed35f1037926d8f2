#pragma once
// Sorts items by a 64-bit key, a byte a pass from the lowest: no comparisons, whose outcome
// on tens of thousands of list entries the processor cannot guess, and items of one key keep
// their order. Passes over a byte that every key shares (the points of a list without any,
// the zone's high byte) are left out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace compile {

template <class Item, class KeyOf>
void radixSort(std::vector<Item>& items, const KeyOf& keyOf) {
  if (items.size() < 2) return;
  constexpr int kBytes = 8;
  std::array<std::array<std::size_t, 256>, kBytes> counts{};
  for (const Item& item : items) {
    const uint64_t key = keyOf(item);
    for (int b = 0; b < kBytes; ++b) ++counts[b][(key >> (8 * b)) & 0xFF];
  }
  std::vector<Item> spare;
  for (int b = 0; b < kBytes; ++b) {
    std::array<std::size_t, 256>& count = counts[b];
    if (count[(keyOf(items.front()) >> (8 * b)) & 0xFF] == items.size()) continue;
    std::size_t at = 0;
    for (std::size_t& c : count) {
      const std::size_t n = c;
      c = at;
      at += n;
    }
    spare.resize(items.size());
    for (const Item& item : items) spare[count[(keyOf(item) >> (8 * b)) & 0xFF]++] = item;
    items.swap(spare);
  }
}

}  // namespace compile
