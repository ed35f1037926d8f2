#pragma once
// Entries by address: an open-addressed table of packed addresses, so that the 34,000 entries
// of a world list cost no allocation each, as a node-based map's would.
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
    if (count * 2 > slots_.size()) rehash(count * 2);
  }

  // The value kept for key, and whether it was not there and value is kept now.
  std::pair<std::size_t, bool> tryEmplace(uint64_t key, std::size_t value) {
    if ((size_ + 1) * 2 > slots_.size()) rehash((size_ + 1) * 2);
    Slot& slot = slotOf(key);
    if (slot.used) return {slot.value, false};
    slot = {key, static_cast<uint32_t>(value), true};
    ++size_;
    return {value, true};
  }

  std::optional<std::size_t> find(uint64_t key) const {
    if (slots_.empty()) return std::nullopt;
    const Slot& slot = const_cast<AddressMap*>(this)->slotOf(key);
    if (!slot.used) return std::nullopt;
    return slot.value;
  }

  std::size_t size() const { return size_; }

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t value = 0;  // entries are counted in 32 bits
    bool used = false;
  };

  // The slot holding key, else the free one where it goes. The table is never full.
  Slot& slotOf(uint64_t key) {
    const std::size_t mask = slots_.size() - 1;
    // Fibonacci hashing spreads the addresses of one net, which differ in a few low bits.
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
    return slots_[i];
  }

  void rehash(std::size_t atLeast) {
    std::size_t n = 16;
    while (n < atLeast) n *= 2;
    std::vector<Slot> old(n);
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.used) slotOf(s.key) = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace compile
