#include "history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "list_parser.h"
#include "nodediff.h"

namespace compile {
namespace {

constexpr std::string_view kHeader = "TESSARY HISTORY 1";
constexpr std::string_view kEnd = "END";

std::string statusWord(int8_t status) {
  switch (status) {
    case kStatusZone:
      return "Zone";
    case kStatusRegion:
      return "Region";
    case kStatusHost:
      return "Host";
    case kStatusHub:
      return "Hub";
    case kStatusPvt:
      return "Pvt";
    case kStatusHold:
      return "Hold";
    case kStatusDown:
      return "Down";
    default:
      return "";
  }
}

void escapeInto(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
}

std::string dateText(uint32_t date) {
  if (date == 0) return "-";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", date / 10000, date / 100 % 100,
                date % 100);
  return buffer;
}

std::string stampText(const ListStamp& stamp, std::string_view network) {
  std::string out = dateText(stamp.date);
  out += '\t';
  out += stamp.day.empty() ? "---" : stamp.day;
  out += '\t';
  escapeInto(out, network);
  return out;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

bool validEscapes(std::string_view v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto u = static_cast<unsigned char>(v[i]);
    if (u < 0x20 || u == 0x7F) return false;
    if (v[i] != '\\') continue;
    if (++i >= v.size()) return false;
    const char c = v[i];
    if (c == 'x') {
      if (i + 2 >= v.size()) return false;
      for (int k = 1; k <= 2; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(v[i + static_cast<std::size_t>(k)]))) {
          return false;
        }
      }
      i += 2;
    } else if (c != '\\' && c != 't' && c != 'r' && c != 'n') {
      return false;
    }
  }
  return true;
}

bool validDate(std::string_view d) {
  if (d == "-") return true;
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (d[i] < '0' || d[i] > '9') return false;
  }
  return true;
}

bool validDay(std::string_view d) {
  if (d == "---") return true;
  return d.size() == 3 &&
         std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool knownField(std::string_view name) {
  return std::find(kHistoryFields.begin(), kHistoryFields.end(), name) != kHistoryFields.end();
}

// What is wrong with one line of the body; empty when nothing.
std::string lineFault(std::string_view line, std::string_view& listKey) {
  if (line.empty()) return "an empty line";
  const std::vector<std::string_view> parts = splitTabs(line);
  for (std::string_view p : parts) {
    if (!validEscapes(p)) return "a control byte or a bad escape";
  }
  if (parts.size() < 4) return "too few fields";
  if (!validDate(parts[1])) return "no date";
  if (!validDay(parts[2])) return "no day number";
  if (parts[3].empty()) return "no network";
  const std::string_view kind = parts[0];
  const std::string_view key =
      line.substr(2, parts[1].size() + parts[2].size() + parts[3].size() + 2);
  if (kind == "=") {
    if (parts.size() != 4) return "too many fields";
    listKey = key;
    return {};
  }
  if (kind != "+" && kind != "-" && kind != "~") return "an unknown kind of line";
  if (listKey != key) return "a change outside its list";
  if (parts.size() < 5 || !parseAddress(parts[4])) return "no address";
  const std::size_t group = kind == "~" ? 3 : 2;
  const std::size_t values = parts.size() - 5;
  if (values % group != 0 || (kind == "~" && values == 0)) return "fields without values";
  for (std::size_t i = 5; i < parts.size(); i += group) {
    if (!knownField(parts[i])) return "an unknown field";
  }
  return {};
}

struct ListBlock {
  std::string network;
  std::size_t begin = 0, end = 0;  // in the body
};

std::vector<ListBlock> blocksOf(std::string_view body) {
  std::vector<ListBlock> blocks;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t eol = body.find('\n', at);
    if (eol == std::string_view::npos) eol = body.size() - 1;
    const std::string_view line = body.substr(at, eol - at);
    if (line.size() > 2 && line[0] == '=') {
      const std::vector<std::string_view> parts = splitTabs(line);
      blocks.push_back({std::string(parts.size() > 3 ? parts[3] : ""), at, eol + 1});
    } else if (!blocks.empty()) {
      blocks.back().end = eol + 1;
    }
    at = eol + 1;
  }
  return blocks;
}

}  // namespace

std::string_view recordAt(std::string_view text, uint32_t offset) {
  if (offset >= text.size()) return {};
  std::string_view rest = text.substr(offset);
  return rest.substr(0, rest.find_first_of(std::string_view("\r\n\x1A", 3)));
}

ListStamp listStampOf(std::string_view line, std::string network) {
  ListStamp stamp;
  stamp.network = std::move(network);
  stamp.date = dateOf(line).value_or(0);
  stamp.day = dayNumberOf(line).value_or("");
  return stamp;
}

std::array<std::string, kHistoryFields.size()> historyFieldsOf(const HistoryNode& n) {
  std::array<std::string, kHistoryFields.size()> fields;
  fields[0] = statusWord(n.status);
  std::string_view rest = n.record;
  // system, location, sysop, phone, baud; the flags are the rest of the line.
  for (std::size_t i = 1; i <= 5; ++i) {
    const std::size_t comma = rest.find(',');
    std::string value(rest.substr(0, comma));
    if (i <= 3) std::replace(value.begin(), value.end(), '_', ' ');
    fields[i] = std::move(value);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  fields[6] = std::string(rest);
  if (n.hubNet != 0 || n.hubNode != 0) {
    fields[7] = std::to_string(n.hubNet) + "/" + std::to_string(n.hubNode);
  }
  return fields;
}

std::string listLine(const ListStamp& stamp) {
  return "=\t" + stampText(stamp, stamp.network) + "\n";
}

HistoryBuild compareEntries(const std::vector<HistoryNode>& before,
                            const std::vector<HistoryNode>& after,
                            const std::function<const ListStamp&(uint16_t zone)>& listOf) {
  HistoryBuild build;
  auto part = [&](const HistoryNode& n) -> HistoryBuild::Network& {
    const ListStamp& stamp = listOf(n.address.zone);
    for (HistoryBuild::Network& network : build.networks) {
      if (network.stamp == stamp) return network;
    }
    build.networks.push_back({stamp, {}, {}});
    return build.networks.back();
  };
  auto lead = [&](char kind, const HistoryNode& n) -> HistoryBuild::Network& {
    HistoryBuild::Network& network = part(n);
    std::string& text = network.lines;
    text += kind;
    text += '\t';
    text += stampText(network.stamp, network.stamp.network);
    text += '\t';
    text += formatAddress(n.address);
    return network;
  };
  auto whole = [&](char kind, const HistoryNode& n) -> HistoryBuild::Network& {
    HistoryBuild::Network& network = lead(kind, n);
    std::string& text = network.lines;
    const auto fields = historyFieldsOf(n);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].empty()) continue;
      text += '\t';
      text += kHistoryFields[i];
      text += '\t';
      escapeInto(text, fields[i]);
    }
    text += '\n';
    return network;
  };
  // Every network of the new database gets its part, changed or not.
  for (const HistoryNode& n : after) {
    if (n.address.point == 0 && n.status == kStatusZone) part(n);
  }
  std::size_t i = 0, j = 0;
  while (i < before.size() || j < after.size()) {
    const bool takeOld =
        j == after.size() || (i < before.size() && before[i].address < after[j].address);
    const bool takeNew =
        i == before.size() || (j < after.size() && after[j].address < before[i].address);
    if (takeOld) {
      ++whole('-', before[i++]).counts.removed;
      continue;
    }
    if (takeNew) {
      ++whole('+', after[j++]).counts.added;
      continue;
    }
    const HistoryNode& o = before[i++];
    const HistoryNode& n = after[j++];
    if (o.status == n.status && o.hubNet == n.hubNet && o.hubNode == n.hubNode &&
        o.record == n.record) {
      continue;
    }
    const auto was = historyFieldsOf(o);
    const auto now = historyFieldsOf(n);
    if (was == now) continue;  // only the line's end differs
    HistoryBuild::Network& network = lead('~', n);
    std::string& text = network.lines;
    for (std::size_t f = 0; f < was.size(); ++f) {
      if (was[f] == now[f]) continue;
      text += '\t';
      text += kHistoryFields[f];
      text += '\t';
      escapeInto(text, was[f]);
      text += '\t';
      escapeInto(text, now[f]);
    }
    text += '\n';
    ++network.counts.changed;
  }
  return build;
}

Result<std::string> historyBody(std::string_view text) {
  std::size_t at = 0;
  int number = 0;
  std::string_view listKey;
  bool ended = false;
  std::size_t bodyStart = 0, bodyEnd = 0;
  while (at < text.size()) {
    const std::size_t eol = text.find('\n', at);
    ++number;
    if (eol == std::string_view::npos) {
      return Failure{"line " + std::to_string(number) + " is cut off"};
    }
    const std::string_view line = text.substr(at, eol - at);
    const std::size_t next = eol + 1;
    if (number == 1) {
      if (line != kHeader) return Failure{"line 1 is not the header of one"};
      bodyStart = next;
    } else if (ended) {
      return Failure{"line " + std::to_string(number) + " follows the end"};
    } else if (line == kEnd) {
      ended = true;
      bodyEnd = at;
    } else if (std::string fault = lineFault(line, listKey); !fault.empty()) {
      return Failure{"line " + std::to_string(number) + " holds " + fault};
    }
    at = next;
  }
  if (!ended) return Failure{"its end is missing: it was cut"};
  return std::string(text.substr(bodyStart, bodyEnd - bodyStart));
}

std::optional<ListStamp> lastListOf(std::string_view body, std::string_view network) {
  std::optional<ListStamp> last;
  for (const ListBlock& b : blocksOf(body)) {
    if (b.network != network) continue;
    const std::vector<std::string_view> parts =
        splitTabs(body.substr(b.begin, body.find('\n', b.begin) - b.begin));
    ListStamp s;
    s.network = b.network;
    if (parts[1] != "-") {
      const std::string digits = std::string(parts[1].substr(0, 4)) +
                                 std::string(parts[1].substr(5, 2)) +
                                 std::string(parts[1].substr(8, 2));
      s.date = static_cast<uint32_t>(std::stoul(digits));
    }
    if (parts[2] != "---") s.day = std::string(parts[2]);
    last = s;
  }
  return last;
}

std::string historyFile(std::string_view body, std::size_t keep) {
  const std::vector<ListBlock> blocks = blocksOf(body);
  // A list compiled again (other private lists, say) adds a part of the same list: it
  // counts once.
  std::map<std::string, std::pair<std::size_t, std::string_view>> seen;
  std::vector<bool> kept(blocks.size(), true);
  for (std::size_t i = blocks.size(); i-- > 0;) {
    auto& [lists, last] = seen[blocks[i].network];
    const std::string_view head =
        body.substr(blocks[i].begin, body.find('\n', blocks[i].begin) - blocks[i].begin);
    if (head != last) ++lists;
    last = head;
    if (lists > keep) kept[i] = false;
  }
  std::string out(kHeader);
  out += '\n';
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (kept[i]) out += body.substr(blocks[i].begin, blocks[i].end - blocks[i].begin);
  }
  out += kEnd;
  out += '\n';
  return out;
}

}  // namespace compile
