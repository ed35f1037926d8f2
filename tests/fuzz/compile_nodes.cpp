// The compiler's nodes-file parser: every record it keeps fits the 178-byte layout, with
// texts no longer than their fields, and the record read back gives the texts it was given.
#include <sstream>

#include "node_data_file.h"
#include "platform/byte_reader.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

// The counted text of the record at offset, as the reader takes it.
std::string counted(const std::vector<uint8_t>& record, std::size_t offset, std::size_t width) {
  const std::size_t length = std::min<std::size_t>(record[offset], width);
  return std::string(record.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                     record.begin() + static_cast<std::ptrdiff_t>(offset + 1 + length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int layout = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::ostringstream messages;
  compile::Diagnostics diagnostics(messages);
  std::vector<compile::NodeRecord> records;
  compile::parseNodeDataFile(text, "nodes.txt", layout, diagnostics, records);

  for (const compile::NodeRecord& r : records) {
    const std::vector<uint8_t> bytes = compile::nodeRecordBytes(r);
    FUZZ_CHECK(bytes.size() == compile::kNodeRecordSize, "a record of %zu bytes", bytes.size());
    struct Field {
      const std::string& text;
      std::size_t offset, width;
    } fields[] = {
        {r.systemName, 24, 30}, {r.phone, 55, 40}, {r.location, 96, 40}, {r.sysop, 137, 36}};
    for (const Field& f : fields) {
      FUZZ_CHECK(f.text.size() <= f.width,
                 "line %d keeps a text of %zu characters in a field of %zu", r.line, f.text.size(),
                 f.width);
      FUZZ_CHECK(counted(bytes, f.offset, f.width) == f.text,
                 "line %d: the record does not hold \"%s\"", r.line, f.text.c_str());
    }
  }
  return 0;
}
