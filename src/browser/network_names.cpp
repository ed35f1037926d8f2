#include "browser/network_names.h"

#include <algorithm>

#include "browser/search_text.h"

namespace browser {

bool showsNetworks(const nodelist::NetworkTable& networks) { return networks.all().size() >= 2; }

std::string networkNameOf(const nodelist::NetworkTable& networks, uint16_t zone) {
  if (!showsNetworks(networks)) return {};
  const nodelist::Network* n = networks.ofZone(zone);
  return n != nullptr ? n->name : std::string();
}

std::string domainSuffix(const nodelist::NetworkTable& networks, uint16_t zone) {
  if (!showsNetworks(networks)) return {};
  const nodelist::Network* n = networks.ofZone(zone);
  return n != nullptr ? "@" + n->domain : std::string();
}

std::string fullAddressText(const nodelist::NetworkTable& networks, const AKA& address) {
  return addressText(address) + domainSuffix(networks, address.zone);
}

std::string domainMismatch(const nodelist::NetworkTable& networks, std::string_view domain,
                           uint16_t zone) {
  if (networks.empty()) return {};
  const nodelist::Network* named = networks.ofDomain(domain);
  const nodelist::Network* owner = networks.ofZone(zone);
  const std::string z = "zone " + std::to_string(zone);
  if (named == nullptr) {
    return "no network here is @" + std::string(domain) +
           (owner != nullptr ? "; " + z + " is " + owner->name : std::string());
  }
  if (owner == nullptr) return z + " is not " + named->name + "'s";
  if (owner->domain == named->domain) return {};
  return z + " is " + owner->name + ", not " + named->name;
}

uint16_t zoneForDomain(const nodelist::NetworkTable& networks, std::string_view domain,
                       uint16_t homeZone) {
  const std::vector<uint16_t> zones = networks.zonesOf(domain);
  if (zones.empty() || std::find(zones.begin(), zones.end(), homeZone) != zones.end()) {
    return homeZone;
  }
  return zones.front();
}

std::string fitDomain(const nodelist::NetworkTable& networks, SearchRequest& request,
                      uint16_t homeZone, std::vector<uint16_t>& zones) {
  zones.clear();
  if (request.domain.empty() || networks.empty()) return {};
  if (request.level == kLevelZones) {
    zones = networks.zonesOf(request.domain);
    return zones.empty() ? domainMismatch(networks, request.domain, 0) : std::string();
  }
  if (!request.zoneGiven) request.address.zone = zoneForDomain(networks, request.domain, homeZone);
  return domainMismatch(networks, request.domain, request.address.zone);
}

}  // namespace browser
