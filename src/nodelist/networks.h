#pragma once
// Which network each zone of the database belongs to, from the NETWORKS file the compiler
// writes beside it (nodelist/format/networks_file.h). A database without one names no
// networks: every answer is then "none", and addresses show no domain.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodelist {

struct Network {
  std::string domain, name;
  std::vector<uint16_t> zones;
  std::string listFile, day, dnsRoot;
};

class NetworkTable {
 public:
  // Lines that do not read as a network are passed over; a zone named twice stays with the
  // first network that names it.
  static NetworkTable parse(std::string_view text);

  bool empty() const { return networks_.empty(); }
  const std::vector<Network>& all() const { return networks_; }
  // nullptr when no network holds the zone.
  const Network* ofZone(uint16_t zone) const;
  // Any case; nullptr when no network has that domain.
  const Network* ofDomain(std::string_view domain) const;
  // The zones of every network with that domain, ascending.
  std::vector<uint16_t> zonesOf(std::string_view domain) const;

 private:
  std::vector<Network> networks_;
  std::vector<std::pair<uint16_t, std::size_t>> zoneOwners_;  // sorted by zone
};

}  // namespace nodelist
