/*
 * Turns a capability bit word into nodelist flag text. The database revision selects one of two
 * name tables, and names come out in table order, so reordering a table changes the text.
 * decodeFlags formats into the object's one flagsText buffer, so a pointer it returned earlier
 * shows the new text after the next call.
 */
#include "nodelist/node_flags.h"

#include <array>

#include "nodelist/front_door_node.h"

namespace nodelist {
namespace {

// The older layout lists its flags in the order the nodelist usually writes them, not by bit.
constexpr std::array<FlagName, 27> kOlderFlags{{
    {"CM", 1},      {"MO", 2},    {"LO", 23},  {"MNP", 12}, {"V32", 14},    {"V32B", 21},
    {"V42", 17},    {"V42B", 20}, {"V33", 15}, {"V34", 16}, {"ZYX", 24},    {"HST", 3},
    {"H96", 4},     {"H16", 22},  {"FAX", 28}, {"XA", 19},  {"XB", 8},      {"XC", 18},
    {"XP", 10},     {"XR", 9},    {"XW", 11},  {"XX", 7},   {"UISDNA", 25}, {"UISDNB", 26},
    {"UISDNC", 27}, {"PEP", 5},   {"MAX", 6},
}};

constexpr std::array<FlagName, 26> kNewerFlags{{
    {"CM", 0},     {"MO", 1},     {"LO", 2},  {"MN", 3},   {"V32", 4},    {"V32B", 5},
    {"V42", 6},    {"V42B", 7},   {"V34", 8}, {"ZYX", 10}, {"HST", 11},   {"FAX", 12},
    {"X2C", 13},   {"X2S", 14},   {"XA", 17}, {"XB", 18},  {"XC", 19},    {"XP", 20},
    {"XR", 21},    {"XW", 22},    {"XX", 23}, {"X75", 24}, {"V110L", 25}, {"V110H", 26},
    {"V120L", 27}, {"V120H", 28},
}};

}  // namespace

// The same word reads differently per layout: 0x6 has bits 1 and 2 set, giving "CM,MO" for
// revision 0 and "MO,LO" otherwise.
std::span<const FlagName> flagTable(uint16_t revision) {
  if (revision == 0) return kOlderFlags;
  return kNewerFlags;
}

std::size_t formatFlagWord(uint32_t word, uint16_t revision, std::span<char> out) {
  if (out.empty()) return 0;
  // One place is kept back for the terminator, so a text too long for the buffer may end in
  // mid-name.
  const std::size_t room = out.size() - 1;
  std::size_t length = 0;
  auto append = [&](const char* text) {
    for (; *text && length < room; ++text) out[length++] = *text;
  };
  for (const FlagName& flag : flagTable(revision)) {
    if ((word >> flag.bit & 1u) == 0) continue;
    if (length > 0) append(",");
    append(flag.text);
  }
  out[length] = '\0';
  return length;
}

}  // namespace nodelist

const char* FrontDoorNode::decodeFlags(uint32_t word) {
  nodelist::formatFlagWord(word, nldbRevision, flagsText);
  return flagsText.data();
}
