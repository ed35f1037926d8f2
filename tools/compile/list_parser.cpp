#include "list_parser.h"

#include "platform/ascii_case.h"

namespace compile {
namespace {

// The record reader reads 254 bytes and keeps 253 of them.
constexpr std::size_t kRecordLineLimit = 253;

// Keyword, number, system name, location, sysop, phone, baud: flags may follow.
constexpr std::size_t kNodelistFields = 7;

struct TextField {
  const char* what;
  std::size_t width;  // as the node record holds it
};
constexpr TextField kTextFields[] = {
    {"system name", 30}, {"location", 40}, {"sysop name", 36}, {"phone number", 40}};
constexpr std::size_t kPhoneField = 3;

enum class Keyword {
  kPlain,
  kZone,
  kRegion,
  kHost,
  kHub,
  kPvt,
  kHold,
  kDown,
  kPoint,
  kBoss,
  kUnknown
};

using platform::equalNoCase;

Keyword keywordOf(std::string_view word) {
  static constexpr std::pair<std::string_view, Keyword> kKeywords[] = {
      {"", Keyword::kPlain},    {"Zone", Keyword::kZone}, {"Region", Keyword::kRegion},
      {"Host", Keyword::kHost}, {"Hub", Keyword::kHub},   {"Pvt", Keyword::kPvt},
      {"Hold", Keyword::kHold}, {"Down", Keyword::kDown}, {"Point", Keyword::kPoint},
      {"Boss", Keyword::kBoss}};
  for (const auto& [name, kw] : kKeywords) {
    if (equalNoCase(word, name)) return kw;
  }
  return Keyword::kUnknown;
}

int8_t statusOf(Keyword kw) {
  switch (kw) {
    case Keyword::kZone:
      return kStatusZone;
    case Keyword::kRegion:
      return kStatusRegion;
    case Keyword::kHost:
      return kStatusHost;
    case Keyword::kHub:
      return kStatusHub;
    case Keyword::kPvt:
      return kStatusPvt;
    case Keyword::kHold:
      return kStatusHold;
    case Keyword::kDown:
      return kStatusDown;
    default:
      return kStatusNode;
  }
}

class Parser {
 public:
  // The line that stopped the reading: its record offset does not fit. 0 while none has.
  int pastRecordOffsets() const { return pastRecordOffsets_; }
  Parser(const ListSource& source, Diagnostics& diagnostics, std::vector<ListEntry>& entries)
      : source_(source), diagnostics_(diagnostics), entries_(entries) {
    if (source.zone) {
      zone_ = *source.zone;
      haveZone_ = true;
    }
  }

  void line(std::string_view text, std::size_t start, int number) {
    line_ = number;
    if (text.empty() || text[0] == ';') return;
    skip_.clear();
    cutNote_.clear();
    // The browser stops reading a line at a NUL byte, so the fields after it would be
    // indexed but never shown.
    if (text.find('\0') != std::string_view::npos) skip_ = "the line holds a NUL byte";
    std::size_t comma1 = text.find(',');
    std::string_view word = text.substr(0, comma1);
    Keyword kw = keywordOf(word);
    if (kw == Keyword::kUnknown) return warn("unknown keyword " + quoted(word));
    if (comma1 == std::string_view::npos) return warn("missing fields");
    std::size_t comma2 = text.find(',', comma1 + 1);
    std::string_view numberText =
        text.substr(comma1 + 1, comma2 == std::string_view::npos ? std::string_view::npos
                                                                 : comma2 - comma1 - 1);
    if (kw == Keyword::kBoss) {
      if (!skip_.empty()) return warn(skip_ + "; skipped");
      return boss(numberText);
    }
    auto num = parseNumber16(numberText);
    if (!num) {
      return warn(numberText.find_first_not_of("0123456789") == std::string_view::npos &&
                          !numberText.empty()
                      ? "number beyond 65535: " + quoted(numberText)
                      : "not a number: " + quoted(numberText));
    }
    if (comma2 == std::string_view::npos) return warn("missing fields");

    ListEntry e;
    e.line = number;
    e.status = statusOf(kw);
    std::size_t nameAt = comma2 + 1;
    uint64_t offset = uint64_t{source_.base} + start + nameAt;
    std::string_view fromName = text.substr(nameAt);
    if (skip_.empty()) checkFields(fromName);
    bool nodeLevel = kw == Keyword::kZone || kw == Keyword::kRegion || kw == Keyword::kHost ||
                     kw == Keyword::kHub;
    if (source_.pointList && nodeLevel) return warn("a point list holds Boss and point lines only");
    bool pointLine = kw == Keyword::kPoint || ((inBoss_ || source_.pointList) && !nodeLevel);
    if (pointLine) {
      if (!haveNode_) return warn("point line without a node or Boss line before it");
      if (*num == 0) return warn("point number 0");
      e.address = node_;
      e.address.point = *num;
      e.hubNet = hubNet_;
      e.hubNode = hubNode_;
      if (kw == Keyword::kPoint || kw == Keyword::kPlain) e.status = kStatusNode;
      return add(std::move(e), offset, fromName);
    }

    inBoss_ = false;
    switch (kw) {
      case Keyword::kZone:
        zone_ = *num;
        haveZone_ = true;
        net_ = *num;
        haveNet_ = true;
        hubNet_ = hubNode_ = 0;
        e.address = {zone_, net_, 0, 0};
        break;
      case Keyword::kRegion:
      case Keyword::kHost:
        if (!haveZone_) return warn("no Zone line before this line");
        net_ = *num;
        haveNet_ = true;
        hubNet_ = hubNode_ = 0;
        e.address = {zone_, net_, 0, 0};
        break;
      default:
        if (!haveZone_ || !haveNet_) return warn("no Zone, Region or Host line before this line");
        if (kw == Keyword::kHub) {
          hubNet_ = net_;
          hubNode_ = *num;
        }
        e.address = {zone_, net_, *num, 0};
        e.hubNet = hubNet_;
        e.hubNode = hubNode_;
        break;
    }
    node_ = e.address;
    haveNode_ = true;
    add(std::move(e), offset, fromName);
  }

 private:
  void warn(const std::string& message) { diagnostics_.lineWarning(source_.name, line_, message); }

  void boss(std::string_view text) {
    auto a = parseAddress(text);
    inBoss_ = false;
    haveNode_ = false;
    if (!a || a->point != 0) return warn("bad Boss address " + quoted(text));
    node_ = *a;
    haveNode_ = true;
    hubNet_ = hubNode_ = 0;
    // Outside point lists "Boss,Z:N/0" starts a net as a Host line does: private lists
    // start their nets so, and their nodes are nodes, not points of the net's entry.
    if (!source_.pointList && a->node == 0) {
      zone_ = a->zone;
      net_ = a->net;
      haveZone_ = haveNet_ = true;
      return;
    }
    inBoss_ = true;
  }

  // Sets skip_ for a line the record reader cannot serve; warns about texts that it shows
  // cut but right.
  void checkFields(std::string_view fromName) {
    constexpr std::size_t kFromName = kNodelistFields - 2;  // name to baud rate
    std::size_t fieldStart = 0;
    std::string& cut = cutNote_;
    for (std::size_t field = 0; field < kFromName; ++field) {
      auto comma = fromName.find(',', fieldStart);
      if (comma == std::string_view::npos && field + 1 < kFromName) {
        skip_ = std::to_string(field + 3) + " fields; a nodelist line has at least " +
                std::to_string(kNodelistFields);
        return;
      }
      std::size_t end = comma == std::string_view::npos ? fromName.size() : comma;
      if (end > kRecordLineLimit) {
        skip_ = "the fields up to the baud rate run past the " + std::to_string(kRecordLineLimit) +
                " characters the browser reads of a line";
        return;
      }
      std::size_t length = end - fieldStart;
      if (field < std::size(kTextFields) && length > kTextFields[field].width) {
        // A cut number would dial someone else.
        if (field == kPhoneField) {
          skip_ = "phone number of " + std::to_string(length) + " characters, more than the " +
                  std::to_string(kTextFields[field].width) + " a node record holds";
          return;
        }
        if (!cut.empty()) cut += "; ";
        cut += std::string(kTextFields[field].what) + " of " + std::to_string(length) +
               " characters is shown as its first " + std::to_string(kTextFields[field].width) +
               " at 80 columns";
      }
      fieldStart = end + 1;
    }
  }

  void add(ListEntry e, uint64_t offset, std::string_view fromName) {
    if (offset > kMaxRecordOffset) {
      pastRecordOffsets_ = line_;
      return;
    }
    if (!skip_.empty()) return warn(skip_ + "; skipped");
    if (!cutNote_.empty()) diagnostics_.cutTextWarning(source_.name, line_, cutNote_);
    e.offset = static_cast<uint32_t>(offset);
    e.sysop = recordField(fromName, 2);
    entries_.push_back(std::move(e));
  }

  const ListSource& source_;
  Diagnostics& diagnostics_;
  int pastRecordOffsets_ = 0;
  std::vector<ListEntry>& entries_;
  int line_ = 0;
  uint16_t zone_ = 0, net_ = 0;
  bool haveZone_ = false, haveNet_ = false;
  Address node_;
  bool haveNode_ = false;
  bool inBoss_ = false;
  std::string cutNote_;  // texts the browser shows cut
  std::string skip_;     // why this line is not indexed, once its address is taken
  uint16_t hubNet_ = 0, hubNode_ = 0;
};

// Field n of a line that has no line end in it.
std::string fieldOfLine(std::string_view line, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    auto comma = line.find(',', at);
    if (comma == std::string_view::npos) return {};
    at = comma + 1;
  }
  auto end = line.find(',', at);
  if (end == std::string_view::npos) return std::string(line.substr(at));
  std::string field(line.substr(at, end - at));
  for (char& c : field) {
    if (c == '_') c = ' ';
  }
  return field;
}

}  // namespace

std::string recordField(std::string_view fromName, int n) {
  std::string_view line = fromName.substr(0, kRecordLineLimit);
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    auto comma = line.find(',', at);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  // The line ends at a CR or LF; only one before the field's end changes the field, and a
  // list line rarely holds one, so look there alone before taking the slow way.
  const std::size_t end = line.find(',', at);
  const std::size_t upTo = end == std::string_view::npos ? line.size() : end;
  const std::string_view before = line.substr(0, upTo);
  if (before.find('\r') != std::string_view::npos || before.find('\n') != std::string_view::npos) {
    std::size_t cut = 0;
    while (cut < line.size() && line[cut] != '\r' && line[cut] != '\n') ++cut;
    return fieldOfLine(line.substr(0, cut), n);
  }
  return fieldOfLine(line, n);
}

ListEnd parseList(const ListSource& source, Diagnostics& diagnostics,
                  std::vector<ListEntry>& entries,
                  const std::function<void(std::size_t)>& progress) {
  Parser parser(source, diagnostics, entries);
  std::string_view text = source.text;
  // An end-of-file mark ends the list.
  auto eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::size_t at = 0, nextReport = 1 << 16;
  int number = 0;
  while (at < text.size()) {
    auto lf = text.find('\n', at);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.line(line, at, ++number);
    if (parser.pastRecordOffsets() != 0) break;
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    if (progress && at >= nextReport) {
      progress(at);
      nextReport = at + (1 << 16);
    }
  }
  if (progress) progress(source.text.size());
  diagnostics.cutTextsDone(source.name);
  return {parser.pastRecordOffsets()};
}

}  // namespace compile
