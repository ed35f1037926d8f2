#include "browser/json_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "browser/flag_reading.h"
#include "browser/history_view.h"
#include "browser/network_names.h"
#include "browser/node_test.h"
#include "browser/search_text.h"
#include "nodelist/dial_string.h"
#include "nodelist/fdn_find.h"
#include "nodelist/front_door_node.h"
#include "platform/cp437.h"

namespace browser {
namespace {

// Output goes out in pieces of about this size; the room for one entry past it.
constexpr std::size_t kFlushSize = std::size_t{64} * 1024;
constexpr std::size_t kEntryRoom = std::size_t{16} * 1024;

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// What a stored byte becomes in a JSON string: up to three bytes, their number last.
struct JsonChar {
  std::array<char, 4> bytes{};
};

std::array<JsonChar, 256> makeJsonChars() {
  std::array<JsonChar, 256> table{};
  for (int b = 0; b < 256; ++b) {
    std::array<char, 4>& bytes = table[b].bytes;
    const char32_t c = platform::cp437ToUnicode(static_cast<uint8_t>(b));
    if (b < kFirstPrintable || b == kDelete) {
      bytes = {' ', 0, 0, 1};  // control bytes are blanks, as in the drop file
    } else if (b == '"' || b == '\\') {
      bytes = {'\\', static_cast<char>(b), 0, 2};
    } else {
      // Every glyph of the code page is in the first plane: three bytes at most.
      std::string utf8;
      platform::appendUtf8(utf8, c);
      std::copy(utf8.begin(), utf8.end(), bytes.begin());
      bytes[3] = static_cast<char>(utf8.size());
    }
  }
  return table;
}

// Whether none of eight bytes is below 0x20, 0x7F or above, a quote or a backslash.
constexpr bool allPlain(uint64_t eight) {
  constexpr uint64_t kOnes = 0x0101010101010101U;
  constexpr uint64_t kHighBits = 0x8080808080808080U;
  // A byte below n (n at most 128) borrows into its high bit, one with it set is 128 or more.
  auto anyBelow = [](uint64_t x, uint64_t n) { return ((x - kOnes * n) & ~x & kHighBits) != 0; };
  auto anyIs = [&](uint64_t c) { return anyBelow(eight ^ (kOnes * c), 1); };
  return (eight & kHighBits) == 0 && !anyBelow(eight, kFirstPrintable) && !anyIs(kDelete) &&
         !anyIs('"') && !anyIs('\\');
}

// Writes at the end of a string through a pointer. Room is made ahead, more whenever a piece
// might not fit; the string is cut to what was written when the writer goes.
class JsonOut {
 public:
  explicit JsonOut(std::string& out)
      : out_(out), start_(out.size()), at_(out.data() + start_), end_(at_) {}
  ~JsonOut() { out_.resize(size()); }
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  std::size_t size() const { return static_cast<std::size_t>(at_ - out_.data()); }
  std::string_view written() const { return {out_.data(), size()}; }
  // Capacity for n bytes in all, not yet touched.
  void reserve(std::size_t n) {
    const std::size_t used = size();
    out_.reserve(n);
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }
  void clear() { at_ = out_.data(); }

  void put(char c) {
    need(1);
    *at_++ = c;
  }
  void put(std::string_view piece) {
    need(piece.size());
    std::memcpy(at_, piece.data(), piece.size());
    at_ += piece.size();
  }
  void number(int64_t value) {
    need(kMostDigits);
    // Most numbers of an entry are one digit: a point 0, a cost 0, a zone.
    if (value >= 0 && value < 10) {
      *at_++ = static_cast<char>('0' + value);
      return;
    }
    // The rest fit 32 bits but a cost of -1; the narrower conversion is the quicker.
    at_ = value >= 0 && value <= UINT32_MAX
              ? std::to_chars(at_, end_, static_cast<uint32_t>(value)).ptr
              : std::to_chars(at_, end_, value).ptr;
  }
  // A name of ours and its colon, after a comma unless it comes first.
  template <std::size_t N>
  void key(const char (&name)[N], bool first) {
    need(N + 3);
    if (!first) *at_++ = ',';
    *at_++ = '"';
    std::memcpy(at_, name, N - 1);
    at_ += N - 1;
    *at_++ = '"';
    *at_++ = ':';
  }
  // A stored text, in code page 437, as a JSON string: UTF-8, control bytes as blanks.
  void text(std::string_view cp437) {
    static const std::array<JsonChar, 256> table = makeJsonChars();
    // Each byte takes at most three; four are copied, the fourth is overwritten or cut.
    need(3 * cp437.size() + 3);
    *at_++ = '"';
    const char* from = cp437.data();
    const char* const end = from + cp437.size();
    // Eight bytes at a time while they all stand for themselves, as most do.
    for (uint64_t eight = 0; end - from >= 8; from += 8) {
      std::memcpy(&eight, from, 8);
      if (!allPlain(eight)) break;
      std::memcpy(at_, &eight, 8);
      at_ += 8;
    }
    for (; from != end; ++from) {
      const JsonChar& j = table[static_cast<unsigned char>(*from)];
      std::memcpy(at_, j.bytes.data(), 4);
      at_ += j.bytes[3];
    }
    *at_++ = '"';
  }
  // Text that is already UTF-8 or ASCII of our own: only quotes, backslashes and control
  // bytes need care.
  void plainChars(std::string_view text) {
    need(2 * text.size());
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        *at_++ = '\\';
        *at_++ = c;
      } else {
        *at_++ = byte < kFirstPrintable || byte == kDelete ? ' ' : c;
      }
    }
  }
  void plain(std::string_view text) {
    put('"');
    plainChars(text);
    put('"');
  }

 private:
  static constexpr std::size_t kMostDigits = 24;

  void need(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) grow(n);
  }
  // The room grows by what this writer wrote so far, at least by the piece, and stays in
  // the capacity while the piece fits in it: a listing's buffer doubles up to the capacity
  // it took, a text added to a long string takes little more than its own bytes (resize
  // clears all it adds).
  void grow(std::size_t n) {
    const std::size_t used = size();
    std::size_t more = std::max(n + kSlack, used - start_);
    if (used + n + kSlack <= out_.capacity()) more = std::min(more, out_.capacity() - used);
    out_.resize(used + more);
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }
  static constexpr std::size_t kSlack = 256;

  std::string& out_;
  std::size_t start_;  // what the string held before
  char* at_;
  char* end_;
};

// Writes one JSON object: each member's name, and the commas between the members.
class JsonObject {
 public:
  explicit JsonObject(JsonOut& out) : out_(out) { out_.put('{'); }
  ~JsonObject() { out_.put('}'); }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // A stored text, in code page 437.
  template <std::size_t N>
  void text(const char (&name)[N], std::string_view value) {
    key(name);
    out_.text(value);
  }
  // A text of our own, plain ASCII.
  template <std::size_t N>
  void plain(const char (&name)[N], std::string_view value) {
    key(name);
    out_.plain(value);
  }
  template <std::size_t N>
  void number(const char (&name)[N], int64_t value) {
    key(name);
    out_.number(value);
  }
  template <std::size_t N>
  void boolean(const char (&name)[N], bool value) {
    key(name);
    out_.put(value ? std::string_view("true") : std::string_view("false"));
  }
  // A member whose value the caller writes.
  template <std::size_t N>
  JsonOut& member(const char (&name)[N]) {
    key(name);
    return out_;
  }

 private:
  // Names need no escaping: they are ours.
  template <std::size_t N>
  void key(const char (&name)[N]) {
    out_.key(name, first_);
    first_ = false;
  }
  JsonOut& out_;
  bool first_ = true;
};

const char* statusName(const FDNFind& entry) {
  if (entry.point != 0) return "Point";
  switch (entry.entryStatus) {
    case 1:
      return "Zone";
    case 2:
      return "Region";
    case 3:
      return "Host";
    case 4:
      return "Hub";
    case 5:
      return "Pvt";
    case 6:
      return "Hold";
    case 7:
      return "Down";
    default:
      return "";
  }
}

// Which file holds the record, as a JSON string.
void appendStorage(JsonOut& out, const FrontDoorNode& database, uint32_t recordRef) {
  switch (static_cast<uint8_t>(recordRef >> 24)) {
    case FrontDoorNode::kStorageNodelist:
      out.put("\"NODELIST.");
      out.plainChars(database.nodelistExtension.data());
      out.put('"');
      return;
    case FrontDoorNode::kStorageNodeData:
      out.put("\"FDNODE.FDA\"");
      return;
    case FrontDoorNode::kStorageNetList:
      out.put("\"FDNET.PVT\"");
      return;
    case FrontDoorNode::kStoragePointList:
      out.put("\"FDPOINT.PVT\"");
      return;
    default:
      out.put("\"\"");
      return;
  }
}

// "zone:net/node", ".point" after it when not 0.
void appendAddress(JsonOut& out, const AKA& a) {
  out.put('"');
  out.number(a.zone);
  out.put(':');
  out.number(a.net);
  out.put('/');
  out.number(a.node);
  if (a.point != 0) {
    out.put('.');
    out.number(a.point);
  }
  out.put('"');
}

// The {"flag", "value", "meaning"} object of one flag where it stands.
struct FlagJson {
  std::string json;
  bool protocol = false;  // a protocol of the Internet: it may give a way in
};

FlagJson makeFlagJson(std::string_view flag, const FlagPlace& place) {
  FlagJson made;
  const std::size_t colon = flag.find(':');
  {
    JsonOut out(made.json);
    JsonObject object(out);
    object.text("flag", flag.substr(0, colon));
    object.text("value",
                colon == std::string_view::npos ? std::string_view() : flag.substr(colon + 1));
    object.text("meaning", flagMeaning(flag, place));
  }
  made.protocol = namesProtocol(flag);
  return made;
}

}  // namespace

class JsonEntryMemory {
 public:
  // Appends the flag_list array of a flags text; true when a flag of it names a protocol.
  bool appendFlagList(JsonOut& out, std::string_view flags) {
    out.put('[');
    FlagWalk walk(flags);
    std::string_view flag;
    FlagPlace place;
    bool protocol = false;
    bool first = true;
    while (walk.next(flag, place)) {
      if (!first) out.put(',');
      first = false;
      const FlagJson& json = flagJson(flag, place);
      out.put(json.json);
      protocol = protocol || json.protocol;
    }
    out.put(']');
    return protocol;
  }

  std::string texts;  // the texts of the entry being written, one after the other

 private:
  // Most systems of a list share a few dozen flags, each met again and again: their objects
  // are kept in a table of open addressing, up to kMostKept of them (a list of made-up
  // flags must not fill the memory).
  static constexpr std::size_t kMostKept = 4096;
  struct Slot {
    uint64_t hash = 0;
    std::string flag;
    FlagPlace place;
    FlagJson json;
    bool used = false;
  };

  const FlagJson& flagJson(std::string_view flag, const FlagPlace& place) {
    if (slots_.empty()) grow();
    const uint64_t hash = hashOf(flag, place);
    Slot* slot = slotFor(hash, flag, place);
    if (slot->used) return slot->json;
    if (2 * (kept_ + 1) > slots_.size()) {
      if (kept_ >= kMostKept) return once_ = makeFlagJson(flag, place);
      grow();
      slot = slotFor(hash, flag, place);
    }
    *slot = Slot{hash, std::string(flag), place, makeFlagJson(flag, place), true};
    ++kept_;
    return slot->json;
  }

  // The slot that holds the flag at that place, else the free one where it would go.
  Slot* slotFor(uint64_t hash, std::string_view flag, const FlagPlace& place) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash;; ++i) {
      Slot& slot = slots_[i & mask];
      if (!slot.used || (slot.hash == hash && slot.place == place && slot.flag == flag)) {
        return &slot;
      }
    }
  }

  static uint64_t hashOf(std::string_view flag, const FlagPlace& place) {
    constexpr uint64_t kPrime = 1099511628211U;  // FNV-1a
    uint64_t hash = 14695981039346656037U;
    for (char c : flag) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
    hash =
        (hash ^ (place.userFlags ? 1U : 0U) ^ (place.inaPort ? (*place.inaPort + 1U) << 1 : 0U)) *
        kPrime;
    return hash ^ (hash >> 32);  // the table takes the low bits
  }

  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (Slot& s : old) {
      if (!s.used) continue;
      std::size_t i = s.hash;
      while (slots_[i & (slots_.size() - 1)].used) ++i;
      slots_[i & (slots_.size() - 1)] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  std::size_t kept_ = 0;
  FlagJson once_;  // the object of a flag met past the kept ones
};

namespace {

void writeEntry(JsonOut& out, FDNFind& entry, std::string_view user, JsonEntryMemory& memory);

// Collects lines and hands them on in large pieces.
class Writer {
 public:
  // The capacity is taken once: growing it would touch twice the memory.
  explicit Writer(const JsonSink& sink) : sink_(sink), out_(buffer_) {
    out_.reserve(kFlushSize + kEntryRoom);
  }
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // False once the sink wants no more: the listing ends there.
  bool entry(FDNFind& cursor, std::string_view user = {}) {
    if (stopped_) return false;
    writeEntry(out_, cursor, user, memory_);
    out_.put('\n');
    ++count_;
    if (out_.size() >= kFlushSize) flush();
    return !stopped_;
  }
  std::size_t count() const { return count_; }

 private:
  void flush() {
    if (out_.size() != 0 && !stopped_ && !sink_(out_.written())) stopped_ = true;
    out_.clear();
  }
  const JsonSink& sink_;
  std::string buffer_;
  JsonOut out_;
  JsonEntryMemory memory_;
  std::size_t count_ = 0;
  bool stopped_ = false;
};

// The user index keeps its names upper-cased and blank-padded.
std::string indexedName(const std::array<char, 16>& key) {
  std::string name(key.data(), key.size());
  const std::size_t end = name.find_last_not_of(" \0", std::string::npos, 2);
  name.erase(end == std::string::npos ? 0 : end + 1);
  const std::size_t start = name.find_first_not_of(' ');
  name.erase(0, start == std::string::npos ? name.size() : start);
  return name;
}

// Walks a listing already placed on its first entry, as the list screens do.
void writeListing(FrontDoorNode& database, FDNFind& cursor, Writer& out) {
  while (cursor.done == 0) {
    if (!out.entry(cursor)) break;
    if (database.findNext(cursor) != 0) break;
  }
}

}  // namespace

void appendJsonText(std::string& out, std::string_view cp437) {
  JsonOut writer(out);
  writer.text(cp437);
}

void appendJsonEntry(std::string& out, FDNFind& entry, std::string_view user,
                     JsonEntryMemory* memory) {
  std::optional<JsonEntryMemory> once;
  JsonOut writer(out);
  writeEntry(writer, entry, user, memory != nullptr ? *memory : once.emplace());
}

namespace {

void writeEntry(JsonOut& out, FDNFind& entry, std::string_view user, JsonEntryMemory& memory) {
  FrontDoorNode* database = entry.database;
  // The accessors share one record buffer: each text is taken before the next is read.
  std::string& texts = memory.texts;
  texts.clear();
  struct Place {
    std::size_t at;
    std::size_t size;
  };
  auto take = [&texts](const char* value) {
    const Place place{texts.size(), 0};
    if (value != nullptr) texts.append(value);
    return Place{place.at, texts.size() - place.at};
  };
  const Place systemAt = take(entry.systemName());
  const Place locationAt = take(entry.location());
  const Place sysopAt = take(entry.sysopName());
  const uint32_t baud = entry.baudRate();
  const Place flagsAt = take(entry.flags());
  nodelist::DialString dial{};
  const int16_t cost = entry.cost(&dial);
  dial.back() = '\0';
  const Place phoneAt = take(entry.phone());
  auto view = [&texts](Place p) { return std::string_view(texts).substr(p.at, p.size); };
  const std::string_view systemName = view(systemAt);
  const std::string_view flags = view(flagsAt);
  const std::string_view phone = view(phoneAt);

  JsonObject object(out);
  appendAddress(object.member("address"), entry.address());
  // Which network the entry is of, where the database holds several.
  if (database != nullptr && showsNetworks(database->networks())) {
    if (const nodelist::Network* n = database->networks().ofZone(entry.zone)) {
      object.text("domain", n->domain);
    }
  }
  object.number("zone", entry.zone);
  object.number("net", entry.net);
  object.number("node", entry.node);
  object.number("point", entry.point);
  object.plain("status", statusName(entry));
  object.text("system", systemName);
  object.text("location", view(locationAt));
  object.text("sysop", view(sysopAt));
  object.text("phone", phone);
  object.text("dial", dial.data());
  // No cost is -1, as the drop file's 65535 says.
  object.number("cost", cost);
  object.number("baud", baud);
  object.text("flags", flags);
  const bool protocol = memory.appendFlagList(object.member("flag_list"), flags);
  JsonOut& ways = object.member("ways_in");
  ways.put('[');
  // Only a protocol flag gives a way in.
  if (protocol) {
    bool first = true;
    for (const InternetWay& way : internetWays(flags, systemName, phone)) {
      if (!first) ways.put(',');
      first = false;
      JsonObject wayObject(ways);
      wayObject.text("protocol", way.protocol);
      wayObject.text("host", way.host);
      wayObject.number("port", way.port);
    }
  }
  ways.put(']');
  if (entry.kind != FDNFind::kKindUser && (entry.hubNet != 0 || entry.hubNode != 0)) {
    JsonOut& hub = object.member("hub");
    hub.put('"');
    hub.number(entry.hubNet);
    hub.put('/');
    hub.number(entry.hubNode);
    hub.put('"');
  }
  if (database != nullptr) appendStorage(object.member("storage"), *database, entry.recordRef);
  if (!user.empty()) object.text("user", user);
}

}  // namespace

void appendJsonTestRow(std::string& out, const TestRow& row, const AKA& listed,
                       const std::string& note) {
  const binkp::Result& result = row.result;
  const bool answered = result.outcome == binkp::Outcome::kAnswers;
  JsonOut writer(out);
  JsonObject object(writer);
  object.plain("address", addressText(listed));
  object.text("protocol", row.protocol);
  object.text("host", row.host);
  object.number("port", row.port);
  object.text("connected_to", row.connectedTo);
  object.boolean("tried", row.tried);
  object.number("ms", result.ms);
  object.boolean("answered", answered);
  object.text("outcome", row.outcome);
  if (row.binkp && answered) {
    object.boolean("presents_listed", row.presentsListed);
    JsonOut& remote = object.member("remote");
    remote.put('{');
    bool first = true;
    std::vector<std::string_view> keys;
    for (const auto& [key, value] : result.remote.info) {
      // The first of a key, as the window shows it: a JSON object names each key once.
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      keys.push_back(key);
      if (!first) remote.put(',');
      first = false;
      remote.text(key);
      remote.put(':');
      remote.text(value);
    }
    remote.put('}');
    JsonOut& addresses = object.member("addresses");
    addresses.put('[');
    first = true;
    for (const std::string& a : result.remote.addresses) {
      if (!first) addresses.put(',');
      first = false;
      addresses.text(a);
    }
    addresses.put(']');
    object.number("address_count", static_cast<int64_t>(result.remote.addressCount));
  }
  if (!note.empty()) object.text("note", note);
}

std::size_t writeJsonLines(FrontDoorNode& database, std::string_view text, AKA home,
                           const JsonSink& sink, std::string* problem) {
  SearchRequest request = classifySearchText(text, home);
  if (request.outOfRange) return 0;
  if (request.level == kLevelChanges) {
    std::string why;
    const std::size_t count =
        writeChangeLines(database, nodelist::readHistory(database.openDatabaseFile("HISTORY")),
                         request.name, home, sink, why);
    if (problem != nullptr) *problem = why;
    return count;
  }
  // "@domain": an address the network does not hold finds nothing, the domain alone its zones.
  std::vector<uint16_t> zones;
  if (!fitDomain(database.networks(), request, home.zone, zones).empty()) return 0;
  Writer out(sink);
  FDNFind cursor;
  const AKA& a = request.address;
  switch (request.level) {
    case kLevelHomeNet:
      database.findNodes(cursor, home.zone, home.net);
      writeListing(database, cursor, out);
      break;
    case kLevelUsers: {
      const std::string pattern = request.name + "_";
      database.findUser(cursor, pattern.c_str());
      while (cursor.done == 0) {
        // The user index has no hub: the address entry has, and the status as listed.
        FDNFind entry;
        const std::string user = indexedName(cursor.entryKey);
        const bool more = database.findAddress(entry, cursor.address()) == 0
                              ? out.entry(entry, user)
                              : out.entry(cursor, user);
        if (!more || database.findNext(cursor) != 0) break;
      }
      break;
    }
    case kLevelZones:
      database.findZones(cursor);
      while (cursor.done == 0) {
        const bool wanted =
            zones.empty() || std::find(zones.begin(), zones.end(), cursor.zone) != zones.end();
        if ((wanted && !out.entry(cursor)) || database.findNext(cursor) != 0) break;
      }
      break;
    case kLevelNets:
      database.findNets(cursor, a.zone);
      writeListing(database, cursor, out);
      break;
    case kLevelNodes:
      database.findNodes(cursor, a.zone, a.net);
      writeListing(database, cursor, out);
      break;
    case kLevelPoints: {
      // A node's own entry alone is no point list, as on the screen.
      std::vector<FDNFind> entries;
      bool anyPoint = false;
      database.findPoints(cursor, a.zone, a.net, a.node);
      while (cursor.done == 0) {
        entries.push_back(cursor);
        anyPoint = anyPoint || cursor.point != 0;
        if (database.findNext(cursor) != 0) break;
      }
      if (anyPoint) {
        for (FDNFind& entry : entries) {
          if (!out.entry(entry)) break;
        }
      }
      break;
    }
    case kLevelExact:
      if (database.findAddress(cursor, a) == 0) out.entry(cursor);
      break;
    case kLevelText: {
      std::vector<FrontDoorNode::TextMatch> matches;
      database.findText(request.name, matches);
      // The matches carry what the index lists: no second descent for each.
      FDNFind entry;
      for (const FrontDoorNode::TextMatch& match : matches) {
        database.placeOnMatch(entry, match);
        if (!out.entry(entry)) break;
      }
      break;
    }
    default:
      break;
  }
  return out.count();
}

}  // namespace browser
