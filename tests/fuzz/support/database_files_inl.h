#pragma once
#include "fuzz_check.h"

namespace fuzz {

template <typename Step>
std::vector<AKA> runListing(FDNFind& cursor, std::size_t limit, const char* what, Step step) {
  std::vector<AKA> seen;
  while (!cursor.done) {
    seen.push_back(cursor.address());
    FUZZ_CHECK(seen.size() <= limit, "%s listing goes past the %zu entries the file can hold", what,
               limit);
    step(cursor);
  }
  return seen;
}

}  // namespace fuzz
