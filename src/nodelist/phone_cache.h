#pragma once
// Pages and records of the phone table read since the last open. The table is small, and
// every cost lookup would otherwise read the same few pages from the file again.
#include <array>
#include <cstddef>
#include <cstdint>

#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"

namespace nodelist {

struct PhoneCache {
  static constexpr std::size_t kPageSize = format::phone_entry::kPageSize;
  static constexpr std::size_t kRecordSize = format::phone_record::kSize;
  static constexpr std::size_t kPageSlots = 64;
  static constexpr std::size_t kRecordSlots = 256;

  // Which page or record a slot holds, kept apart from the bytes: an open clears only
  // these few words and never touches (or clears) the 70 KB of slots a batch run leaves unused.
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

  Page pageSlot(uint32_t number) {
    const std::size_t at = number % kPageSlots;
    return {pageTags[at], pageBytes[at]};
  }
  Record recordSlot(uint32_t number) {
    const std::size_t at = number % kRecordSlots;
    return {recordTags[at], recordBytes[at]};
  }
  void clear() {
    pageTags = {};
    recordTags = {};
  }

  std::array<Tag, kPageSlots> pageTags{};
  std::array<Tag, kRecordSlots> recordTags{};
  // Unset until read: make with std::make_unique_for_overwrite.
  std::array<std::array<uint8_t, kPageSize>, kPageSlots> pageBytes;
  std::array<std::array<uint8_t, kRecordSize>, kRecordSlots> recordBytes;
};

}  // namespace nodelist
