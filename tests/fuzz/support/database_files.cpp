#include "database_files.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "browser/json_lines.h"
#include "btree_shape.h"
#include "index_file.h"
#include "nodelist/format/index_file.h"
#include "startup/drop_file.h"

namespace fuzz {
namespace {

namespace node_entry = nodelist::format::node_entry;
namespace header = nodelist::format::node_index_header;

constexpr const char* kDropName = "DROP.TXT";
constexpr int kDropLines = 14;

Bytes headerOnly(std::size_t pageSize) {
  compile::ByteBuffer file =
      compile::buildIndexFile({pageSize, 8}, compile::TreeShape{}, [](auto&, auto, auto) {});
  return file.bytes();
}

}  // namespace

Bytes nodeIndexWith(const std::vector<FixedEntry>& entries, int layout) {
  compile::TreeShape shape = compile::buildTree(entries.size(), FrontDoorNode::kMaxPageEntries);
  compile::ByteBuffer file =
      compile::buildIndexFile({compile::kNodePageSize, compile::kNodeEntrySize}, shape,
                              [&](compile::ByteBuffer& b, std::size_t at, std::size_t i) {
                                const FixedEntry& e = entries[i];
                                b.put32le(at + node_entry::kRecordRef.offset, e.recordRef);
                                b.put16be(at + node_entry::kZone.offset, e.address.zone);
                                b.put16be(at + node_entry::kNet.offset, e.address.net);
                                b.put16be(at + node_entry::kNode.offset, e.address.node);
                                b.put16be(at + node_entry::kPoint.offset, e.address.point);
                              });
  file.putCounted(header::kExtension.offset, kNodelistExtension, header::kExtensionChars);
  file.put8(header::kFormat.offset, header::kFormatValue);
  file.put16le(header::kRevision.offset,
               layout == 1 ? header::kRevisionNewer : header::kRevisionOlder);
  file.put16le(header::kOwnCountry.offset, kOwnCountry);
  return file.bytes();
}

Bytes emptyUserIndex() { return headerOnly(compile::kUserPageSize); }
Bytes emptyPhoneIndex() { return headerOnly(compile::kPhonePageSize); }

std::unique_ptr<FrontDoorNode> openMemoryDatabase(uint16_t options) {
  return std::make_unique<FrontDoorNode>("", "", options, 0);
}

std::size_t pageCount(std::size_t fileSize, std::size_t pageSize) {
  return fileSize / pageSize > 0 ? fileSize / pageSize - 1 : 0;
}

std::size_t entryCapacity(std::size_t fileSize, std::size_t pageSize) {
  return pageCount(fileSize, pageSize) * FrontDoorNode::kMaxPageEntries;
}

void checkPrintable(std::string_view text, const char* what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    FUZZ_CHECK(c >= 0x20 && c != 0x7F, "%s holds control byte 0x%02x at %zu", what, c, i);
  }
}

void checkDropFile(MemoryFileSystem& files, FDNFind& cursor) {
  std::string err;
  FUZZ_CHECK(writeDropFile(kDropName, &cursor, err), "the drop file was not written: %s",
             err.c_str());
  const Bytes* bytes = files.get(kDropName);
  FUZZ_CHECK(bytes != nullptr && !bytes->empty() && bytes->back() == '\r',
             "the drop file does not end in a CR");
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t cr = text.find('\r', start);
    const std::string what = "drop file line " + std::to_string(lines + 1);
    checkPrintable(text.substr(start, cr - start), what.c_str());
    start = cr + 1;
  }
  FUZZ_CHECK(lines == kDropLines, "the drop file has %d lines, not %d", lines, kDropLines);
  FUZZ_CHECK(text.substr(0, 2) == "1\r", "the drop file does not start with \"1\"");
  files.remove(kDropName);
}

void checkJsonEntry(FDNFind& cursor) {
  std::string out;
  browser::appendJsonEntry(out, cursor);
  const nlohmann::json parsed = nlohmann::json::parse(out, nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded() && parsed.is_object(), "the JSON object is not valid: %s",
             out.c_str());
  FUZZ_CHECK(out.find('\n') == std::string::npos, "the JSON object spans lines: %s", out.c_str());
}

void checkJsonListing(FrontDoorNode& database, const char* text) {
  std::string listed;
  browser::writeJsonLines(database, text, AKA{}, [&](std::string_view piece) {
    listed.append(piece);
    return true;
  });
  for (std::size_t at = 0; at < listed.size();) {
    std::size_t end = listed.find('\n', at);
    FUZZ_CHECK(end != std::string::npos, "a listing line without its end");
    const std::string line = listed.substr(at, end - at);
    at = end + 1;
    const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    FUZZ_CHECK(!parsed.is_discarded() && parsed.is_object(), "a listing line is not valid: %s",
               line.c_str());
    FDNFind cursor;
    const AKA address{parsed["zone"].get<uint16_t>(), parsed["net"].get<uint16_t>(),
                      parsed["node"].get<uint16_t>(), parsed["point"].get<uint16_t>()};
    FUZZ_CHECK(database.findAddress(cursor, address) == 0, "a listed entry not found: %s",
               line.c_str());
    std::string alone;
    browser::appendJsonEntry(alone, cursor);
    FUZZ_CHECK(alone == line, "listed as\n  %s\nlooked up as\n  %s", line.c_str(), alone.c_str());
  }
}

}  // namespace fuzz
