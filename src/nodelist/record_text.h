#pragma once
// The pieces of the node record reader that work on bytes alone: speed codes, the fields
// of a nodelist line, and FDNODE.FDA's length-prefixed texts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "nodelist/aka.h"
#include "nodelist/format/field.h"

namespace nodelist {

// Baud rate of an FDNODE.FDA speed code under a database revision (0 older, else newer).
uint32_t baudForSpeedCode(uint8_t code, uint16_t revision);

// Field n of a comma-separated line: a field followed by a comma has its underscores turned
// into blanks; the last field is taken as written. Copied terminated and cut to out.
void copyLineField(std::string_view line, int field, std::span<char> out);

// A field of a line as copyLineField takes it: its text, and whether no comma follows it.
// A field past the line's last one is empty.
struct FieldSpan {
  std::string_view text;
  bool last = true;
};
// The first out.size() fields of a line, in one pass over it.
void splitLineFields(std::string_view line, std::span<FieldSpan> out);
// What copyLineField copies of that field.
void copyField(const FieldSpan& field, std::span<char> out);

// The value of the leading decimal digits (0 when there are none, saturated at 2^32 - 1).
uint32_t leadingNumber(std::string_view text);

// The text after the fifth comma of a line (the nodelist's flags), empty with fewer commas.
std::string_view lineFlags(std::string_view line);

// Bytes before a text record's system-name field that the reader looks at: room for the
// longest keyword, a number and their commas.
inline constexpr std::size_t kLineLeadSize = 32;

// Whether lead, the bytes of a text record file just before a record's system-name field,
// end in the start of a nodelist entry, "<keyword>,<number>,", whose number is the address's:
// its point on a point's line, its net on a Zone, Region or Host line, else its node. The
// line starts after the last CR or LF in lead, or where lead starts when it is the start of
// the file. Anything else means that the file is not the one the index was built from.
bool leadNamesEntry(std::string_view lead, bool fromFileStart, const AKA& address);

// Turns the length-prefixed text at offset into a terminated one in place, with the length
// byte clamped to width so a damaged record never spills into the next field.
void unpackLengthText(std::span<uint8_t> record, std::size_t offset, std::size_t width);
// The same for a text field of a layout: a length byte and size - 1 characters.
inline void unpackLengthText(std::span<uint8_t> record, const format::Field& text) {
  unpackLengthText(record, text.offset, text.size - 1);
}

}  // namespace nodelist
