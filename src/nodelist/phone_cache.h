#pragma once
// Pages and records of the phone table read since the last open. The table is small, and
// every cost lookup would otherwise read the same few pages from the file again.
#include <array>
#include <cstddef>
#include <cstdint>

namespace nodelist {

struct PhoneCache {
  static constexpr std::size_t pageSize = 933;
  static constexpr std::size_t recordSize = 49;
  static constexpr std::size_t pageSlots = 64;
  static constexpr std::size_t recordSlots = 256;

  struct Page {
    bool valid = false;
    uint32_t number = 0;
    std::array<uint8_t, pageSize> bytes{};
  };
  struct Record {
    bool valid = false;
    uint32_t number = 0;
    std::array<uint8_t, recordSize> bytes{};
  };

  Page& pageSlot(uint32_t number) { return pages[number % pageSlots]; }
  Record& recordSlot(uint32_t number) { return records[number % recordSlots]; }
  void clear() {
    for (Page& p : pages) p.valid = false;
    for (Record& r : records) r.valid = false;
  }

  std::array<Page, pageSlots> pages{};
  std::array<Record, recordSlots> records{};
};

}  // namespace nodelist
