#include "menus/menu_definition_file.h"

#include <array>
#include <cstring>

#include "platform/byte_reader.h"

namespace menus {
namespace {

// Reads until length bytes arrived; false on a short read or an error.
bool readWhole(platform::FileHandle& file, uint8_t* dest, size_t length) {
  size_t got = 0;
  while (got < length) {
    const long n = file.read(dest + got, length - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The text of a record: up to its first NUL, never past the record, at most the limit.
std::string recordText(const std::vector<uint8_t>& record) {
  size_t length = 0;
  while (length < record.size() && length < kMenuTextLimit && record[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(record.data()), length);
}

}  // namespace

MenuDefinitionSection readMenuSection(platform::FileHandle& file, std::string_view name) {
  MenuDefinitionSection section;
  uint64_t position = 0;
  std::array<uint8_t, kMenuSectionHeaderSize> header{};
  for (;;) {
    if (!file.seek(position) || !readWhole(file, header.data(), header.size())) return section;
    const uint8_t textLength = header[34];
    const uint8_t helpLength = header[35];
    const uint16_t count = platform::readLe16(header, 36);

    const auto* nameBytes = reinterpret_cast<const char*>(header.data());
    const void* end = std::memchr(nameBytes, 0, kMenuSectionNameSize);
    const size_t nameLength = end != nullptr
                                  ? static_cast<size_t>(static_cast<const char*>(end) - nameBytes)
                                  : kMenuSectionNameSize;
    if (std::string_view(nameBytes, nameLength) != name) {
      // At most 510 * 65535 bytes: 64 bits leave no room for a wrap.
      position += kMenuSectionHeaderSize + (static_cast<uint64_t>(textLength) + helpLength) * count;
      continue;
    }

    section.found = true;
    section.itemCol = static_cast<int16_t>(platform::readLe16(header, 30));
    section.firstRow = static_cast<int16_t>(platform::readLe16(header, 32));
    std::vector<uint8_t> text(textLength);
    std::vector<uint8_t> help(helpLength);
    for (uint32_t i = 0; i < count; ++i) {
      if (!readWhole(file, text.data(), text.size()) ||
          !readWhole(file, help.data(), help.size())) {
        break;
      }
      section.entries.push_back({recordText(text), recordText(help)});
    }
    return section;
  }
}

}  // namespace menus
