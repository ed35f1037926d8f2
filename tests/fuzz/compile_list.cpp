// The compiler's list parser (nodelists, private lists, Boss point lists; the first byte
// chooses which and whether a zone is given). Every entry's record offset lies in the text,
// line numbers only grow, and the sysop the user index keys on is the one the browser will
// read from that offset, and the line at it is taken as that entry's. The history's quick
// reading of a list's zones agrees with its whole reading, and a reading in parts (as a big
// list is read) gives the entries, messages and progress of a reading in one.
#include <algorithm>
#include <array>
#include <sstream>

#include "history_lists.h"
#include "list_parser.h"
#include "nodediff.h"
#include "nodelist/record_text.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

constexpr std::size_t kRecordLine = 253;
constexpr std::size_t kSysopWidth = 36;

// The sysop as the record reader shows it: the line read at the offset, cut at its end, the
// fourth field, cut to the width. The parser stops at an end-of-file mark, so this does too.
std::string shownSysop(std::string_view text, std::size_t offset) {
  std::string line(text.substr(offset, kRecordLine));
  line = line.substr(0, line.find_first_of(std::string_view("\r\n\0\x1A", 4)));
  std::array<char, kSysopWidth + 1> field{};
  nodelist::copyLineField(line, 2, field);
  return field.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  compile::ListSource source;
  source.name = "list";
  source.text = text;
  source.pointList = (data[0] & 1) != 0;
  if (data[0] & 2) source.zone = 2;
  source.userKeys = (data[0] & 4) != 0;
  // Progress is said among the messages, so their order shows too.
  const auto readIn = [&](std::vector<compile::ListEntry>& entries,
                          const compile::ListSplit& split) {
    std::ostringstream said;
    compile::Diagnostics diagnostics(said);
    const compile::ListEnd end = compile::parseList(
        source, diagnostics, entries, [&](std::size_t done) { said << "[" << done << "]\n"; },
        split);
    said << "stopped at " << end.pastRecordOffsets << "\n";
    return said.str();
  };
  std::vector<compile::ListEntry> entries;
  const std::string messages = readIn(entries, {std::string::npos, 1});
  std::vector<compile::ListEntry> inParts;
  const std::size_t parts = 2 + (data[0] >> 2) % 7;
  FUZZ_CHECK(readIn(inParts, {0, parts}) == messages, "%zu parts say other things than one", parts);
  FUZZ_CHECK(inParts.size() == entries.size(), "%zu parts read %zu entries, one %zu", parts,
             inParts.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const compile::ListEntry& a = entries[i];
    const compile::ListEntry& b = inParts[i];
    FUZZ_CHECK(a.line == b.line && a.address == b.address && a.status == b.status &&
                   a.hubNet == b.hubNet && a.hubNode == b.hubNode && a.offset == b.offset &&
                   a.sysop.data() == b.sysop.data() && a.sysop.size() == b.sysop.size() &&
                   a.sysopAsIs == b.sysopAsIs && a.user.high == b.user.high &&
                   a.user.low == b.user.low,
               "entry %zu (line %d) read in %zu parts differs from one reading", i, a.line, parts);
  }

  int lastLine = 0;
  for (const compile::ListEntry& e : entries) {
    FUZZ_CHECK(e.offset <= text.size(), "line %d has its record at %u, past the text", e.line,
               e.offset);
    FUZZ_CHECK(e.line > lastLine, "line %d comes after line %d", e.line, lastLine);
    lastLine = e.line;
    const std::string shown = shownSysop(text, e.offset);
    const std::string indexed = compile::shownSysop(e);
    FUZZ_CHECK(indexed.substr(0, kSysopWidth) == shown,
               "line %d is indexed under the sysop \"%s\", the browser shows \"%s\"", e.line,
               indexed.c_str(), shown.c_str());
    // The sysop lies in the text, within the line of its entry.
    FUZZ_CHECK(e.sysop.empty() || (e.sysop.data() >= text.data() + e.offset &&
                                   e.sysop.data() + e.sysop.size() <= text.data() + text.size()),
               "line %d keeps a sysop outside its text", e.line);
    // The browser takes a line as the entry's only when its start names the entry.
    const std::size_t leadSize = std::min<std::size_t>(e.offset, nodelist::kLineLeadSize);
    const AKA address{e.address.zone, e.address.net, e.address.node, e.address.point};
    FUZZ_CHECK(nodelist::leadNamesEntry(text.substr(e.offset - leadSize, leadSize),
                                        leadSize == e.offset, address),
               "line %d is not taken as the line of %u:%u/%u.%u", e.line, address.zone, address.net,
               address.node, address.point);
  }
  // The CRC check reads any first line and text.
  (void)compile::listCrc(text);
  // The history reads a list's zones alone where it has nothing to compare: they must be
  // the Zone entries of its whole reading.
  std::vector<compile::HistoryNode> zones;
  for (const compile::HistoryNode& n : compile::scanNodelist(text)) {
    if (n.address.point == 0 && n.status == compile::kStatusZone) zones.push_back(n);
  }
  const std::vector<compile::HistoryNode> quick = compile::zonesOfNodelist(text);
  FUZZ_CHECK(quick.size() == zones.size(), "%zu zones read alone, %zu in the whole list",
             quick.size(), zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    FUZZ_CHECK(quick[i].address == zones[i].address && quick[i].record == zones[i].record,
               "zone %zu read alone is %u, in the whole list %u", i, quick[i].address.zone,
               zones[i].address.zone);
  }
  return 0;
}
