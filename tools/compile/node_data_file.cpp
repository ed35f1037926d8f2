#include "node_data_file.h"

#include <charconv>

#include "byte_buffer.h"
#include "platform/ascii_case.h"

namespace compile {
namespace {

struct FlagBit {
  std::string_view name;
  int bit;
};

constexpr FlagBit kFlagsOlder[] = {
    {"CM", 1},      {"MO", 2},    {"LO", 23},  {"MNP", 12}, {"V32", 14},    {"V32B", 21},
    {"V42", 17},    {"V42B", 20}, {"V33", 15}, {"V34", 16}, {"ZYX", 24},    {"HST", 3},
    {"H96", 4},     {"H16", 22},  {"FAX", 28}, {"XA", 19},  {"XB", 8},      {"XC", 18},
    {"XP", 10},     {"XR", 9},    {"XW", 11},  {"XX", 7},   {"UISDNA", 25}, {"UISDNB", 26},
    {"UISDNC", 27}, {"PEP", 5},   {"MAX", 6}};

constexpr FlagBit kFlagsNewer[] = {
    {"CM", 0},     {"MO", 1},    {"LO", 2},  {"MN", 3},   {"V32", 4},    {"V32B", 5},
    {"V42", 6},    {"V42B", 7},  {"V34", 8}, {"ZYX", 10}, {"HST", 11},   {"FAX", 12},
    {"X2C", 13},   {"X2S", 14},  {"XA", 17}, {"XB", 18},  {"XC", 19},    {"XP", 20},
    {"XR", 21},    {"XW", 22},   {"XX", 23}, {"X75", 24}, {"V110L", 25}, {"V110H", 26},
    {"V120L", 27}, {"V120H", 28}};

// Baud rate of speed codes 0 to 21 (0 and codes beyond the table have none).
constexpr uint32_t kSpeedOlder[22] = {0,     0,     300,  0,     1200,  2400,  4800,  9600,
                                      0,     0,     7200, 12000, 14400, 16800, 19200, 38400,
                                      57600, 64000, 0,    0,     0,     0};
constexpr uint32_t kSpeedNewer[22] = {0,      300,    1200,  2400,  4800,  9600,  14400, 16800,
                                      19200,  21600,  28800, 33600, 38400, 57600, 64000, 76800,
                                      115200, 128000, 12000, 24000, 31200, 256000};

namespace node_record = nodelist::format::node_record;

std::string upper(std::string_view s) { return platform::asciiUpperCased(s); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<int> flagBit(std::string_view name, int layout) {
  std::string u = upper(name);
  if (layout == 0) {
    for (const auto& f : kFlagsOlder)
      if (f.name == u) return f.bit;
  } else {
    for (const auto& f : kFlagsNewer)
      if (f.name == u) return f.bit;
  }
  return std::nullopt;
}

std::optional<uint8_t> speedCodeOf(uint32_t baud, int layout) {
  const uint32_t* table = layout == 0 ? kSpeedOlder : kSpeedNewer;
  for (uint8_t code = 1; code < 22; ++code) {
    if (table[code] == baud) return code;
  }
  return std::nullopt;
}

void parseNodeDataFile(std::string_view text, const std::string& name, int layout,
                       Diagnostics& diagnostics, std::vector<NodeRecord>& records) {
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    auto lf = text.find('\n', at);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(at, end - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty() || trim(line)[0] == ';') continue;
    auto warn = [&](const std::string& m) { diagnostics.lineWarning(name, number, m); };
    // The browser reads a record's texts up to a NUL, so what follows one would be indexed
    // (a sysop name) but never shown.
    if (line.find('\0') != std::string_view::npos) {
      warn("the line holds a NUL byte; skipped");
      continue;
    }

    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
      auto bar = line.find('|', from);
      fields.push_back(
          line.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    if (fields.size() != 8) {
      warn("expected 8 fields separated by \"|\", found " + std::to_string(fields.size()));
      continue;
    }
    NodeRecord r;
    r.line = number;
    auto address = parseAddress(trim(fields[0]));
    if (!address) {
      warn("bad address " + quoted(trim(fields[0])));
      continue;
    }
    r.address = *address;

    struct Text {
      std::string* to;
      std::string_view from;
      std::size_t width;
      const char* what;
    };
    Text texts[] = {
        {&r.systemName, fields[1], node_record::width(node_record::kSystemName), "system name"},
        {&r.location, fields[2], node_record::width(node_record::kLocation), "location"},
        {&r.sysop, fields[3], node_record::width(node_record::kSysop), "sysop name"},
        {&r.phone, fields[4], node_record::width(node_record::kPhone), "phone"}};
    for (auto& t : texts) {
      std::string_view v = trim(t.from);
      if (v.size() > t.width) {
        warn(std::string(t.what) + " longer than " + std::to_string(t.width) + " characters, cut");
        v = v.substr(0, t.width);
      }
      *t.to = std::string(v);
    }

    std::string_view baud = trim(fields[5]);
    bool ok = true;
    if (!baud.empty() && baud[0] == '#') {
      unsigned code = 0;
      auto res = std::from_chars(baud.data() + 1, baud.data() + baud.size(), code);
      if (res.ec != std::errc() || res.ptr != baud.data() + baud.size() || code > 255) {
        ok = false;
      } else {
        r.speedCode = static_cast<uint8_t>(code);
      }
    } else {
      uint32_t rate = 0;
      auto res = std::from_chars(baud.data(), baud.data() + baud.size(), rate);
      std::optional<uint8_t> code;
      if (res.ec == std::errc() && res.ptr == baud.data() + baud.size())
        code = speedCodeOf(rate, layout);
      if (!code) {
        ok = false;
      } else {
        r.speedCode = *code;
      }
    }
    if (!ok) {
      warn("baud rate " + quoted(baud) + " has no speed code in layout " + std::to_string(layout));
      continue;
    }

    std::string_view flags = trim(fields[6]);
    std::size_t f = 0;
    while (f < flags.size()) {
      auto comma = flags.find(',', f);
      std::string_view flag = trim(
          flags.substr(f, comma == std::string_view::npos ? std::string_view::npos : comma - f));
      f = comma == std::string_view::npos ? flags.size() : comma + 1;
      if (flag.empty()) continue;
      auto bit = flagBit(flag, layout);
      if (!bit) {
        warn("flag " + quoted(flag) + " has no bit in layout " + std::to_string(layout) +
             ", left out");
        continue;
      }
      r.flags |= uint32_t{1} << *bit;
    }

    std::string_view cost = trim(fields[7]);
    if (!cost.empty()) {
      int value = 0;
      auto res = std::from_chars(cost.data(), cost.data() + cost.size(), value);
      if (res.ec != std::errc() || res.ptr != cost.data() + cost.size() || value < -32768 ||
          value > 32767) {
        warn("bad cost " + quoted(cost));
        continue;
      }
      r.cost = static_cast<int16_t>(value);
    }
    records.push_back(std::move(r));
  }
}

std::vector<uint8_t> nodeRecordBytes(const NodeRecord& r) {
  ByteBuffer b(kNodeRecordSize);
  auto text = [&b](const nodelist::format::Field& field, const std::string& value) {
    b.putCounted(field.offset, value, node_record::width(field));
  };
  b.put16le(node_record::kCost.offset, static_cast<uint16_t>(r.cost));
  b.put32le(node_record::kFlags.offset, r.flags);
  b.put8(node_record::kSpeed.offset, r.speedCode);
  text(node_record::kSystemName, r.systemName);
  text(node_record::kPhone, r.phone);
  text(node_record::kLocation, r.location);
  text(node_record::kSysop, r.sysop);
  return b.bytes();
}

}  // namespace compile
