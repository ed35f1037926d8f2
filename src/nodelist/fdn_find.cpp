#include "nodelist/fdn_find.h"

#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"

int FDNFind::accept() { return 1; }

FDNFind& FDNFind::next() {
  if (database)
    database->findNext(*this);
  else
    done = 1;
  return *this;
}

uint32_t FDNFind::internalReference() const {
  const bool placed = depth >= 1 && depth <= kMaxDepth;
  const uint32_t page = placed ? pagePath[depth] : 0;
  const uint32_t entry = placed ? entryPath[depth] : 0;
  using nodelist::format::EntryRef;
  return EntryRef(kind != kKindUser ? EntryRef::kNodeIndex : EntryRef::kUserIndex, page, entry)
      .raw();
}

bool FDNFind::seekInternal(uint32_t reference) {
  if (!database) {
    done = 1;
    return false;
  }
  return database->seekInternal(*this, reference);
}
