#include "history_lists.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "input_file.h"
#include "list_parser.h"
#include "networks.h"
#include "nodediff.h"
#include "output_folder.h"
#include "radix_sort.h"

namespace compile {
namespace fs = std::filesystem;
namespace {

void addList(std::string_view text, bool pointList, std::optional<uint16_t> zone,
             std::vector<HistoryNode>& out) {
  if (text.empty()) return;
  // The compile said what is wrong with these lines; the comparison only skips them.
  std::ostringstream quiet;
  Diagnostics diagnostics(quiet);
  std::vector<ListEntry> entries;
  entries.reserve(text.size() / 48);
  parseList({"list", text, 0, zone, pointList}, diagnostics, entries);
  out.reserve(out.size() + entries.size());
  for (const ListEntry& e : entries) {
    out.push_back({e.address, e.status, e.hubNet, e.hubNode, recordAt(text, e.offset)});
  }
}

bool sameWord(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if ((word[i] | 0x20) != (name[i] | 0x20)) return false;
  }
  return true;
}

// A list's text up to its end-of-file mark.
std::string_view beforeEndMark(std::string_view text) {
  const std::size_t eof = text.find('\x1A');
  return eof == std::string_view::npos ? text : text.substr(0, eof);
}

// The line of text that starts at at, without its line end, and at moved past it; false
// when no line is left.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(at, end - at);
  at = end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

}  // namespace

void sortByAddress(std::vector<HistoryNode>& entries) {
  // Lists come nearly in address order; sorting small keys and moving each entry once is
  // much cheaper than sorting the entries.
  std::vector<std::pair<uint64_t, uint32_t>> order;
  order.reserve(entries.size());
  bool sorted = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    order.emplace_back(entries[i].address.packed(), static_cast<uint32_t>(i));
    sorted = sorted && (i == 0 || order[i - 1].first < order[i].first);
  }
  if (sorted) return;
  // Stable, so the first of an address listed twice stays first: it stays, as the index
  // keeps it.
  radixSort(order, [](const std::pair<uint64_t, uint32_t>& o) { return o.first; });
  std::vector<HistoryNode> byAddress;
  byAddress.reserve(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && order[i].first == order[i - 1].first) continue;
    byAddress.push_back(entries[order[i].second]);
  }
  entries.swap(byAddress);
}

std::vector<HistoryNode> scanNodelist(std::string_view text) {
  std::vector<HistoryNode> entries;
  entries.reserve(text.size() / 48);
  text = beforeEndMark(text);
  uint16_t zone = 0, net = 0, hubNet = 0, hubNode = 0;
  bool haveZone = false, haveNet = false, haveNode = false;
  Address node;
  std::string_view line;
  for (std::size_t at = 0; nextLine(text, at, line);) {
    if (line.empty() || line[0] == ';') continue;
    const std::size_t comma1 = line.find(',');
    if (comma1 == std::string_view::npos) continue;
    const std::size_t comma2 = line.find(',', comma1 + 1);
    if (comma2 == std::string_view::npos) continue;
    const std::string_view word = line.substr(0, comma1);
    const std::optional<uint16_t> number =
        parseNumber16(line.substr(comma1 + 1, comma2 - comma1 - 1));
    if (!number) continue;
    HistoryNode n;
    n.record = line.substr(comma2 + 1);
    if (sameWord(word, "Zone")) {
      zone = net = *number;
      haveZone = haveNet = true;
      hubNet = hubNode = 0;
      n.status = kStatusZone;
      n.address = {zone, net, 0, 0};
    } else if (sameWord(word, "Region") || sameWord(word, "Host")) {
      if (!haveZone) continue;
      net = *number;
      haveNet = true;
      hubNet = hubNode = 0;
      n.status = word.size() == 4 ? kStatusHost : kStatusRegion;
      n.address = {zone, net, 0, 0};
    } else if (sameWord(word, "Point")) {
      if (!haveNode || *number == 0) continue;
      n.address = node;
      n.address.point = *number;
      n.hubNet = hubNet;
      n.hubNode = hubNode;
      entries.push_back(n);
      continue;
    } else {
      int8_t status = kStatusNode;
      if (sameWord(word, "Hub")) {
        status = kStatusHub;
      } else if (sameWord(word, "Pvt")) {
        status = kStatusPvt;
      } else if (sameWord(word, "Hold")) {
        status = kStatusHold;
      } else if (sameWord(word, "Down")) {
        status = kStatusDown;
      } else if (!word.empty()) {
        continue;  // Boss lines and words no list has
      }
      if (!haveZone || !haveNet) continue;
      if (status == kStatusHub) {
        hubNet = net;
        hubNode = *number;
      }
      n.status = status;
      n.address = {zone, net, *number, 0};
      n.hubNet = hubNet;
      n.hubNode = hubNode;
    }
    node = n.address;
    haveNode = true;
    entries.push_back(n);
  }
  sortByAddress(entries);
  return entries;
}

std::vector<HistoryNode> zonesOfNodelist(std::string_view text) {
  std::vector<HistoryNode> zones;
  text = beforeEndMark(text);
  std::string_view line;
  for (std::size_t at = 0; nextLine(text, at, line);) {
    // Read as scanNodelist reads a Zone line. The first entry of a zone's address is always
    // its Zone line: no other line names that address before the zone is known.
    if (line.size() < 5 || line[4] != ',' || !sameWord(line.substr(0, 4), "Zone")) continue;
    const std::size_t comma2 = line.find(',', 5);
    if (comma2 == std::string_view::npos) continue;
    const std::optional<uint16_t> number = parseNumber16(line.substr(5, comma2 - 5));
    if (!number) continue;
    HistoryNode n;
    n.status = kStatusZone;
    n.address = {*number, *number, 0, 0};
    n.record = line.substr(comma2 + 1);
    zones.push_back(n);
  }
  sortByAddress(zones);
  return zones;
}

std::vector<HistoryNode> entriesOfLists(std::string_view nodelist, std::string_view netList,
                                        std::string_view pointList, std::optional<Address> home) {
  std::optional<uint16_t> zone;
  if (home) zone = home->zone;
  std::vector<HistoryNode> entries = scanNodelist(nodelist);
  if (netList.empty() && pointList.empty()) return entries;
  addList(netList, false, zone, entries);
  addList(pointList, true, zone, entries);
  sortByAddress(entries);
  return entries;
}

Result<OldDatabase> readOldDatabase(const fs::path& target) {
  OldDatabase old;
  const Result<std::string> indexed = databaseExtension(target);
  if (!indexed) return failureOf<OldDatabase>(indexed);
  const std::string& extension = indexed.value();
  if (extension.empty()) return old;  // no database there yet
  // A file that cannot be read stops the compile, as any input would: the history is not
  // thrown away for an error that may pass.
  Result<std::optional<std::string>> history =
      readDatabaseFile(target, kHistoryName, kHistoryLimit);
  if (!history) return failureOf<OldDatabase>(history);
  for (const std::string& w : history.warnings) old.warnings.push_back(w + "; HISTORY starts anew");
  if (history.value()) {
    Result<std::string> body = historyBody(*history.value());
    if (body) {
      old.body = std::move(body.value());
    } else {
      old.warnings.push_back((target / kHistoryName).string() + " is damaged (" + body.error() +
                             "); it starts anew");
    }
  }
  struct Stored {
    std::string name;
    std::string& text;
    bool needed;
  };
  const Stored stored[] = {{"NODELIST." + extension, old.lists.nodelist, true},
                           {"FDNET.PVT", old.lists.netList, false},
                           {"FDPOINT.PVT", old.lists.pointList, false}};
  for (const Stored& s : stored) {
    // The 24-bit record offsets bound what a stored list can be.
    Result<std::optional<std::string>> read =
        readDatabaseFile(target, s.name, std::size_t{kMaxRecordOffset} + 1 + (1 << 16));
    if (!read) return failureOf<OldDatabase>(read);
    if (!read.value() && !s.needed && read.warnings.empty()) continue;
    if (!read.value()) {
      const std::string why =
          read.warnings.empty() ? (target / s.name).string() + " is gone" : read.warnings.front();
      old.warnings.push_back(
          why + ", so what changed since the last list is not known; HISTORY goes on without it");
      old.lists = {};
      return old;
    }
    s.text = std::move(*read.value());
  }
  old.comparable = true;
  return old;
}

Result<OlderLists> olderLists(const std::vector<std::string>& folders, const ListStamp& newest) {
  struct Found {
    uint32_t date;
    std::string day, path;
  };
  std::vector<Found> found;
  std::vector<std::string> warnings;
  for (const std::string& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return Failure{"cannot read the folder " + folder + ": " + ec.message()};
    std::vector<fs::path> paths;
    for (; it != end; it.increment(ec)) {
      if (it->is_regular_file(ec)) paths.push_back(it->path());
    }
    if (ec) return Failure{"cannot read the folder " + folder + ": " + ec.message()};
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      Result<InputText> read = readInput(path.string(), InputKind::kNodelist);
      if (!read) {
        warnings.push_back(read.error() + "; left out of the history");
        continue;
      }
      const std::string_view first = firstLine(read->bytes);
      const std::optional<uint32_t> date = dateOf(first);
      // Difference files and whatever else shares the folder are no lists.
      if (!date || looksLikeNodediff(read->bytes)) continue;
      const ListStamp stamp =
          listStampOf(first, printableName(networkNameOf(first).value_or(newest.network)));
      if (stamp.network != newest.network) continue;
      if (newest.date != 0 && *date >= newest.date) continue;
      found.push_back({*date, stamp.day, path.string()});
    }
  }
  // By date; the same list twice (plain and zipped) counts once.
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.date < b.date; });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Found& a, const Found& b) { return a.date == b.date; }),
              found.end());
  OlderLists lists;
  // On the heap, so that the entries' views stay where they point as the lists move on.
  std::unique_ptr<std::string> previous;
  std::vector<HistoryNode> before;
  for (const Found& f : found) {
    Result<InputText> read = readInput(f.path, InputKind::kNodelist);
    if (!read) {
      warnings.push_back(read.error() + "; left out of the history");
      continue;
    }
    auto text = std::make_unique<std::string>(std::move(read->bytes));
    ListStamp stamp = newest;
    stamp.date = f.date;
    stamp.day = f.day;
    std::vector<HistoryNode> after = scanNodelist(*text);
    if (!lists.found) {
      lists.body += listLine(stamp);
    } else {
      for (const HistoryBuild::Network& n :
           compareEntries(before, after, [&](uint16_t) -> const ListStamp& {
             return stamp;
           }).networks) {
        lists.body += listLine(n.stamp);
        lists.body += n.lines;
      }
    }
    lists.found = true;
    previous = std::move(text);
    before = std::move(after);
  }
  if (previous) lists.last.nodelist = std::move(*previous);
  Result<OlderLists> result(std::move(lists));
  result.warnings = std::move(warnings);
  return result;
}

}  // namespace compile
