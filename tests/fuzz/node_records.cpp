// Node records of each storage: the raw nodelist, FDNODE.FDA, FDNET.PVT and FDPOINT.PVT.
// The input is a storage byte (bits 0-1 the storage, bit 2 the older layout), a count, that
// many record references' offsets (LE32), then the storage file. Every record read goes into
// the drop file, which must stay 14 printable lines whatever the file holds, and into its
// JSON object, which must stay valid JSON and be the same in the listing of the whole net;
// the whole texts (for wide screens) must begin with the cut ones and stay within a line as
// far as it is read; the text search then reads them all again, with the same whole texts.
#include <string>
#include <string_view>

#include "nodelist/format/record_file.h"
#include "platform/byte_reader.h"
#include "support/database_files.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

struct Storage {
  uint8_t code;
  const char* fileName;
};
constexpr Storage kStorages[] = {{FrontDoorNode::kStorageNodelist, "NODELIST.350"},
                                 {FrontDoorNode::kStorageNodeData, "FDNODE.FDA"},
                                 {FrontDoorNode::kStorageNetList, "FDNET.PVT"},
                                 {FrontDoorNode::kStoragePointList, "FDPOINT.PVT"}};
constexpr uint8_t kOlderLayout = 0x04;

// A whole text holds its cut text in front and no more than a line as it is read; a record
// of FDNODE.FDA has nothing more than the cut text, whatever bytes that holds.
void checkWhole(std::string_view whole, std::string_view cut, bool fromLine) {
  if (!fromLine) {
    FUZZ_CHECK(whole == cut, "whole \"%s\" of a fixed record", std::string(whole).c_str());
    return;
  }
  FUZZ_CHECK(whole.substr(0, cut.size()) == cut, "whole \"%s\" for cut \"%s\"",
             std::string(whole).c_str(), std::string(cut).c_str());
  FUZZ_CHECK(whole.size() <= nodelist::format::text_line::kLimit, "whole text of %zu bytes",
             whole.size());
  FUZZ_CHECK(whole.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
             "a line end in a whole text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  if (size < 2) return 0;
  const Storage& storage = kStorages[in[0] & 3];
  const int layout = (in[0] & kOlderLayout) ? 0 : 1;
  const std::size_t count = std::min<std::size_t>(in[1], FrontDoorNode::kMaxPageEntries);
  if (size < 2 + 4 * count) return 0;

  std::vector<fuzz::FixedEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    // Any 24-bit offset: RecordRef keeps only those bits.
    const nodelist::format::RecordRef ref(storage.code, platform::readLe32(in, 2 + 4 * i));
    entries.push_back({AKA{1, 1, static_cast<uint16_t>(i + 1), 0}, ref.raw()});
  }
  fuzz::MemoryFileSystem files;
  files.put("NODELIST.FDX", fuzz::nodeIndexWith(entries, layout));
  files.put("USERLIST.FDX", fuzz::emptyUserIndex());
  files.put("PHONE.FDX", fuzz::emptyPhoneIndex());
  for (const Storage& other : kStorages) files.put(other.fileName, {});
  files.put(storage.fileName, fuzz::Bytes(data + 2 + 4 * count, data + size));
  const bool fromLine = storage.code != FrontDoorNode::kStorageNodeData;
  auto db = fuzz::openMemoryDatabase();
  if (db->isClosed()) return 0;

  for (const fuzz::FixedEntry& e : entries) {
    FDNFind cursor;
    if (db->findAddress(cursor, e.address) != 0) continue;
    fuzz::checkDropFile(files, cursor);
    fuzz::checkJsonEntry(cursor);
    checkWhole(cursor.wholeSystemName(), cursor.systemName(), fromLine);
    checkWhole(cursor.wholeLocation(), cursor.location(), fromLine);
    checkWhole(cursor.wholeSysopName(), cursor.sysopName(), fromLine);
  }
  // The listing of the net writes its objects with what it kept from the entries before.
  fuzz::checkJsonListing(*db, "1:1/?");
  // The text search reads the same records its own way, front to back.
  std::vector<FrontDoorNode::TextMatch> matches;
  db->findText("a", matches);
  for (const FrontDoorNode::TextMatch& m : matches) {
    checkWhole(m.wholeSystemName, m.systemName, fromLine);
    checkWhole(m.wholeLocation, m.location, fromLine);
    checkWhole(m.wholeSysopName, m.sysopName, fromLine);
    FDNFind cursor;
    if (db->findAddress(cursor, m.address) != 0) continue;
    FUZZ_CHECK(cursor.wholeSysopName() == m.wholeSysopName, "the search's whole sysop differs");
  }
  return 0;
}
