#include "nodelist/networks.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "nodelist/format/networks_file.h"
#include "platform/ascii_case.h"

namespace nodelist {
namespace {

namespace file = format::networks_file;

// The line's fields when it has exactly kFields of them: a network line is short, and a
// vector of parts for each would cost more allocations than the rest of the parse.
bool networkFields(std::string_view line, std::array<std::string_view, file::kFields>& fields) {
  std::size_t count = 0;
  std::size_t at = 0;
  for (;;) {
    const auto end = line.find(file::kSeparator, at);
    if (count == fields.size()) return false;
    fields[count++] = line.substr(at, end == std::string_view::npos ? end : end - at);
    if (end == std::string_view::npos) return count == fields.size();
    at = end + 1;
  }
}

bool numberOf(std::string_view text, uint16_t& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// What the screens may show of a field: no control bytes.
std::string shown(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

bool domainWord(std::string_view domain) {
  if (domain.empty() || domain.size() > file::kDomainChars) return false;
  return std::all_of(domain.begin(), domain.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace

NetworkTable NetworkTable::parse(std::string_view text) {
  NetworkTable table;
  if (text.size() > file::kMaxBytes) text = text.substr(0, file::kMaxBytes);
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? lf : lf - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    std::array<std::string_view, file::kFields> fields;
    if (!networkFields(line, fields) || !domainWord(fields[file::kDomain])) continue;
    Network n;
    n.domain = std::string(fields[file::kDomain]);
    n.name = shown(fields[file::kNetworkName]);
    if (n.name.empty()) n.name = n.domain;
    bool zonesRead = true;
    if (const std::string_view zones = fields[file::kZones]; !zones.empty()) {
      n.zones.reserve(1 + static_cast<std::size_t>(
                              std::count(zones.begin(), zones.end(), file::kZoneSeparator)));
      for (std::size_t from = 0;;) {
        const auto end = zones.find(file::kZoneSeparator, from);
        uint16_t zone = 0;
        if (!numberOf(zones.substr(from, end == std::string_view::npos ? end : end - from), zone))
          zonesRead = false;
        n.zones.push_back(zone);
        if (end == std::string_view::npos) break;
        from = end + 1;
      }
    }
    if (!zonesRead) continue;
    n.listFile = shown(fields[file::kListFile]);
    n.day = shown(fields[file::kDay]);
    n.dnsRoot = shown(fields[file::kDnsRoot]);
    table.networks_.push_back(std::move(n));
  }
  std::size_t owners = 0;
  for (const Network& n : table.networks_) owners += n.zones.size();
  table.zoneOwners_.reserve(owners);
  for (std::size_t i = 0; i < table.networks_.size(); ++i) {
    for (uint16_t zone : table.networks_[i].zones) table.zoneOwners_.emplace_back(zone, i);
  }
  // The first network to name a zone keeps it: by zone, then by network, which is the order
  // they were listed in (no stable sort's buffer needed).
  std::sort(table.zoneOwners_.begin(), table.zoneOwners_.end());
  table.zoneOwners_.erase(
      std::unique(table.zoneOwners_.begin(), table.zoneOwners_.end(),
                  [](const auto& a, const auto& b) { return a.first == b.first; }),
      table.zoneOwners_.end());
  return table;
}

const Network* NetworkTable::ofZone(uint16_t zone) const {
  auto it = std::lower_bound(zoneOwners_.begin(), zoneOwners_.end(), zone,
                             [](const auto& owner, uint16_t z) { return owner.first < z; });
  if (it == zoneOwners_.end() || it->first != zone) return nullptr;
  return &networks_[it->second];
}

const Network* NetworkTable::ofDomain(std::string_view domain) const {
  for (const Network& n : networks_) {
    if (platform::equalNoCase(n.domain, domain)) return &n;
  }
  return nullptr;
}

std::vector<uint16_t> NetworkTable::zonesOf(std::string_view domain) const {
  std::vector<uint16_t> zones;
  for (const auto& [zone, index] : zoneOwners_) {
    if (platform::equalNoCase(networks_[index].domain, domain)) zones.push_back(zone);
  }
  return zones;
}

}  // namespace nodelist
