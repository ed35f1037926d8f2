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

  struct Page {
    bool valid = false;
    uint32_t number = 0;
    std::array<uint8_t, kPageSize> bytes{};
  };
  struct Record {
    bool valid = false;
    uint32_t number = 0;
    std::array<uint8_t, kRecordSize> bytes{};
  };

  Page& pageSlot(uint32_t number) { return pages[number % kPageSlots]; }
  Record& recordSlot(uint32_t number) { return records[number % kRecordSlots]; }
  void clear() {
    for (Page& p : pages) p.valid = false;
    for (Record& r : records) r.valid = false;
  }

  std::array<Page, kPageSlots> pages{};
  std::array<Record, kRecordSlots> records{};
};

}  // namespace nodelist
