#include "list_parser.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::size_t kSysopField = 2;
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

// What the reading of a line needs to know of its bytes, gathered as they are passed once:
// where its first commas are (up to the one after the baud rate), where its first CR is and
// whether it holds a NUL. Positions count from the line's start.
struct LineShape {
  static constexpr std::size_t kCommas = kNodelistFields;
  std::size_t comma[kCommas] = {};
  std::size_t commas = 0;  // kept, at most kCommas
  std::size_t cr = std::string_view::npos;
  bool nul = false;

  // Comma n (from 0), npos when the line has fewer.
  std::size_t commaNo(std::size_t n) const {
    return n < commas ? comma[n] : std::string_view::npos;
  }
};

// Where the commas, LFs, CRs and NULs of 64 bytes of the text are, one bit a byte,
// compared sixteen at once where the processor can: most lines take two blocks or fewer.
struct Block {
  static constexpr std::size_t kSize = 64;
  uint64_t comma = 0, lf = 0, cr = 0, nul = 0;

  Block(std::string_view text, std::size_t at) {
    const char* p = text.data() + at;
    const std::size_t left = text.size() - at;
#if defined(__SSE2__)
    if (left >= kSize) {
      constexpr std::size_t kLanes = 16;
      __m128i v[kSize / kLanes];
      for (std::size_t i = 0; i < kSize / kLanes; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kLanes * i));
      const auto bits = [&](char c) {
        const __m128i want = _mm_set1_epi8(c);
        uint64_t all = 0;
        for (std::size_t i = 0; i < kSize / kLanes; ++i) {
          all |= static_cast<uint64_t>(
                     static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], want))))
                 << (kLanes * i);
        }
        return all;
      };
      comma = bits(',');
      lf = bits('\n');
      cr = bits('\r');
      nul = bits('\0');
      return;
    }
#endif
    for (std::size_t i = 0; i < left && i < kSize; ++i) {
      const uint64_t bit = uint64_t{1} << i;
      comma |= p[i] == ',' ? bit : 0;
      lf |= p[i] == '\n' ? bit : 0;
      cr |= p[i] == '\r' ? bit : 0;
      nul |= p[i] == '\0' ? bit : 0;
    }
  }
};

// Texts of one line that the browser shows cut, noted as the line is read; the message
// about them is made only where it is listed.
struct CutTexts {
  static constexpr std::size_t kMost = std::size(kTextFields);
  std::size_t field[kMost] = {}, length[kMost] = {};
  std::size_t count = 0;

  void add(std::size_t f, std::size_t l) {
    field[count] = f;
    length[count] = l;
    ++count;
  }
  std::string text() const {
    std::string note;
    for (std::size_t i = 0; i < count; ++i) {
      if (!note.empty()) note += "; ";
      const TextField& f = kTextFields[field[i]];
      note += std::string(f.what) + " of " + std::to_string(length[i]) +
              " characters is shown as its first " + std::to_string(f.width) + " at 80 columns";
    }
    return note;
  }
};

// Where the reading of the lines goes: straight out, or kept for later (a part of a list
// read beside the rest). lineStart is where the line said about starts in the text.
class Voice {
 public:
  virtual void warning(int line, std::size_t lineStart, const std::string& message) = 0;
  virtual void cutText(int line, std::size_t lineStart, const CutTexts& cut) = 0;
  // zoneFromStart: the entry's zone is the one its part of the list started in.
  virtual void entry(const ListEntry& e, bool zoneFromStart) = 0;

 protected:
  ~Voice() = default;
};

// Five digits at most, 0 to 65535: parseNumber16, without a call for every line.
std::optional<uint16_t> number16(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(v);
}

// Each line is read once, left to right: its fields are found with one search for each
// comma up to the baud rate, and an entry keeps where its sysop lies instead of a copy.
class Parser {
 public:
  // The line that stopped the reading: its record offset does not fit. 0 while none has.
  int pastRecordOffsets() const { return pastRecordOffsets_; }
  Parser(const ListSource& source, Voice& voice) : source_(source), voice_(voice) {
    if (source.zone) {
      zone_ = *source.zone;
      haveZone_ = true;
    }
  }
  // A part of a list that starts at a line which starts a net (see startsNet): the zone it
  // is in is not known yet, and what takes it is marked as taken from the start.
  struct InZoneNotYetKnown {};
  Parser(const ListSource& source, Voice& voice, InZoneNotYetKnown)
      : source_(source), voice_(voice), haveZone_(true), zoneFromStart_(true) {}

  // Whether the zone is still the one the reading started in, and which it is.
  bool zoneFromStart() const { return zoneFromStart_; }
  bool haveZone() const { return haveZone_; }
  uint16_t zone() const { return zone_; }

  void line(std::string_view text, std::size_t start, int number, const LineShape& shape) {
    line_ = number;
    lineStart_ = start;
    if (text.empty() || text[0] == ';') return;
    skip_.clear();
    cut_ = {};
    // The browser stops reading a line at a NUL byte, so the fields after it would be
    // indexed but never shown.
    if (shape.nul) skip_ = "the line holds a NUL byte";
    const std::size_t comma1 = shape.commaNo(0);
    const std::string_view word = text.substr(0, comma1);
    const Keyword kw = keywordOf(word);
    if (kw == Keyword::kUnknown) return warn("unknown keyword " + quoted(word));
    if (comma1 == std::string_view::npos) return warn("missing fields");
    const std::size_t comma2 = shape.commaNo(1);
    const std::string_view numberText =
        text.substr(comma1 + 1, comma2 == std::string_view::npos ? std::string_view::npos
                                                                 : comma2 - comma1 - 1);
    if (kw == Keyword::kBoss) {
      if (!skip_.empty()) return warn(skip_ + "; skipped");
      return boss(numberText);
    }
    const std::optional<uint16_t> num = number16(numberText);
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
    const std::size_t nameAt = comma2 + 1;
    const uint64_t offset = uint64_t{source_.base} + start + nameAt;
    const std::string_view fromName = text.substr(nameAt);
    if (skip_.empty()) checkFields(fromName, shape, nameAt);
    const bool nodeLevel = kw == Keyword::kZone || kw == Keyword::kRegion || kw == Keyword::kHost ||
                           kw == Keyword::kHub;
    if (source_.pointList && nodeLevel) return warn("a point list holds Boss and point lines only");
    const bool pointLine = kw == Keyword::kPoint || ((inBoss_ || source_.pointList) && !nodeLevel);
    if (pointLine) {
      if (!haveNode_) return warn("point line without a node or Boss line before it");
      if (*num == 0) return warn("point number 0");
      e.address = node_;
      e.address.point = *num;
      e.hubNet = hubNet_;
      e.hubNode = hubNode_;
      if (kw == Keyword::kPoint || kw == Keyword::kPlain) e.status = kStatusNode;
      return add(e, nodeFromStart_, offset, fromName, shape, nameAt);
    }

    inBoss_ = false;
    switch (kw) {
      case Keyword::kZone:
        zone_ = *num;
        haveZone_ = true;
        zoneFromStart_ = false;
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
    nodeFromStart_ = zoneFromStart_;
    haveNode_ = true;
    add(e, zoneFromStart_, offset, fromName, shape, nameAt);
  }

 private:
  void warn(const std::string& message) { voice_.warning(line_, lineStart_, message); }

  void boss(std::string_view text) {
    auto a = parseAddress(text);
    inBoss_ = false;
    haveNode_ = false;
    if (!a || a->point != 0) return warn("bad Boss address " + quoted(text));
    node_ = *a;
    nodeFromStart_ = false;
    haveNode_ = true;
    hubNet_ = hubNode_ = 0;
    // Outside point lists "Boss,Z:N/0" starts a net as a Host line does: private lists
    // start their nets so, and their nodes are nodes, not points of the net's entry.
    if (!source_.pointList && a->node == 0) {
      zone_ = a->zone;
      zoneFromStart_ = false;
      net_ = a->net;
      haveZone_ = haveNet_ = true;
      return;
    }
    inBoss_ = true;
  }

  // Sets skip_ for a line the record reader cannot serve; warns about texts that it shows
  // cut but right. Notes where the sysop's field lies, for add.
  void checkFields(std::string_view fromName, const LineShape& shape, std::size_t nameAt) {
    constexpr std::size_t kFromName = kNodelistFields - 2;  // name to baud rate
    std::size_t fieldStart = 0;
    for (std::size_t field = 0; field < kFromName; ++field) {
      // The commas before the name are the keyword's and the number's.
      const std::size_t inLine = shape.commaNo(field + 2);
      const std::size_t comma = inLine == std::string_view::npos ? inLine : inLine - nameAt;
      if (comma == std::string_view::npos && field + 1 < kFromName) {
        skip_ = std::to_string(field + 3) + " fields; a nodelist line has at least " +
                std::to_string(kNodelistFields);
        return;
      }
      const std::size_t end = comma == std::string_view::npos ? fromName.size() : comma;
      if (end > kRecordLineLimit) {
        skip_ = "the fields up to the baud rate run past the " + std::to_string(kRecordLineLimit) +
                " characters the browser reads of a line";
        return;
      }
      const std::size_t length = end - fieldStart;
      if (field == kSysopField) {
        sysopStart_ = fieldStart;
        sysopEnd_ = end;
      }
      if (field < std::size(kTextFields) && length > kTextFields[field].width) {
        // A cut number would dial someone else.
        if (field == kPhoneField) {
          skip_ = "phone number of " + std::to_string(length) + " characters, more than the " +
                  std::to_string(kTextFields[field].width) + " a node record holds";
          return;
        }
        cut_.add(field, length);
      }
      fieldStart = end + 1;
    }
  }

  void add(ListEntry& e, bool zoneFromStart, uint64_t offset, std::string_view fromName,
           const LineShape& shape, std::size_t nameAt) {
    if (offset > kMaxRecordOffset) {
      pastRecordOffsets_ = line_;
      return;
    }
    if (!skip_.empty()) return warn(skip_ + "; skipped");
    if (cut_.count != 0) voice_.cutText(line_, lineStart_, cut_);
    e.offset = static_cast<uint32_t>(offset);
    // The record reader ends the line at a CR: one before the sysop's field ends leaves it
    // empty or cut, as the line's last field, which keeps its underscores.
    // (A CR before the name leaves no number or keyword to index the line by.)
    if (shape.cr == std::string_view::npos || shape.cr < nameAt || shape.cr - nameAt >= sysopEnd_) {
      e.sysop = fromName.substr(sysopStart_, sysopEnd_ - sysopStart_);
    } else {
      const std::size_t cut = shape.cr - nameAt;
      e.sysop =
          cut < sysopStart_ ? std::string_view{} : fromName.substr(sysopStart_, cut - sysopStart_);
      e.sysopAsIs = cut >= sysopStart_;
    }
    if (source_.userKeys) e.user = userSortKey(e.sysop, e.sysopAsIs);
    voice_.entry(e, zoneFromStart);
  }

  const ListSource& source_;
  Voice& voice_;
  int pastRecordOffsets_ = 0;
  int line_ = 0;
  std::size_t lineStart_ = 0;
  uint16_t zone_ = 0, net_ = 0;
  bool haveZone_ = false, haveNet_ = false;
  // zone_ (and the zone of node_) is the one a part of the list started in, not read yet.
  bool zoneFromStart_ = false, nodeFromStart_ = false;
  Address node_;
  bool haveNode_ = false;
  bool inBoss_ = false;
  CutTexts cut_;      // texts the browser shows cut
  std::string skip_;  // why this line is not indexed, once its address is taken
  uint16_t hubNet_ = 0, hubNode_ = 0;
  // The sysop's field in the text from the system name, once checkFields passed the line.
  std::size_t sysopStart_ = 0, sysopEnd_ = 0;
};

}  // namespace

std::string shownField(std::string_view raw, bool asIs) {
  std::string field(raw);
  if (!asIs) std::replace(field.begin(), field.end(), '_', ' ');
  return field;
}

std::string shownSysop(const ListEntry& entry) { return shownField(entry.sysop, entry.sysopAsIs); }

ListEnd parseList(const ListSource& source, Diagnostics& diagnostics,
                  std::vector<ListEntry>& entries, const std::function<void(std::size_t)>& progress,
                  const ListSplit& split) {
  return parseList(
      source, diagnostics, [&](const ListEntry& e) { entries.push_back(e); }, progress, split);
}

namespace {

constexpr std::size_t kReportEvery = 1 << 16;

// Progress goes out after the line that reaches the next 64 KiB, with where the next line
// starts.
struct Reports {
  const std::function<void(std::size_t)>& progress;
  std::size_t next = kReportEvery;
};

// Reads the lines of text[from, to), where to is a line's start or the text's end, the
// first numbered number + 1; gives the number of the last. Each line's bytes go by a block
// at a time; a block may hold the end of one line and the start of the next. Past the
// commas a line needs, the rest of its fields are passed over.
int readLines(std::string_view text, std::size_t from, std::size_t to, int number, Parser& parser,
              Reports* reports) {
  std::size_t at = from;
  LineShape shape;
  std::size_t blockAt = from;
  Block block(text, blockAt);
  while (at < to) {
    // The block's bits from the line's start (or the block's) on.
    const uint64_t fromBit = at > blockAt ? ~((uint64_t{1} << (at - blockAt)) - 1) : ~uint64_t{0};
    const uint64_t lf = block.lf & fromBit;
    const uint64_t before = (lf != 0 ? (lf & (0 - lf)) - 1 : ~uint64_t{0}) & fromBit;
    for (uint64_t m = block.comma & before; m != 0 && shape.commas < LineShape::kCommas;
         m &= m - 1) {
      shape.comma[shape.commas++] = blockAt + static_cast<std::size_t>(__builtin_ctzll(m)) - at;
    }
    if (const uint64_t cr = block.cr & before; cr != 0 && shape.cr == std::string_view::npos) {
      shape.cr = blockAt + static_cast<std::size_t>(__builtin_ctzll(cr)) - at;
    }
    if ((block.nul & before) != 0) shape.nul = true;
    std::size_t end = text.size();
    if (lf != 0) {
      end = blockAt + static_cast<std::size_t>(__builtin_ctzll(lf));
    } else if (blockAt + Block::kSize < text.size()) {
      blockAt += Block::kSize;
      block = Block(text, blockAt);
      continue;
    }
    std::string_view line = text.substr(at, end - at);
    // A CR before the LF ends the line with it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (shape.cr >= line.size()) shape.cr = std::string_view::npos;
    parser.line(line, at, ++number, shape);
    if (parser.pastRecordOffsets() != 0) break;
    at = end == text.size() ? end : end + 1;
    shape = LineShape{};
    if (at >= blockAt + Block::kSize && at < text.size()) {
      blockAt += Block::kSize;
      block = Block(text, blockAt);
    }
    if (reports != nullptr && at >= reports->next) {
      reports->progress(at);
      reports->next = at + kReportEvery;
    }
  }
  return number;
}

// Said straight away: to the messages, and each entry to the sink.
class Said final : public Voice {
 public:
  Said(const ListSource& source, Diagnostics& diagnostics, const EntrySink& sink)
      : source_(source), diagnostics_(diagnostics), sink_(sink) {}
  void warning(int line, std::size_t, const std::string& message) override {
    diagnostics_.lineWarning(source_.name, line, message);
  }
  void cutText(int line, std::size_t, const CutTexts& cut) override {
    // Past the first few only counted: no message to make for hundreds of lines.
    diagnostics_.cutTextWarning(source_.name, line,
                                diagnostics_.cutTextListed() ? cut.text() : "-");
  }
  void entry(const ListEntry& e, bool) override { sink_(e); }

 private:
  const ListSource& source_;
  Diagnostics& diagnostics_;
  const EntrySink& sink_;
};

// A part of a list read beside the rest: what its reading said, kept in order, with line
// numbers counted from the part's start.
class Kept final : public Voice {
 public:
  struct Message {
    int line;
    std::size_t lineStart;
    std::size_t entriesBefore;  // of this part, read before the line
    std::string text;           // a warning; empty for cut texts
    CutTexts cut;
  };
  std::vector<Message> messages;
  std::vector<ListEntry> entries;
  std::vector<bool> zoneFromStart;  // of each entry
  int lines = 0;
  // How the part ends: whether it knows a zone, whether that is still the one it started
  // in, else which it is.
  bool haveZone = true;
  bool endsInStartZone = true;
  uint16_t endZone = 0;

  void warning(int line, std::size_t lineStart, const std::string& message) override {
    messages.push_back({line, lineStart, entries.size(), message, {}});
  }
  void cutText(int line, std::size_t lineStart, const CutTexts& cut) override {
    messages.push_back({line, lineStart, entries.size(), {}, cut});
  }
  void entry(const ListEntry& e, bool fromStart) override {
    entries.push_back(e);
    zoneFromStart.push_back(fromStart);
  }
};

// Whether the line at `at` starts a net (or a zone) whatever came before it but the zone:
// a Zone, Region or Host line with a number and the fields after it. From there on a
// reading depends on nothing before it, but for the zone a Region or Host line is in.
bool startsNet(std::string_view text, std::size_t at) {
  const std::size_t lf = std::min(text.find('\n', at), text.size());
  const std::string_view line = text.substr(at, lf - at);
  const std::size_t comma1 = line.find(',');
  if (comma1 == std::string_view::npos) return false;
  const Keyword kw = keywordOf(line.substr(0, comma1));
  if (kw != Keyword::kZone && kw != Keyword::kRegion && kw != Keyword::kHost) return false;
  const std::size_t comma2 = line.find(',', comma1 + 1);
  return comma2 != std::string_view::npos &&
         number16(line.substr(comma1 + 1, comma2 - comma1 - 1)).has_value();
}

// The first line start at or after from (past from's own line unless from starts one)
// that starts a net, before limit; npos when there is none.
std::size_t netStartFrom(std::string_view text, std::size_t from, std::size_t limit) {
  std::size_t at = from;
  if (at >= limit) return std::string_view::npos;
  if (at > 0 && text[at - 1] != '\n') {
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) return std::string_view::npos;
    at = lf + 1;
  }
  while (at < limit) {
    if (startsNet(text, at)) return at;
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return std::string_view::npos;
}

// Where the parts of text start, the first at 0; one part when the text is small or has no
// net starts where it could be cut.
std::vector<std::size_t> partsOf(std::string_view text, const ListSplit& split) {
  std::vector<std::size_t> starts{0};
  constexpr std::size_t kMostByDefault = 4;
  const std::size_t most =
      split.mostParts != 0 ? split.mostParts
                           : std::min<std::size_t>(
                                 kMostByDefault, std::max(1U, std::thread::hardware_concurrency()));
  const std::size_t parts =
      split.minPart == 0 ? most
                         : std::min(most, text.size() / std::max<std::size_t>(split.minPart, 1));
  for (std::size_t i = 1; i < parts; ++i) {
    const std::size_t target = text.size() / parts * i;
    const std::size_t limit = i + 1 < parts ? text.size() / parts * (i + 1) : text.size();
    const std::size_t at = netStartFrom(text, std::max(target, starts.back() + 1), limit);
    if (at != std::string_view::npos) starts.push_back(at);
  }
  return starts;
}

// The progress a reading in one would have reported up to the line that starts at lineStart:
// after each line that reaches the next 64 KiB.
void reportUpTo(std::string_view text, Reports& reports, std::size_t lineStart) {
  if (!reports.progress) return;
  while (reports.next <= lineStart) {
    const std::size_t lf = text.find('\n', reports.next - 1);
    const std::size_t at = lf == std::string_view::npos ? text.size() : lf + 1;
    if (at > lineStart || at < reports.next) return;
    reports.progress(at);
    reports.next = at + kReportEvery;
  }
}

}  // namespace

ListEnd parseList(const ListSource& source, Diagnostics& diagnostics, const EntrySink& sink,
                  const std::function<void(std::size_t)>& progress, const ListSplit& split,
                  const std::function<void()>& meanwhile) {
  Said said(source, diagnostics, sink);
  std::string_view text = source.text;
  // An end-of-file mark ends the list.
  auto eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  // Point lists have no nets to cut at; past 24-bit record offsets the reading stops early.
  const bool mayCut = !source.pointList && uint64_t{source.base} + text.size() <= kMaxRecordOffset;
  const std::vector<std::size_t> starts =
      mayCut ? partsOf(text, split) : std::vector<std::size_t>{0};
  const auto inOne = [&] {
    Parser parser(source, said);
    Reports reports{progress};
    readLines(text, 0, text.size(), 0, parser, progress ? &reports : nullptr);
    if (progress) progress(source.text.size());
    diagnostics.cutTextsDone(source.name);
    return ListEnd{parser.pastRecordOffsets()};
  };
  if (starts.size() == 1) {
    if (meanwhile) meanwhile();
    return inOne();
  }

  // Each part is read on a task of its own from its first line on; what they said and
  // their entries come out here, in the order of the lines.
  const auto endOf = [&](std::size_t i) {
    return i + 1 < starts.size() ? starts[i + 1] : text.size();
  };
  std::vector<Kept> kept(starts.size());
  std::vector<std::future<void>> reading(starts.size());
  // Every part is waited for before it is looked at, or left (an exception on the way).
  struct Wait {
    std::vector<std::future<void>>& reading;
    ~Wait() {
      for (std::future<void>& r : reading) {
        if (r.valid()) r.wait();
      }
    }
  } wait{reading};
  const auto readPart = [&, text](std::size_t i) {
    Kept& part = kept[i];
    part.entries.reserve((endOf(i) - starts[i]) / 40);
    // The first part starts where the list does; the others in a zone known only then.
    Parser partParser =
        i == 0 ? Parser(source, part) : Parser(source, part, Parser::InZoneNotYetKnown{});
    part.lines = readLines(text, starts[i], endOf(i), 0, partParser, nullptr);
    part.haveZone = partParser.haveZone();
    part.endsInStartZone = partParser.zoneFromStart();
    part.endZone = partParser.zone();
  };
  for (std::size_t i = 0; i < starts.size(); ++i) {
    try {
      reading[i] = std::async(std::launch::async, readPart, i);
    } catch (const std::system_error&) {
      reading[i] = std::async(std::launch::deferred, readPart, i);
    }
  }
  if (meanwhile) meanwhile();
  reading[0].get();
  // A net's start depends on a zone known before it: without one, the list is read again
  // in one.
  if (!kept[0].haveZone) {
    for (std::future<void>& r : reading) {
      if (r.valid()) r.wait();
    }
    return inOne();
  }
  Reports reports{progress};
  int number = 0;
  uint16_t zone = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (i > 0) reading[i].get();
    Kept& part = kept[i];
    std::size_t next = 0;
    const auto entriesUpTo = [&](std::size_t end) {
      for (; next < end; ++next) {
        ListEntry& e = part.entries[next];
        e.line += number;
        if (part.zoneFromStart[next]) e.address.zone = zone;
        said.entry(e, false);
      }
    };
    for (const Kept::Message& m : part.messages) {
      entriesUpTo(m.entriesBefore);
      reportUpTo(text, reports, m.lineStart);
      if (m.text.empty()) {
        said.cutText(number + m.line, m.lineStart, m.cut);
      } else {
        said.warning(number + m.line, m.lineStart, m.text);
      }
    }
    entriesUpTo(part.entries.size());
    number += part.lines;
    if (!part.endsInStartZone) zone = part.endZone;
    part = Kept{};
  }
  reportUpTo(text, reports, text.size());
  if (progress) progress(source.text.size());
  diagnostics.cutTextsDone(source.name);
  return {};
}

}  // namespace compile
