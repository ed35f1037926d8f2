#pragma once
// A search cursor over the database: the current entry, its place in the tree, and the
// listing it belongs to. Plain data, copied by value; a derived cursor may filter entries.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nodelist/aka.h"
#include "nodelist/dial_string.h"

class FrontDoorNode;

// The entry slots a listing gave so far, page and entry in one number. Open addressing in
// one vector that keeps its room across listings: a step costs no allocation.
class ListedSlots {
 public:
  // True when slot is new; never given UINT64_MAX, which marks a free place.
  bool insert(uint64_t slot) {
    // At most three places in four taken: short probes, and a net of 700 fits in 8 KiB.
    if ((count_ + 1) * 4 > places_.size() * 3) grow();
    for (std::size_t at = placeOf(slot);; at = (at + 1) & (places_.size() - 1)) {
      if (places_[at] == slot) return false;
      if (places_[at] == kFree) {
        places_[at] = slot;
        ++count_;
        return true;
      }
    }
  }
  void clear() {
    if (count_ != 0) std::fill(places_.begin(), places_.end(), kFree);
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  static constexpr uint64_t kFree = ~uint64_t{0};
  std::size_t placeOf(uint64_t slot) const {
    // Fibonacci hashing: the high bits of the product spread neighbouring slots apart.
    return static_cast<std::size_t>((slot * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<uint64_t> old(places_.size() < 1024 ? 1024 : places_.size() * 2, kFree);
    old.swap(places_);
    shift_ = 64;
    for (std::size_t n = places_.size(); n > 1; n >>= 1) --shift_;
    count_ = 0;
    for (const uint64_t slot : old)
      if (slot != kFree) insert(slot);
  }
  std::vector<uint64_t> places_;
  std::size_t count_ = 0;
  int shift_ = 64;
};

class FDNFind {
 public:
  // Deepest tree the path arrays hold; slot 0 is unused so levels index directly.
  static constexpr int kMaxDepth = 5;

  static constexpr uint16_t kKindUser = 0;
  static constexpr uint16_t kKindAddress = 1;
  static constexpr uint16_t kKindZones = 2;
  static constexpr uint16_t kKindNets = 3;
  static constexpr uint16_t kKindNodes = 4;
  static constexpr uint16_t kKindPoints = 5;

  FDNFind() = default;
  FDNFind(const FDNFind&) = default;
  FDNFind& operator=(const FDNFind&) = default;
  virtual ~FDNFind() = default;

  // Called on each candidate entry; nonzero takes it.
  virtual int accept();

  // Steps the listing on the cursor's database and returns this cursor. A copy would cost
  // the whole set of listed slots at every step (as many entries as the listing gave so far,
  // one allocation each) and would drop what a derived cursor adds: copy it where needed.
  FDNFind& next();
  // Page and entry of the current entry, tagged 0xFF (node index) or 0xFE (user index).
  uint32_t internalReference() const;
  // Places the cursor on a reference made by internalReference (true when it did); it can be
  // read, not stepped.
  bool seekInternal(uint32_t reference);

  AKA address() const { return AKA{zone, net, node, point}; }

  // Whether the cursor may go one level down into page: a page number 0, a sixth level or a
  // page already on the path (a cycle) make the index unusable.
  bool canDescend(uint32_t page) const {
    if (page == 0 || depth >= kMaxDepth) return false;
    for (int level = 1; level <= depth; ++level)
      if (pagePath[level] == page) return false;
    return true;
  }

  std::array<char, 16> key{};
  uint16_t kind = 0;
  uint32_t recordRef = 0;
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  uint16_t hubNet = 0;
  uint16_t hubNode = 0;
  std::array<uint32_t, kMaxDepth + 1> pagePath{};
  std::array<uint16_t, kMaxDepth + 1> entryPath{};
  std::array<uint16_t, kMaxDepth + 1> entryCount{};
  uint16_t depth = 0;
  int16_t entryStatus = 0;
  uint16_t done = 0;
  FrontDoorNode* database = nullptr;
  // The database's open count when the cursor was last placed: a cursor from before a
  // reopen is stale even when the wall clock stepped back.
  uint32_t openGeneration = 0;
  // Entries the current listing may still look at. Pages shared by two parents make a
  // damaged tree walk the same entries again and again; a sound one never shows a listing
  // more entries than its pages hold.
  uint32_t listingLeft = 0;
  // Key of the current user index entry, to tell that a user listing went back.
  std::array<char, 16> entryKey{};
  // Page and slot of every entry the listing gave so far. A sound tree gives each slot once
  // however large the file; shared pages give the same slots again.
  ListedSlots listedSlots;
  // Notes the current entry's slot; false when the listing gave it before.
  bool noteListedSlot() {
    const bool placed = depth >= 1 && depth <= kMaxDepth;
    const uint64_t slot = placed ? (uint64_t{pagePath[depth]} << 16) | entryPath[depth] : 0;
    return listedSlots.insert(slot);
  }

  // Records, flags, phone: the current entry's details, read from the cursor's database.
  // Texts stay valid until the database reads another record.
  const char* systemName();
  const char* location();
  const char* sysopName();
  // The same three whole where the record file is a raw list, whose lines may hold more
  // than the record's widths; for a wide screen.
  std::string wholeSystemName();
  std::string wholeLocation();
  std::string wholeSysopName();
  // Into out, keeping its room.
  void wholeSystemName(std::string& out);
  void wholeSysopName(std::string& out);
  const char* phone();
  uint32_t baudRate();
  const char* flags();
  // Cost of a call, -1 when none can be found; writes the dial string when one is given.
  int16_t cost(nodelist::DialString* dial);
};
