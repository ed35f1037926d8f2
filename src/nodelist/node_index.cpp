#include <cstdio>

#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"
#include "nodelist/index_page.h"
#include "platform/byte_reader.h"

using nodelist::IndexPage;
namespace node_entry = nodelist::format::node_entry;
using nodelist::format::EntryRef;

namespace {

constexpr uint16_t kAll = 0xFFFF;

void writeHexWord(char* out, uint16_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
}

FrontDoorNode::IndexKey nodeEntryKey(std::span<const uint8_t> entry) {
  return FrontDoorNode::makeEntryKey(platform::readBe16(entry, node_entry::kZone.offset),
                                     platform::readBe16(entry, node_entry::kNet.offset),
                                     platform::readBe16(entry, node_entry::kNode.offset),
                                     platform::readBe16(entry, node_entry::kPoint.offset));
}

// A node key orders as the number its sixteen hex digits spell: zone, net, node, point.
// Search keys are made by makeNodeKey, so every character is a digit of it.
uint64_t nodeKeyValue(const FrontDoorNode::IndexKey& key) {
  uint64_t value = 0;
  for (const char c : key) {
    const auto digit = static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    value = (value << 4) | (digit & 0xF);
  }
  return value;
}

// The same number read straight from an entry, with no key text made for it.
uint64_t nodeEntryValue(std::span<const uint8_t> entry) {
  return (uint64_t{platform::readBe16(entry, node_entry::kZone.offset)} << 48) |
         (uint64_t{platform::readBe16(entry, node_entry::kNet.offset)} << 32) |
         (uint64_t{platform::readBe16(entry, node_entry::kNode.offset)} << 16) |
         uint64_t{platform::readBe16(entry, node_entry::kPoint.offset)};
}

void fillFromNodeEntry(FDNFind& cursor, std::span<const uint8_t> entry) {
  cursor.recordRef = platform::readLe32(entry, node_entry::kRecordRef.offset);
  cursor.zone = platform::readBe16(entry, node_entry::kZone.offset);
  cursor.net = platform::readBe16(entry, node_entry::kNet.offset);
  cursor.node = platform::readBe16(entry, node_entry::kNode.offset);
  cursor.point = platform::readBe16(entry, node_entry::kPoint.offset);
  cursor.hubNet = platform::readLe16(entry, node_entry::kHubNet.offset);
  cursor.hubNode = platform::readLe16(entry, node_entry::kHubNode.offset);
  cursor.entryStatus = static_cast<int16_t>(platform::readS8(entry, node_entry::kStatus.offset));
}

bool validDepth(const FDNFind& cursor) {
  return cursor.depth >= 1 && cursor.depth <= FDNFind::kMaxDepth;
}

}  // namespace

FrontDoorNode::IndexKey FrontDoorNode::makeNodeKey(uint16_t zone, uint16_t net, uint16_t node,
                                                   uint16_t point) {
  IndexKey key{};
  writeHexWord(key.data(), zone);
  writeHexWord(key.data() + 4, net);
  writeHexWord(key.data() + 8, node);
  writeHexWord(key.data() + 12, point);
  return key;
}

FrontDoorNode::IndexKey FrontDoorNode::makeEntryKey(uint16_t zone, uint16_t net, uint16_t node,
                                                    uint16_t point) {
  return makeNodeKey(zone, net, node, point);
}

int FrontDoorNode::compareKeys(const IndexKey& search, const IndexKey& entry) {
  for (std::size_t i = 0; i < search.size(); ++i) {
    if (search[i] == '_' || entry[i] == '_') return 0;
    if (search[i] == ',' || entry[i] == ',') continue;
    auto a = static_cast<unsigned char>(search[i]);
    auto b = static_cast<unsigned char>(entry[i]);
    if (a > b) return 1;
    if (a < b) return -1;
  }
  return 0;
}

void FrontDoorNode::stampCursor(FDNFind& cursor) {
  cursor.database = this;
  cursor.openGeneration = openCount;
}

bool FrontDoorNode::isStale(const FDNFind& cursor) const {
  return cursor.database != this || cursor.openGeneration != openCount;
}

bool FrontDoorNode::takeListingEntry(FDNFind& cursor, uint16_t badPage) {
  if (cursor.listingLeft == 0) {
    setError(badPage);
    return false;
  }
  --cursor.listingLeft;
  return true;
}

int FrontDoorNode::refuseRepeatedSlot(FDNFind& cursor, int result, uint16_t badPage) {
  if (result != 0 || cursor.noteListedSlot()) return result;
  setError(badPage);
  cursor.recordRef = 0;
  cursor.done = 1;
  return 1;
}

void FrontDoorNode::refuseClosed(FDNFind& cursor) {
  cursor.database = this;
  cursor.recordRef = 0;
  setError(fdn_error::kDatabaseClosed);
}

bool FrontDoorNode::openForSearch(FDNFile& file, uint16_t perUseBit, uint16_t openError) {
  if (!(status & perUseBit) || openForUse(file)) return true;
  if (!file.changedSinceFirstOpen()) setError(openError);
  return false;
}

void FrontDoorNode::closeAfterSearch(FDNFile& file, uint16_t perUseBit) {
  if (status & perUseBit) file.close();
}

FrontDoorNode::SearchResult FrontDoorNode::searchNodeIndex(const IndexKey& key, uint32_t startPage,
                                                           FDNFind& cursor) {
  const PerUseFile index(*this, nodeIndexFile, perUseNodeIndex, fdn_error::kNodeIndexOpen);
  if (!index.ready()) return {};
  return searchNodeIndexOpen(key, startPage, cursor);
}

FrontDoorNode::SearchResult FrontDoorNode::searchNodeIndexOpen(const IndexKey& key,
                                                               uint32_t startPage,
                                                               FDNFind& cursor) {
  NodePage work;
  IndexPage view(work, kNodeEntrySize);
  auto bad = [this]() {
    setError(fdn_error::kBadNodePage);
    return SearchResult{};
  };
  bool found = false;
  const uint64_t wanted = nodeKeyValue(key);
  cursor.depth = 0;
  uint32_t page = startPage;
  for (;;) {
    if (!cursor.canDescend(page)) return bad();
    ++cursor.depth;
    const uint16_t level = cursor.depth;
    if (!readNodePage(work, page) || !view.valid()) return bad();
    const uint8_t count = view.count();
    const bool leaf = view.leaf();
    cursor.pagePath[level] = page;
    cursor.entryCount[level] = count;
    uint32_t next = 0;
    uint16_t candidate = 0;
    // The first entry not below the key: the page holds its entries in key order.
    int at = 0;
    for (int above = count; at < above;) {
      const int mid = (at + above) / 2;
      if (nodeEntryValue(view.entry(static_cast<std::size_t>(mid))) < wanted)
        at = mid + 1;
      else
        above = mid;
    }
    if (at == count) {
      if (leaf) {
        cursor.entryPath[level] = static_cast<uint16_t>(count - 1);
        break;
      }
      next = view.childOf(count - 1);
      cursor.entryPath[level] = count;
      // An internal page must name a child; 0 would leave the cursor past the last entry.
      if (next == 0) return bad();
    } else {
      cursor.entryPath[level] = static_cast<uint16_t>(at);
      if (nodeEntryValue(view.entry(static_cast<std::size_t>(at))) == wanted) {
        found = true;
      } else if (!leaf) {
        next = view.childOf(at - 1);
        if (next == 0) return bad();
      } else if (at > 0) {
        candidate = static_cast<uint16_t>(at - 1);
      }
    }
    if (found) break;
    if (next == 0) {
      cursor.entryPath[level] = candidate;
      break;
    }
    page = next;
  }
  if (found && !view.leaf() && !firstOfTwins(cursor, work)) return bad();

  cursor.key = key;
  fillFromNodeEntry(cursor, view.entry(cursor.entryPath[cursor.depth]));
  stampCursor(cursor);
  if (found) return {SearchOutcome::kFound, cursor.recordRef};
  if (wanted >= nodeEntryValue(view.entry(cursor.entryPath[cursor.depth]))) {
    // The descent stopped on the entry before the key: its successor is the place.
    if (stepNodeCursorOpen(cursor, &work) != 0) return {};
  }
  return {SearchOutcome::kPlaced, 0};
}

bool FrontDoorNode::firstOfTwins(FDNFind& cursor, NodePage& work) {
  IndexPage view(work, kNodeEntrySize);
  NodePage below;
  IndexPage belowView(below, kNodeEntrySize);
  while (!view.leaf()) {
    const uint16_t at = cursor.entryPath[cursor.depth];
    const uint64_t here = nodeEntryValue(view.entry(at));
    // The entry just before it is the last of its left subtree: down the right edge.
    const uint16_t savedDepth = cursor.depth;
    const auto savedPages = cursor.pagePath;
    const auto savedEntries = cursor.entryPath;
    const auto savedCounts = cursor.entryCount;
    uint32_t child = view.childOf(at - 1);
    bool twin = false;
    for (;;) {
      if (!cursor.canDescend(child)) return false;
      ++cursor.depth;
      if (!readNodePage(below, child) || !belowView.valid()) return false;
      const uint8_t last = static_cast<uint8_t>(belowView.count() - 1);
      cursor.pagePath[cursor.depth] = child;
      cursor.entryPath[cursor.depth] = last;
      cursor.entryCount[cursor.depth] = belowView.count();
      if (here == nodeEntryValue(belowView.entry(last))) {
        twin = true;
        break;
      }
      if (belowView.leaf()) break;
      child = belowView.childOf(last);
    }
    if (!twin) {
      cursor.depth = savedDepth;
      cursor.pagePath = savedPages;
      cursor.entryPath = savedEntries;
      cursor.entryCount = savedCounts;
      return true;
    }
    work = below;
  }
  return true;
}

int FrontDoorNode::stepNodeCursor(FDNFind& cursor, const NodePage* pageRead) {
  // A step from a page the caller has read needs no file.
  if (pageRead) return stepNodeCursorOpen(cursor, pageRead);
  const PerUseFile index(*this, nodeIndexFile, perUseNodeIndex, fdn_error::kNodeIndexOpen);
  if (!index.ready()) return 1;
  return stepNodeCursorOpen(cursor, nullptr);
}

int FrontDoorNode::stepNodeCursorOpen(FDNFind& cursor, const NodePage* pageRead) {
  if (!validDepth(cursor)) return 1;
  // A failed step leaves the cursor where it was.
  const uint16_t savedDepth = cursor.depth;
  const auto savedPages = cursor.pagePath;
  const auto savedEntries = cursor.entryPath;
  auto notMoved = [&](bool badPage) {
    if (badPage) setError(fdn_error::kBadNodePage);
    cursor.depth = savedDepth;
    cursor.pagePath = savedPages;
    cursor.entryPath = savedEntries;
    stampCursor(cursor);
    return 1;
  };

  // Pages are looked at where they are held (the kept pages, the root): a step along a
  // leaf copies none.
  NodePage work;
  auto pageAt = [&](uint32_t number) {
    const uint8_t* bytes = nodePage(number, work);
    return IndexPage(
        bytes ? std::span<const uint8_t>(bytes, kNodePageSize) : std::span<const uint8_t>(work),
        kNodeEntrySize);
  };
  IndexPage view =
      pageRead ? IndexPage(*pageRead, kNodeEntrySize) : pageAt(cursor.pagePath[cursor.depth]);
  if (!view.valid()) return notMoved(true);
  uint16_t k = cursor.entryPath[cursor.depth];
  const uint8_t n = view.count();
  if (k < n - 1 || (k == n - 1 && !view.leaf())) {
    cursor.entryPath[cursor.depth] = static_cast<uint16_t>(k + 1);
    if (!view.leaf()) {
      if (k + 1 != n && compareKeys(cursor.key, nodeEntryKey(view.entry(k + 1u))) == 1)
        return notMoved(false);
      uint32_t child = view.childOf(k);
      for (;;) {
        if (!cursor.canDescend(child)) return notMoved(true);
        ++cursor.depth;
        cursor.pagePath[cursor.depth] = child;
        cursor.entryPath[cursor.depth] = 0;
        view = pageAt(child);
        if (!view.valid()) return notMoved(true);
        if (view.leaf()) break;
        child = view.leftmostChild();
      }
    }
  } else {
    for (;;) {
      --cursor.depth;
      if (cursor.depth == 0) return notMoved(false);
      view = pageAt(cursor.pagePath[cursor.depth]);
      if (!view.valid()) return notMoved(true);
      if (cursor.entryPath[cursor.depth] < view.count()) break;
    }
  }
  fillFromNodeEntry(cursor, view.entry(cursor.entryPath[cursor.depth]));
  stampCursor(cursor);
  return 0;
}

int FrontDoorNode::findAddress(FDNFind& cursor, const AKA& address) {
  if (isClosed()) {
    refuseClosed(cursor);
    return 1;
  }
  cursor.kind = FDNFind::kKindAddress;
  SearchResult r =
      searchNodeIndex(makeNodeKey(address.zone, address.net, address.node, address.point),
                      nodeRootPageNumber(), cursor);
  return r.outcome == SearchOutcome::kFound && cursor.accept() ? 0 : 1;
}

int FrontDoorNode::findZones(FDNFind& cursor) {
  if (isClosed()) {
    refuseClosed(cursor);
    cursor.done = 1;
    return 1;
  }
  cursor.listingLeft = nodeIndexCapacity;
  return findZonesFrom(cursor, 0);
}

int FrontDoorNode::findZonesFrom(FDNFind& cursor, uint16_t zone) {
  cursor.kind = FDNFind::kKindZones;
  cursor.done = 0;
  const uint32_t root = nodeRootPageNumber();
  uint16_t a = zone;
  for (;;) {
    SearchResult r = searchNodeIndex(makeNodeKey(a, kAll, kAll, kAll), root, cursor);
    if (r.outcome == SearchOutcome::kNone) break;
    if (r.outcome == SearchOutcome::kFound && stepNodeCursor(cursor) != 0) break;
    if (!takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
    // In a sorted index the next zone lies above a; anything else is a damaged index
    // that would make the listing go round for ever.
    if (cursor.zone <= a) {
      setError(fdn_error::kBadNodePage);
      break;
    }
    if (cursor.net == cursor.zone && cursor.node == 0 && cursor.point == 0) {
      if (cursor.accept()) return 0;
      a = cursor.zone;
    } else if (cursor.net >= cursor.zone) {
      // Nets above the zone number come after its zone entry: this zone has none.
      a = cursor.zone;
    } else {
      const uint16_t d = cursor.zone;
      r = searchNodeIndex(makeNodeKey(d, d, 0, 0), root, cursor);
      if (r.outcome == SearchOutcome::kNone) break;
      if (!takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
      if (r.outcome == SearchOutcome::kFound) {
        if (cursor.accept()) return 0;
        a = cursor.zone;
      } else {
        a = d;
      }
    }
  }
  cursor.done = 1;
  return 1;
}

int FrontDoorNode::findNets(FDNFind& cursor, uint16_t zone) {
  if (isClosed()) {
    refuseClosed(cursor);
    cursor.done = 1;
    return 1;
  }
  cursor.listingLeft = nodeIndexCapacity;
  // A net may have two entries now, so a damaged index could show one slot twice.
  cursor.listedSlots.clear();
  return refuseRepeatedSlot(cursor, findNetsFrom(cursor, zone, 0), fdn_error::kBadNodePage);
}

int FrontDoorNode::findNetsFrom(FDNFind& cursor, uint16_t zone, uint16_t net) {
  cursor.kind = FDNFind::kKindNets;
  cursor.done = 0;
  cursor.zone = zone;
  const uint32_t root = nodeRootPageNumber();
  uint16_t b = net;
  while (cursor.zone == zone) {
    SearchResult r = searchNodeIndex(makeNodeKey(zone, b, kAll, kAll), root, cursor);
    if (r.outcome == SearchOutcome::kNone) break;
    if (r.outcome == SearchOutcome::kFound && stepNodeCursor(cursor) != 0) break;
    if (!takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
    if (cursor.zone != zone) break;
    if (cursor.net <= b) {
      setError(fdn_error::kBadNodePage);
      break;
    }
    if (cursor.node == 0 && cursor.point == 0 && cursor.accept()) return 0;
    // The rest of this net is passed over: the next search starts after its last address.
    b = cursor.net;
  }
  cursor.done = 1;
  return 1;
}

int FrontDoorNode::findNodes(FDNFind& cursor, uint16_t zone, uint16_t net) {
  if (isClosed()) {
    refuseClosed(cursor);
    cursor.done = 1;
    return 1;
  }
  cursor.listingLeft = nodeIndexCapacity;
  cursor.listedSlots.clear();
  return refuseRepeatedSlot(cursor, findNodesFrom(cursor, zone, net, 0), fdn_error::kBadNodePage);
}

int FrontDoorNode::findNodesFrom(FDNFind& cursor, uint16_t zone, uint16_t net, uint32_t node) {
  cursor.kind = FDNFind::kKindNodes;
  cursor.done = 0;
  cursor.zone = zone;
  cursor.net = net;
  const uint32_t root = nodeRootPageNumber();
  uint32_t c = node;
  // Node numbers are 16-bit: past 65535 there is nothing left to list.
  while (cursor.zone == zone && cursor.net == net && c <= kAll) {
    SearchResult r =
        searchNodeIndex(makeNodeKey(zone, net, static_cast<uint16_t>(c), 0), root, cursor);
    if (r.outcome == SearchOutcome::kNone) break;
    if (!takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
    if (cursor.zone == zone && cursor.net == net && cursor.node < c) {
      setError(fdn_error::kBadNodePage);  // out of order: a damaged index
      break;
    }
    if (r.outcome == SearchOutcome::kPlaced) {
      if (cursor.zone != zone || cursor.net != net) break;
      if (cursor.point != 0) {
        c = cursor.node + 1u;
        continue;
      }
    }
    if (cursor.accept()) return 0;
    c = cursor.node + 1u;
  }
  cursor.done = 1;
  return 1;
}

int FrontDoorNode::findPoints(FDNFind& cursor, uint16_t zone, uint16_t net, uint16_t node) {
  if (isClosed()) {
    refuseClosed(cursor);
    cursor.done = 1;
    return 1;
  }
  cursor.listingLeft = nodeIndexCapacity;
  cursor.listedSlots.clear();
  return refuseRepeatedSlot(cursor, findPointsFrom(cursor, zone, net, node, 0),
                            fdn_error::kBadNodePage);
}

int FrontDoorNode::findPointsFrom(FDNFind& cursor, uint16_t zone, uint16_t net, uint16_t node,
                                  uint32_t point) {
  cursor.kind = FDNFind::kKindPoints;
  cursor.done = 0;
  cursor.zone = zone;
  cursor.net = net;
  cursor.node = node;
  const uint32_t root = nodeRootPageNumber();
  uint32_t d = point;
  while (cursor.zone == zone && cursor.net == net && cursor.node == node && d <= kAll) {
    SearchResult r =
        searchNodeIndex(makeNodeKey(zone, net, node, static_cast<uint16_t>(d)), root, cursor);
    if (r.outcome == SearchOutcome::kNone) break;
    if (!takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
    if (r.outcome == SearchOutcome::kPlaced &&
        (cursor.zone != zone || cursor.net != net || cursor.node != node))
      break;
    if (cursor.point < d) {
      setError(fdn_error::kBadNodePage);  // out of order: a damaged index
      break;
    }
    if (cursor.accept()) return 0;
    d = cursor.point + 1u;
  }
  cursor.done = 1;
  return 1;
}

int FrontDoorNode::nextNet(FDNFind& cursor) {
  const uint16_t zone = cursor.zone;
  const uint16_t net = cursor.net;
  if (cursor.node == 0 && cursor.point == 0 && stepNodeCursor(cursor) == 0 &&
      takeListingEntry(cursor, fdn_error::kBadNodePage) && cursor.zone == zone &&
      cursor.net == net && cursor.node == 0 && cursor.point == 0 && cursor.accept()) {
    return 0;
  }
  return findNetsFrom(cursor, zone, net);
}

int FrontDoorNode::nextNode(FDNFind& cursor) {
  const uint16_t zone = cursor.zone;
  const uint16_t net = cursor.net;
  const uint16_t from = cursor.node;
  for (;;) {
    if (stepNodeCursor(cursor) != 0 || !takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
    // Leaving the net ends the listing, even on a point whose node has no entry. A node
    // number going back means a damaged index, where a restart could repeat for ever.
    if (cursor.zone != zone || cursor.net != net) break;
    if (cursor.node < from) {
      setError(fdn_error::kBadNodePage);
      break;
    }
    if (cursor.point != 0) return findNodesFrom(cursor, zone, net, cursor.node + 1u);
    if (cursor.accept()) return 0;
  }
  cursor.done = 1;
  return 1;
}

int FrontDoorNode::nextPoint(FDNFind& cursor) {
  const AKA from = cursor.address();
  for (;;) {
    if (stepNodeCursor(cursor) != 0 || !takeListingEntry(cursor, fdn_error::kBadNodePage)) break;
    if (cursor.point == from.point || cursor.node != from.node || cursor.net != from.net ||
        cursor.zone != from.zone)
      break;
    // Points come in rising order; one going back means the walk is in a page again.
    if (cursor.point < from.point) {
      setError(fdn_error::kBadNodePage);
      break;
    }
    if (cursor.accept()) return 0;
  }
  cursor.done = 1;
  return 1;
}

int FrontDoorNode::findNext(FDNFind& cursor) {
  if (isClosed()) {
    refuseClosed(cursor);
    cursor.done = 1;
    return 1;
  }
  if (isStale(cursor)) {
    setError(fdn_error::kStaleCursor);
    cursor.done = 1;
    return 1;
  }
  switch (cursor.kind) {
    case FDNFind::kKindUser:
      return refuseRepeatedSlot(cursor, nextUser(cursor), fdn_error::kBadUserPage);
    case FDNFind::kKindZones:
      return findZonesFrom(cursor, cursor.zone);
    case FDNFind::kKindNets:
      return refuseRepeatedSlot(cursor, nextNet(cursor), fdn_error::kBadNodePage);
    case FDNFind::kKindNodes:
      return refuseRepeatedSlot(cursor, nextNode(cursor), fdn_error::kBadNodePage);
    case FDNFind::kKindPoints:
      return refuseRepeatedSlot(cursor, nextPoint(cursor), fdn_error::kBadNodePage);
    default:
      cursor.done = 1;
      return 1;
  }
}

bool FrontDoorNode::seekInternal(FDNFind& cursor, uint32_t reference) {
  const EntryRef place(reference);
  const uint32_t page = place.page();
  const std::size_t entry = place.entry();
  // A placed cursor is as fresh as a searched one: its cost must not be refused as stale.
  stampCursor(cursor);
  cursor.done = 1;
  if (isClosed()) {
    setError(fdn_error::kDatabaseClosed);
    return false;
  }
  if (place.tag() == EntryRef::kNodeIndex) {
    const PerUseFile index(*this, nodeIndexFile, perUseNodeIndex, fdn_error::kNodeIndexOpen);
    if (!index.ready()) return false;
    NodePage work;
    IndexPage view(work, kNodeEntrySize);
    bool ok = page != 0 && readNodePage(work, page) && view.valid() && entry < view.count();
    if (!ok) {
      setError(fdn_error::kBadNodePage);
      return false;
    }
    fillFromNodeEntry(cursor, view.entry(entry));
    cursor.kind = FDNFind::kKindAddress;
    return true;
  }
  if (place.tag() == EntryRef::kUserIndex) return seekUserEntry(cursor, page, entry);
  return false;
}
