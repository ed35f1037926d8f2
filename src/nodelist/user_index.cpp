#include <array>
#include <cstring>

#include "nodelist/format/index_file.h"
#include "nodelist/front_door_node.h"
#include "nodelist/index_page.h"
#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/dos/dos.h"

using nodelist::IndexPage;

namespace {

namespace user_entry = nodelist::format::user_entry;
static_assert(user_entry::kKey.size == std::tuple_size_v<FrontDoorNode::IndexKey>);

// The country's upper-case forms of 128-255, asked of DOS once per run.
struct UpcaseTable {
  bool built = false;
  std::array<uint8_t, 256> map{};

  void build() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<uint8_t>(c - 32);
    built = true;
    platform::DosInterface& dos = platform::dos();
    platform::Registers version;
    version.ax = 0x3000;
    dos.interrupt(0x21, version);
    const uint8_t major = version.al();
    const uint8_t minor = version.ah();
    if (major < 3 || (major == 3 && minor < 30)) return;
    std::array<uint8_t, 5> info{};
    platform::Registers query;
    query.ax = 0x6502;
    query.bx = 0xFFFF;
    query.dx = 0xFFFF;
    query.cx = static_cast<uint16_t>(info.size());
    query.buffer = info.data();
    query.bufferSize = info.size();
    dos.interrupt(0x21, query);
    if (query.carry) return;
    const uint16_t offset = platform::readLe16(info, 1);
    const uint16_t segment = platform::readLe16(info, 3);
    std::array<uint8_t, 2 + 128> table{};
    if (!dos.readFar(segment, offset, table.data(), table.size())) return;
    // The table may claim fewer entries than 128; never more than there are characters.
    uint16_t count = platform::readLe16(table, 0);
    if (count > 128) count = 128;
    for (uint16_t i = 0; i < count; ++i) map[128 + i] = table[2 + i];
  }
};

UpcaseTable upcaseTable;

FrontDoorNode::IndexKey userEntryKey(std::span<const uint8_t> entry) {
  FrontDoorNode::IndexKey key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<char>(platform::readU8(entry, user_entry::kKey.offset + i));
  return key;
}

void fillFromUserEntry(FDNFind& cursor, std::span<const uint8_t> entry) {
  cursor.entryKey = userEntryKey(entry);
  cursor.recordRef = platform::readLe32(entry, user_entry::kRecordRef.offset);
  cursor.zone = platform::readBe16(entry, user_entry::kZone.offset);
  cursor.net = platform::readBe16(entry, user_entry::kNet.offset);
  cursor.node = platform::readBe16(entry, user_entry::kNode.offset);
  cursor.point = platform::readBe16(entry, user_entry::kPoint.offset);
  cursor.entryStatus = static_cast<int16_t>(platform::readS8(entry, user_entry::kStatus.offset));
}

}  // namespace

void FrontDoorNode::resetUpcaseTable() { upcaseTable.built = false; }

uint8_t FrontDoorNode::upcaseChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c < 128) return c;
  if (!upcaseTable.built) upcaseTable.build();
  return upcaseTable.map[c];
}

FrontDoorNode::IndexKey FrontDoorNode::makeUserKey(const char* pattern) {
  IndexKey key;
  key.fill(' ');
  std::size_t length = pattern ? std::strlen(pattern) : 0;
  if (length > key.size() - 1) length = key.size() - 1;
  if (length) std::memcpy(key.data() + 1, pattern, length);
  for (char& c : key) c = static_cast<char>(upcaseChar(static_cast<uint8_t>(c)));
  key[0] = static_cast<char>(user_entry::kKeyMark);
  return key;
}

FrontDoorNode::SearchResult FrontDoorNode::searchUserIndex(const IndexKey& key, uint32_t startPage,
                                                           FDNFind& cursor) {
  const PerUseFile index(*this, userIndexFile, perUseUserIndex, fdn_error::kUserIndexOpen);
  if (!index.ready()) return {};
  UserPage work;
  IndexPage view(work, kUserEntrySize);
  SearchResult result;
  uint16_t matchDepth = 0;
  bool found = false;
  bool bad = false;
  uint32_t held = 0;
  cursor.depth = 0;
  uint32_t page = startPage;
  for (;;) {
    if (!cursor.canDescend(page)) {
      bad = true;
      break;
    }
    ++cursor.depth;
    const uint16_t level = cursor.depth;
    held = page;
    if (!readUserPage(work, page) || !view.valid()) {
      bad = true;
      break;
    }
    const uint8_t count = view.count();
    const bool leaf = view.leaf();
    cursor.pagePath[level] = page;
    cursor.entryCount[level] = count;
    uint32_t next = 0;
    if (compareKeys(key, userEntryKey(view.entry(count - 1))) > 0) {
      if (!leaf) {
        next = view.childOf(count - 1);
        cursor.entryPath[level] = count;
        if (next == 0) {
          bad = true;
          break;
        }
      }
    } else {
      for (int i = 0; i < count && !found && next == 0; ++i) {
        cursor.entryPath[level] = static_cast<uint16_t>(i);
        int c = compareKeys(key, userEntryKey(view.entry(static_cast<std::size_t>(i))));
        if (c > 0) continue;
        if (leaf) {
          // Smaller in a leaf: nothing further here can match.
          if (c == 0) found = true;
          continue;
        }
        // Equal or smaller in an internal page: the first match lies further left.
        if (c == 0) matchDepth = level;
        next = view.childOf(i - 1);
        if (next == 0) bad = true;
      }
      if (bad) break;
    }
    if (found) break;
    if (next == 0) {
      if (matchDepth != 0) {
        cursor.depth = matchDepth;
        found = true;
      }
      break;
    }
    page = next;
  }

  if (bad) {
    setError(fdn_error::kBadUserPage);
  } else if (found) {
    if (held != cursor.pagePath[cursor.depth] &&
        (!readUserPage(work, cursor.pagePath[cursor.depth]) || !view.valid() ||
         cursor.entryPath[cursor.depth] >= view.count())) {
      setError(fdn_error::kBadUserPage);
    } else {
      cursor.key = key;
      fillFromUserEntry(cursor, view.entry(cursor.entryPath[cursor.depth]));
      result = {SearchOutcome::kFound, cursor.recordRef};
    }
  }
  stampCursor(cursor);
  return result;
}

int FrontDoorNode::stepUserCursor(FDNFind& cursor) {
  const PerUseFile index(*this, userIndexFile, perUseUserIndex, fdn_error::kUserIndexOpen);
  if (!index.ready()) {
    cursor.done = 1;
    return 1;
  }
  UserPage work;
  IndexPage view(work, kUserEntrySize);
  bool moved = false;
  bool bad = false;
  if (cursor.depth < 1 || cursor.depth > FDNFind::kMaxDepth ||
      !readUserPage(work, cursor.pagePath[cursor.depth]) || !view.valid()) {
    bad = cursor.depth >= 1 && cursor.depth <= FDNFind::kMaxDepth;
  } else {
    const uint16_t k = cursor.entryPath[cursor.depth];
    const uint8_t n = view.count();
    if (k < n - 1 || (k == n - 1 && !view.leaf())) {
      cursor.entryPath[cursor.depth] = static_cast<uint16_t>(k + 1);
      int l = k + 1 == n ? -1 : compareKeys(cursor.key, userEntryKey(view.entry(k + 1u)));
      if (view.leaf()) {
        moved = l == 0;
      } else if (l != 1) {
        uint32_t child = view.childOf(k);
        for (;;) {
          if (!cursor.canDescend(child)) {
            bad = true;
            break;
          }
          ++cursor.depth;
          cursor.pagePath[cursor.depth] = child;
          cursor.entryPath[cursor.depth] = 0;
          if (!readUserPage(work, child) || !view.valid()) {
            bad = true;
            break;
          }
          if (view.leaf()) break;
          child = view.leftmostChild();
        }
        moved = !bad && compareKeys(cursor.key, userEntryKey(view.entry(0))) == 0;
      }
    } else {
      for (;;) {
        --cursor.depth;
        if (cursor.depth == 0) break;
        if (!readUserPage(work, cursor.pagePath[cursor.depth]) || !view.valid()) {
          bad = true;
          break;
        }
        if (cursor.entryPath[cursor.depth] < view.count()) break;
      }
      moved =
          !bad && cursor.depth != 0 &&
          compareKeys(cursor.key, userEntryKey(view.entry(cursor.entryPath[cursor.depth]))) == 0;
    }
  }
  stampCursor(cursor);
  if (bad) setError(fdn_error::kBadUserPage);
  if (!moved) {
    cursor.recordRef = 0;
    cursor.done = 1;
    return 1;
  }
  fillFromUserEntry(cursor, view.entry(cursor.entryPath[cursor.depth]));
  return 0;
}

int FrontDoorNode::findUser(FDNFind& cursor, const char* pattern) {
  if (isClosed()) {
    refuseClosed(cursor);
    cursor.done = 1;
    return 1;
  }
  cursor.database = this;
  cursor.depth = 0;
  cursor.kind = FDNFind::kKindUser;
  cursor.done = 0;
  cursor.listingLeft = userIndexCapacity;
  cursor.listedSlots.clear();
  IndexKey key = makeUserKey(pattern);
  SearchResult r = searchUserIndex(key, userRootPageNumber(), cursor);
  // An entry that names no record is nothing to list.
  if (r.outcome != SearchOutcome::kFound || r.recordRef == 0 ||
      !takeListingEntry(cursor, fdn_error::kBadUserPage)) {
    cursor.done = 1;
    return 1;
  }
  while (!cursor.accept()) {
    if (nextUserEntry(cursor) != 0) return 1;
  }
  return refuseRepeatedSlot(cursor, 0, fdn_error::kBadUserPage);
}

int FrontDoorNode::nextUserEntry(FDNFind& cursor) {
  const IndexKey before = cursor.entryKey;
  if (stepUserCursor(cursor) != 0) return 1;
  // A sound walk never goes back in key order: a name below the last one means a page
  // seen before, and the walk would go round it again.
  bool sound = takeListingEntry(cursor, fdn_error::kBadUserPage);
  if (sound && compareKeys(cursor.entryKey, before) < 0) {
    setError(fdn_error::kBadUserPage);
    sound = false;
  }
  if (!sound) {
    cursor.recordRef = 0;
    cursor.done = 1;
    return 1;
  }
  return 0;
}

int FrontDoorNode::nextUser(FDNFind& cursor) {
  do {
    if (nextUserEntry(cursor) != 0) {
      cursor.done = 1;
      return 1;
    }
  } while (!cursor.accept());
  return 0;
}

bool FrontDoorNode::seekUserEntry(FDNFind& cursor, uint32_t page, std::size_t entry) {
  const PerUseFile index(*this, userIndexFile, perUseUserIndex, fdn_error::kUserIndexOpen);
  if (!index.ready()) return false;
  UserPage work;
  IndexPage view(work, kUserEntrySize);
  bool ok = page != 0 && readUserPage(work, page) && view.valid() && entry < view.count();
  if (!ok) {
    setError(fdn_error::kBadUserPage);
    return false;
  }
  fillFromUserEntry(cursor, view.entry(entry));
  cursor.kind = FDNFind::kKindUser;
  return true;
}
