#pragma once
// Lookups, listings and searches for other programs: one JSON object a line (JSON Lines) per
// entry the text finds, in the order the list screens show them, with no screen at all.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "nodelist/aka.h"

class FrontDoorNode;
class FDNFind;

namespace browser {

struct TestRow;

// Takes the output a piece at a time, so a listing of the whole list is never held at once;
// false when no more is wanted (the reader went away, a quit signal): the listing stops.
using JsonSink = std::function<bool(std::string_view)>;

// Appends text, stored in code page 437, as a JSON string: UTF-8, control bytes as blanks
// (as in the drop file), quotes and backslashes escaped. Valid JSON for every byte.
void appendJsonText(std::string& out, std::string_view cp437);

// What the objects of many entries share, kept from one entry to the next: the JSON of the
// flags met so far, room for an entry's texts.
class JsonEntryMemory;

// The object of one entry the cursor stands on; user is the matched name of a user-list
// entry (empty for the other listings).
void appendJsonEntry(std::string& out, FDNFind& entry, std::string_view user = {},
                     JsonEntryMemory* memory = nullptr);

// The object of one row of a node test: the way in tried, the address it reached, the time,
// the outcome and what the answering side said; note: why it may be off line, or empty.
void appendJsonTestRow(std::string& out, const TestRow& row, const AKA& listed,
                       const std::string& note);

// Writes one line per entry that text finds (the prompt's texts: "2:5020/909", "2:5020/?",
// "?:", "smith", "=binkp"; "!" and "!2:5020/?" the changes of the newest list), completed
// from home. Returns the number of entries handed to the sink (up to the piece it refused);
// problem, when given, says why a history could not be read.
std::size_t writeJsonLines(FrontDoorNode& database, std::string_view text, AKA home,
                           const JsonSink& sink, std::string* problem = nullptr);

}  // namespace browser
