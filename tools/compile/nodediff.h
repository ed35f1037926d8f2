#pragma once
// A weekly nodelist arrives as last week's list and a difference file (NODEDIFF.nnn):
//
//   ;A FidoNet Nodelist for Friday, December 20, 1996 -- Day number 355 : 41433
//   D1                    the first line is the first line of the list it applies to;
//   A1                    then commands: An adds the n lines that follow, Cn copies n
//   ;A FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362 : 21696
//   C40                   lines of the old list, Dn deletes n; the old list is read
//   D2                    from its first line on
//   A1
//   ,12,New_System,Town,Sy_Op,1-555-0112,9600,CM
//
// The updated list's first line ends in ": <crc>", the CRC-16 (polynomial 0x1021, start 0)
// of every byte after that line, with CRLF line ends and without the end-of-file mark.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace compile {

// crc: the CRC of the bytes before these, to go on from.
uint16_t nodelistCrc(std::string_view bytes, uint16_t crc = 0);

// A list whose first line names a CRC ("... : 21696", five digits after its last ":") with
// the CRC of the rest of its text: every line after the first, each ended by CR LF whatever
// ends it in the file (a list converted to LF ends checks the same), up to an end-of-file
// mark. Nothing when the first line names none.
struct ListCrc {
  std::string named;  // the five digits as the first line has them
  uint32_t namedValue = 0;
  uint16_t text = 0;
  bool matches() const { return namedValue == text; }
};
std::optional<ListCrc> listCrc(std::string_view list);

// The first line of a list or difference file, without its line end; the text stops at
// an end-of-file mark.
std::string_view firstLine(std::string_view text);

// The three digits after "Day number" in a first line.
std::optional<std::string> dayNumberOf(std::string_view firstLine);

// The date a first line names ("December 27, 1996") as yyyymmdd.
std::optional<uint32_t> dateOf(std::string_view firstLine);

// A difference file: a first line like a list's, then an A, C or D command.
bool looksLikeNodediff(std::string_view text);

// Applies diff to list: the updated list, with CRLF line ends and a final 0x1A. Fails
// (saying what is wrong, with the difference file's line number where there is one) when the
// diff belongs to another list, a command is bad or runs past either file, or the result's
// CRC is not the one its first line names.
Result<std::string> applyNodediff(std::string_view list, std::string_view diff);

}  // namespace compile
