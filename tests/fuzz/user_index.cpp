// USERLIST.FDX: name searches for the names stored in the pages and for parts of them, each
// listed to its end. No listing may yield more entries than the file's pages hold, and a
// name found is an entry with a record.
#include <algorithm>
#include <string>

#include "nodelist/format/index_file.h"
#include "platform/byte_reader.h"
#include "support/database_files.h"
#include "support/fuzz_target.h"
#include "support/index_mutator.h"

namespace {

constexpr uint16_t kIndexesOnly = FrontDoorNode::perUseNodeData | FrontDoorNode::perUseNetList |
                                  FrontDoorNode::perUsePointList | FrontDoorNode::perUseNodelist |
                                  FrontDoorNode::perUsePhoneData;
namespace user_entry = nodelist::format::user_entry;
constexpr std::size_t kSearches = 24;

// The stored names (without the key's mark byte and padding), and their first letters.
std::vector<std::string> searches(std::span<const uint8_t> file) {
  std::vector<std::string> found{"", "A", "SMITH", "*", "_"};
  const std::size_t pageSize = FrontDoorNode::kUserPageSize;
  for (std::size_t p = 1; p < file.size() / pageSize && found.size() < kSearches; ++p) {
    std::span<const uint8_t> page = file.subspan(p * pageSize, pageSize);
    const std::size_t count = std::min<std::size_t>(page[0], FrontDoorNode::kMaxPageEntries);
    for (std::size_t e = 0; e < count && found.size() < kSearches; e += 5) {
      // The name follows the key's mark byte.
      const std::size_t at = nodelist::format::index_page::kEntriesOffset + e * user_entry::kSize +
                             user_entry::kKey.offset + 1;
      std::string name;
      for (std::size_t i = 0; i < user_entry::kNameWidth && page[at + i] != 0; ++i)
        name += static_cast<char>(page[at + i]);
      name.erase(name.find_last_not_of(' ') + 1);
      found.push_back(name);
      if (name.size() > 2) found.push_back(name.substr(0, 2));
    }
  }
  return found;
}

[[maybe_unused]] void locateWhole(const uint8_t*, size_t, size_t&, size_t&) {}

}  // namespace

FUZZ_INDEX_MUTATOR((fuzz::IndexLayout{FrontDoorNode::kUserPageSize, FrontDoorNode::kUserEntrySize}),
                   locateWhole)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemoryFileSystem files;
  files.put("NODELIST.FDX", fuzz::nodeIndexWith({}));
  files.put("USERLIST.FDX", fuzz::Bytes(data, data + size));
  files.put("PHONE.FDX", fuzz::emptyPhoneIndex());
  auto db = fuzz::openMemoryDatabase(kIndexesOnly);
  if (db->isClosed()) return 0;
  const std::size_t limit = fuzz::entryCapacity(size, FrontDoorNode::kUserPageSize);

  for (const std::string& name : searches({data, size})) {
    FDNFind cursor;
    if (db->findUser(cursor, name.c_str()) != 0) continue;
    FUZZ_CHECK(!cursor.done && cursor.recordRef != 0,
               "searching \"%s\" finds an entry without a record", name.c_str());
    fuzz::runListing(cursor, limit, "user", [](FDNFind& c) { c.next(); });
  }
  return 0;
}
