// NODELIST.FDX: address lookups, every level listing and the internal references of the
// entries listed. No listing may yield more entries than the file's pages hold.
#include <algorithm>
#include <set>

#include "nodelist/format/index_file.h"
#include "platform/byte_reader.h"
#include "support/database_files.h"
#include "support/fuzz_target.h"
#include "support/index_mutator.h"

namespace {

namespace index_page = nodelist::format::index_page;
namespace node_entry = nodelist::format::node_entry;

constexpr uint16_t kIndexesOnly = FrontDoorNode::perUseNodeData | FrontDoorNode::perUseNetList |
                                  FrontDoorNode::perUsePointList | FrontDoorNode::perUseNodelist |
                                  FrontDoorNode::perUsePhoneData;
// Listings started per level, so one input stays fast.
constexpr std::size_t kLevelFanOut = 6;
constexpr std::size_t kLookups = 12;

// Addresses of the entries stored in the pages, damaged or not, and a few that are not.
std::vector<AKA> storedAddresses(std::span<const uint8_t> file) {
  std::vector<AKA> found{{2, 2410, 100, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}};
  const std::size_t pageSize = FrontDoorNode::kNodePageSize;
  for (std::size_t p = 1; p < file.size() / pageSize && found.size() < kLookups; ++p) {
    std::span<const uint8_t> page = file.subspan(p * pageSize, pageSize);
    const std::size_t count = std::min<std::size_t>(page[0], FrontDoorNode::kMaxPageEntries);
    for (std::size_t e = 0; e < count && found.size() < kLookups; e += 7) {
      const std::size_t at = index_page::kEntriesOffset + e * node_entry::kSize;
      found.push_back({platform::readBe16(page, at + node_entry::kZone.offset),
                       platform::readBe16(page, at + node_entry::kNet.offset),
                       platform::readBe16(page, at + node_entry::kNode.offset),
                       platform::readBe16(page, at + node_entry::kPoint.offset)});
    }
  }
  return found;
}

void checkSeek(FrontDoorNode& db, const FDNFind& listed) {
  FDNFind seek;
  seek.database = &db;
  if (db.seekInternal(seek, listed.internalReference())) {
    FUZZ_CHECK(seek.address() == listed.address(),
               "the internal reference of %u:%u/%u.%u leads to %u:%u/%u.%u", listed.zone,
               listed.net, listed.node, listed.point, seek.zone, seek.net, seek.node, seek.point);
  }
}

template <typename Find>
std::vector<AKA> listing(FrontDoorNode& db, std::size_t limit, const char* what, Find find) {
  FDNFind cursor;
  if (find(cursor) != 0) return {};
  FDNFind first = cursor;
  std::vector<AKA> seen = fuzz::runListing(cursor, limit, what, [](FDNFind& c) { c.next(); });
  checkSeek(db, first);
  return seen;
}

std::vector<uint16_t> distinct(const std::vector<AKA>& list, uint16_t AKA::*field) {
  std::vector<uint16_t> out;
  for (const AKA& a : list) {
    if (out.size() >= kLevelFanOut) break;
    if (std::find(out.begin(), out.end(), a.*field) == out.end()) out.push_back(a.*field);
  }
  return out;
}

[[maybe_unused]] void locateWhole(const uint8_t*, size_t, size_t&, size_t&) {}

}  // namespace

FUZZ_INDEX_MUTATOR((fuzz::IndexLayout{FrontDoorNode::kNodePageSize, FrontDoorNode::kNodeEntrySize}),
                   locateWhole)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemoryFileSystem files;
  files.put("NODELIST.FDX", fuzz::Bytes(data, data + size));
  files.put("USERLIST.FDX", fuzz::emptyUserIndex());
  files.put("PHONE.FDX", fuzz::emptyPhoneIndex());
  auto db = fuzz::openMemoryDatabase(kIndexesOnly);
  if (db->isClosed()) return 0;
  const std::size_t limit = fuzz::entryCapacity(size, FrontDoorNode::kNodePageSize);

  const std::vector<AKA> stored = storedAddresses({data, size});
  for (const AKA& a : stored) {
    FDNFind cursor;
    if (db->findAddress(cursor, a) == 0) {
      FUZZ_CHECK(cursor.address() == a, "looking up %u:%u/%u.%u finds %u:%u/%u.%u", a.zone, a.net,
                 a.node, a.point, cursor.zone, cursor.net, cursor.node, cursor.point);
      checkSeek(*db, cursor);
    }
  }

  // Down from the zones, and straight at the levels of the stored entries: a damaged index
  // need not list the zone above an entry.
  auto zones = listing(*db, limit, "zone", [&](FDNFind& c) { return db->findZones(c); });
  for (uint16_t zone : distinct(zones, &AKA::zone)) {
    auto nets = listing(*db, limit, "net", [&](FDNFind& c) { return db->findNets(c, zone); });
    for (uint16_t net : distinct(nets, &AKA::net)) {
      auto nodes =
          listing(*db, limit, "node", [&](FDNFind& c) { return db->findNodes(c, zone, net); });
      for (uint16_t node : distinct(nodes, &AKA::node))
        listing(*db, limit, "point",
                [&](FDNFind& c) { return db->findPoints(c, zone, net, node); });
    }
  }
  for (const AKA& a : stored) {
    listing(*db, limit, "net", [&](FDNFind& c) { return db->findNets(c, a.zone); });
    listing(*db, limit, "node", [&](FDNFind& c) { return db->findNodes(c, a.zone, a.net); });
    listing(*db, limit, "point",
            [&](FDNFind& c) { return db->findPoints(c, a.zone, a.net, a.node); });
  }
  return 0;
}
