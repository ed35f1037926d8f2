#pragma once
// Pages and records of the phone table read since the last open. The table is small, and
// every cost lookup would otherwise read the same few pages from the file again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"

namespace nodelist {

struct PhoneCache {
  static constexpr std::size_t kPageSize = format::phone_entry::kPageSize;
  static constexpr std::size_t kRecordSize = format::phone_record::kSize;
  static constexpr std::size_t kPageSlots = 64;
  static constexpr std::size_t kRecordSlots = 256;

  // Which page or record a slot holds.
  struct Tag {
    bool valid = false;
    uint32_t number = 0;
  };
  template <std::size_t Size>
  struct Slot {
    Tag& tag;
    std::array<uint8_t, Size>& bytes;
  };
  using Page = Slot<kPageSize>;
  using Record = Slot<kRecordSize>;

  // A slot is good until the next call: slots are kept side by side, as many as have been
  // used, so a batch run that reads one page and three records touches a few hundred bytes,
  // not 70 KB of memory.
  Page pageSlot(uint32_t number) { return slotOf(pageAt_, pages_, number % kPageSlots); }
  Record recordSlot(uint32_t number) { return slotOf(recordAt_, records_, number % kRecordSlots); }
  void clear() {
    pageAt_ = {};
    recordAt_ = {};
    pages_.clear();
    records_.clear();
  }

 private:
  template <std::size_t Size>
  struct Kept {
    Tag tag;
    std::array<uint8_t, Size> bytes;
  };
  // at names the slot; where[at] is 1 + its place among the kept ones, 0 before its first use.
  template <std::size_t Size, std::size_t Slots>
  static Slot<Size> slotOf(std::array<uint16_t, Slots>& where, std::vector<Kept<Size>>& kept,
                           std::size_t at) {
    if (where[at] == 0) {
      kept.emplace_back();
      where[at] = static_cast<uint16_t>(kept.size());
    }
    Kept<Size>& slot = kept[where[at] - 1u];
    return {slot.tag, slot.bytes};
  }

  std::array<uint16_t, kPageSlots> pageAt_{};
  std::array<uint16_t, kRecordSlots> recordAt_{};
  std::vector<Kept<kPageSize>> pages_;
  std::vector<Kept<kRecordSize>> records_;
};

}  // namespace nodelist
