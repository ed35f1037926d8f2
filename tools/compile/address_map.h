#pragma once
// Entries by address: an open-addressed table of packed addresses, so that the 34,000 entries
// of a world list cost no allocation each, as a node-based map's would. Kept at most three
// quarters full; keys and values lie in arrays of their own, twelve bytes a slot.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace compile {

class AddressMap {
 public:
  // Room for count entries in all before the table grows.
  void reserve(std::size_t count) {
    if (count * 4 > keys_.size() * 3) rehash(count);
  }

  // The value kept for key, and whether it was not there and value is kept now.
  std::pair<std::size_t, bool> tryEmplace(uint64_t key, std::size_t value) {
    reserve(size_ + 1);
    const std::size_t i = slotOf(key);
    if (values_[i] != kFree) return {values_[i], false};
    keys_[i] = key;
    values_[i] = static_cast<uint32_t>(value);
    ++size_;
    return {value, true};
  }

  std::optional<std::size_t> find(uint64_t key) const {
    if (keys_.empty()) return std::nullopt;
    const std::size_t i = slotOf(key);
    if (values_[i] == kFree) return std::nullopt;
    return values_[i];
  }

  std::size_t size() const { return size_; }

  // Starts fetching the slot where key's search begins, for a tryEmplace or find soon after.
  void prefetch(uint64_t key) const {
    if (keys_.empty()) return;
    const std::size_t i = homeOf(key);
    __builtin_prefetch(&keys_[i]);
    __builtin_prefetch(&values_[i]);
  }

 private:
  // Entries are counted in 32 bits, and never reach this one.
  static constexpr uint32_t kFree = UINT32_MAX;

  // The slot holding key, else the free one where it goes. The table is never full.
  std::size_t slotOf(uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    // Fibonacci hashing spreads the addresses of one net, which differ in a few low bits.
    // The product's top bits are the ones every bit of the address goes into: lower ones
    // leave out the zone, and a list of many zones with one net number would pile up.
    std::size_t i = homeOf(key);
    while (values_[i] != kFree && keys_[i] != key) i = (i + 1) & mask;
    return i;
  }

  std::size_t homeOf(uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  void rehash(std::size_t count) {
    std::size_t n = 16;
    shift_ = 60;
    while (n * 3 < count * 4) {
      n *= 2;
      --shift_;
    }
    std::vector<uint64_t> oldKeys(n);
    std::vector<uint32_t> oldValues(n, kFree);
    oldKeys.swap(keys_);
    oldValues.swap(values_);
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
      if (oldValues[i] == kFree) continue;
      const std::size_t at = slotOf(oldKeys[i]);
      keys_[at] = oldKeys[i];
      values_[at] = oldValues[i];
    }
  }

  std::vector<uint64_t> keys_;
  std::vector<uint32_t> values_;
  std::size_t size_ = 0;
  unsigned shift_ = 60;  // 64 less the bits of a slot number
};

}  // namespace compile
