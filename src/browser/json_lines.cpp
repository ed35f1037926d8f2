#include "browser/json_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_map>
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

// Output goes out in pieces of about this size.
constexpr std::size_t kFlushSize = std::size_t{64} * 1024;

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// Bytes that go into a JSON string as they are.
constexpr std::array<bool, 256> kStandsForItself = [] {
  std::array<bool, 256> table{};
  for (int b = kFirstPrintable; b < kDelete; ++b) table[b] = b != '"' && b != '\\';
  return table;
}();

void appendSignedNumber(std::string& out, int64_t value) {
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

// Names need no escaping: they are ours; their size is known when compiling.
template <std::size_t N>
void appendKey(std::string& out, const char (&name)[N]) {
  out.push_back('"');
  out.append(name, N - 1);
  out.append("\":", 2);
}

// Texts that are already UTF-8 or ASCII of our own (meanings, protocol names, hosts made
// from stored texts go through appendJsonText instead).
void appendPlainChars(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < kFirstPrintable || byte == kDelete) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
}

void appendPlainJson(std::string& out, std::string_view text) {
  out.push_back('"');
  appendPlainChars(out, text);
  out.push_back('"');
}

// Writes one JSON object: each member's name, and the commas between the members.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_.push_back('{'); }
  ~JsonObject() { out_.push_back('}'); }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // A stored text, in code page 437.
  template <std::size_t N>
  void text(const char (&name)[N], std::string_view value) {
    key(name);
    appendJsonText(out_, value);
  }
  // A text of our own, plain ASCII.
  template <std::size_t N>
  void plain(const char (&name)[N], std::string_view value) {
    key(name);
    appendPlainJson(out_, value);
  }
  template <std::size_t N>
  void number(const char (&name)[N], int64_t value) {
    key(name);
    appendSignedNumber(out_, value);
  }
  template <std::size_t N>
  void boolean(const char (&name)[N], bool value) {
    key(name);
    out_.append(value ? "true" : "false");
  }
  // A member whose value the caller writes into the string returned.
  template <std::size_t N>
  std::string& member(const char (&name)[N]) {
    key(name);
    return out_;
  }

 private:
  template <std::size_t N>
  void key(const char (&name)[N]) {
    if (!first_) out_.push_back(',');
    first_ = false;
    appendKey(out_, name);
  }
  std::string& out_;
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
void appendStorage(std::string& out, const FrontDoorNode& database, uint32_t recordRef) {
  switch (static_cast<uint8_t>(recordRef >> 24)) {
    case FrontDoorNode::kStorageNodelist: {
      out.append("\"NODELIST.", 10);
      appendPlainChars(out, database.nodelistExtension.data());
      out.push_back('"');
      return;
    }
    case FrontDoorNode::kStorageNodeData:
      out.append("\"FDNODE.FDA\"", 12);
      return;
    case FrontDoorNode::kStorageNetList:
      out.append("\"FDNET.PVT\"", 11);
      return;
    case FrontDoorNode::kStoragePointList:
      out.append("\"FDPOINT.PVT\"", 13);
      return;
    default:
      out.append("\"\"", 2);
      return;
  }
}

// "zone:net/node", ".point" after it when not 0.
void appendAddress(std::string& out, const AKA& a) {
  out.push_back('"');
  appendSignedNumber(out, a.zone);
  out.push_back(':');
  appendSignedNumber(out, a.net);
  out.push_back('/');
  appendSignedNumber(out, a.node);
  if (a.point != 0) {
    out.push_back('.');
    appendSignedNumber(out, a.point);
  }
  out.push_back('"');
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
    JsonObject object(made.json);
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
  // Most systems of a list share a few dozen flags, each met again and again.
  bool appendFlagList(std::string& out, std::string_view flags) {
    out.push_back('[');
    FlagWalk walk(flags);
    std::string_view flag;
    FlagPlace place;
    bool protocol = false;
    bool first = true;
    while (walk.next(flag, place)) {
      if (!first) out.push_back(',');
      first = false;
      // The key: where the flag stands, then the flag.
      key_.clear();
      key_.push_back(place.userFlags ? 'u' : '-');
      if (place.inaPort) {
        key_.push_back(static_cast<char>(*place.inaPort >> 8));
        key_.push_back(static_cast<char>(*place.inaPort & 0xFF));
      }
      key_.push_back(':');
      key_.append(flag);
      auto [at, added] = flags_.try_emplace(key_);
      if (added) at->second = makeFlagJson(flag, place);
      out.append(at->second.json);
      protocol = protocol || at->second.protocol;
    }
    out.push_back(']');
    return protocol;
  }

  std::string texts;  // the texts of the entry being written, one after the other

 private:
  std::unordered_map<std::string, FlagJson> flags_;
  std::string key_;
};

namespace {

// Collects lines and hands them on in large pieces.
class Writer {
 public:
  explicit Writer(const JsonSink& sink) : sink_(sink) { buffer_.reserve(kFlushSize + 4096); }
  ~Writer() { flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // False once the sink wants no more: the listing ends there.
  bool entry(FDNFind& cursor, std::string_view user = {}) {
    if (stopped_) return false;
    appendJsonEntry(buffer_, cursor, user, &memory_);
    buffer_.push_back('\n');
    ++count_;
    if (buffer_.size() >= kFlushSize) flush();
    return !stopped_;
  }
  std::size_t count() const { return count_; }

 private:
  void flush() {
    if (!buffer_.empty() && !stopped_ && !sink_(buffer_)) stopped_ = true;
    buffer_.clear();
  }
  const JsonSink& sink_;
  std::string buffer_;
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
  out.push_back('"');
  // Runs of bytes that stand for themselves go in whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp437[i]);
    if (kStandsForItself[byte]) continue;
    out.append(cp437.data() + run, i - run);
    run = i + 1;
    if (byte < kFirstPrintable || byte == kDelete) {
      out.push_back(' ');
    } else if (byte < 0x80) {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else {
      platform::appendUtf8(out, platform::cp437ToUnicode(byte));
    }
  }
  out.append(cp437.data() + run, cp437.size() - run);
  out.push_back('"');
}

void appendJsonEntry(std::string& out, FDNFind& entry, std::string_view user,
                     JsonEntryMemory* memory) {
  std::optional<JsonEntryMemory> once;
  if (memory == nullptr) memory = &once.emplace();
  FrontDoorNode* database = entry.database;
  // The accessors share one record buffer: each text is taken before the next is read.
  std::string& texts = memory->texts;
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
  const bool protocol = memory->appendFlagList(object.member("flag_list"), flags);
  std::string& ways = object.member("ways_in");
  ways.push_back('[');
  // Only a protocol flag gives a way in.
  if (protocol) {
    bool first = true;
    for (const InternetWay& way : internetWays(flags, systemName, phone)) {
      if (!first) ways.push_back(',');
      first = false;
      JsonObject wayObject(ways);
      wayObject.text("protocol", way.protocol);
      wayObject.text("host", way.host);
      wayObject.number("port", way.port);
    }
  }
  ways.push_back(']');
  if (entry.kind != FDNFind::kKindUser && (entry.hubNet != 0 || entry.hubNode != 0)) {
    std::string& hub = object.member("hub");
    hub.push_back('"');
    appendSignedNumber(hub, entry.hubNet);
    hub.push_back('/');
    appendSignedNumber(hub, entry.hubNode);
    hub.push_back('"');
  }
  if (database != nullptr) appendStorage(object.member("storage"), *database, entry.recordRef);
  if (!user.empty()) object.text("user", user);
}

void appendJsonTestRow(std::string& out, const TestRow& row, const AKA& listed,
                       const std::string& note) {
  const binkp::Result& result = row.result;
  const bool answered = result.outcome == binkp::Outcome::kAnswers;
  JsonObject object(out);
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
    std::string& remote = object.member("remote");
    remote.push_back('{');
    bool first = true;
    std::vector<std::string_view> keys;
    for (const auto& [key, value] : result.remote.info) {
      // The first of a key, as the window shows it: a JSON object names each key once.
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      keys.push_back(key);
      if (!first) remote.push_back(',');
      first = false;
      appendJsonText(remote, key);
      remote.push_back(':');
      appendJsonText(remote, value);
    }
    remote.push_back('}');
    std::string& addresses = object.member("addresses");
    addresses.push_back('[');
    first = true;
    for (const std::string& a : result.remote.addresses) {
      if (!first) addresses.push_back(',');
      first = false;
      appendJsonText(addresses, a);
    }
    addresses.push_back(']');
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
        writeChangeLines(database, nodelist::readHistory(database.nodelistPath.data()),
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
