#pragma once
#include <set>

#include "fuzz_check.h"

namespace fuzz {

template <typename Step>
std::vector<AKA> runListing(FDNFind& cursor, std::size_t limit, const char* what, Step step) {
  std::vector<AKA> seen;
  // A sound walk yields each stored entry once; a second time means it went round pages it
  // had visited, and on shared pages that multiplies without end.
  std::set<uint64_t> places;
  while (!cursor.done) {
    seen.push_back(cursor.address());
    FUZZ_CHECK(seen.size() <= limit, "%s listing goes past the %zu entries the file can hold", what,
               limit);
    const int level = cursor.depth;
    FUZZ_CHECK(level >= 1 && level <= FDNFind::kMaxDepth, "%s listing at level %d", what, level);
    const uint32_t page = cursor.pagePath[level];
    const uint16_t entry = cursor.entryPath[level];
    FUZZ_CHECK(places.insert(uint64_t{page} << 16 | entry).second,
               "%s listing yields entry %u of page %u twice (%u:%u/%u.%u, entry %zu)", what, entry,
               page, cursor.zone, cursor.net, cursor.node, cursor.point, seen.size());
    step(cursor);
  }
  return seen;
}

}  // namespace fuzz
