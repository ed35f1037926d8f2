#pragma once
// Reader of a pull-down definition file: a chain of sections, each a 38-byte header (name,
// entry column, first row, the two record sizes, entry count) followed by its entries. The
// file comes from outside, so every size in it is checked before it is used.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace menus {

struct MenuDefinitionEntry {
  std::string text;
  std::string help;
};

struct MenuDefinitionSection {
  bool found = false;
  int16_t itemCol = 0;
  int16_t firstRow = 0;
  std::vector<MenuDefinitionEntry> entries;
};

inline constexpr size_t kMenuSectionHeaderSize = 38;
inline constexpr size_t kMenuSectionNameSize = 30;
// Longest text kept from an entry record, whatever the record size says.
inline constexpr size_t kMenuTextLimit = 199;

// Searches the file from its start for the section called name (bytes compared, case counts)
// and reads its entries. A header that cannot be read whole ends the search; an entry that
// cannot be read whole ends the section, keeping the entries before it.
MenuDefinitionSection readMenuSection(platform::FileHandle& file, std::string_view name);

}  // namespace menus
