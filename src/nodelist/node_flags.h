#pragma once
// FDNODE.FDA keeps a node's capability flags as a bit word; the screens and the drop file
// show them as nodelist flag text. The bit assignment differs between the two layouts.
#include <cstddef>
#include <cstdint>
#include <span>

namespace nodelist {

struct FlagName {
  const char* text;
  uint8_t bit;
};

// The names in output order for a database revision (0 older layout, otherwise newer).
std::span<const FlagName> flagTable(uint16_t revision);

// Writes the comma-separated names of the bits set in word, in table order, terminated and
// cut to the buffer; returns the length written.
std::size_t formatFlagWord(uint32_t word, uint16_t revision, std::span<char> out);

}  // namespace nodelist
