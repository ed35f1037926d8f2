// NETWORKS, the compiler's file of the networks a database holds: whatever its bytes, every
// network read has a domain fit for "@domain" and fields without control bytes, each zone
// has one network, and what is read writes back as the same networks.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "networks.h"
#include "nodelist/networks.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

bool printable(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '|';
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nodelist::NetworkTable table = nodelist::NetworkTable::parse(text);
  std::vector<compile::NetworkLine> lines;
  for (const nodelist::Network& n : table.all()) {
    FUZZ_CHECK(!n.domain.empty() && n.domain.size() <= 8, "domain of %zu characters",
               n.domain.size());
    FUZZ_CHECK(std::all_of(n.domain.begin(), n.domain.end(),
                           [](char c) {
                             return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                    c == '_';
                           }),
               "domain \"%s\" is no word of an address", n.domain.c_str());
    for (const std::string* field : {&n.name, &n.listFile, &n.day, &n.dnsRoot}) {
      FUZZ_CHECK(printable(*field), "a field holds a control byte or separator");
    }
    FUZZ_CHECK(table.ofDomain(n.domain) != nullptr, "domain %s not found", n.domain.c_str());
    for (uint16_t zone : n.zones) {
      const nodelist::Network* owner = table.ofZone(zone);
      FUZZ_CHECK(owner != nullptr, "zone %u of %s has no network", zone, n.domain.c_str());
      FUZZ_CHECK(std::find(owner->zones.begin(), owner->zones.end(), zone) != owner->zones.end(),
                 "zone %u given to %s, which does not list it", zone, owner->domain.c_str());
    }
    const std::vector<uint16_t> zones = table.zonesOf(n.domain);
    FUZZ_CHECK(std::is_sorted(zones.begin(), zones.end()) &&
                   std::adjacent_find(zones.begin(), zones.end()) == zones.end(),
               "zones of %s not ascending", n.domain.c_str());
    lines.push_back({n.domain, n.name, n.zones, n.listFile, n.day, n.dnsRoot});
  }
  // Written as the compiler writes it, read again: the same networks.
  const nodelist::NetworkTable again =
      nodelist::NetworkTable::parse(compile::networksFileText(lines));
  FUZZ_CHECK(again.all().size() == table.all().size(), "%zu networks written, %zu read back",
             table.all().size(), again.all().size());
  for (std::size_t i = 0; i < again.all().size(); ++i) {
    const nodelist::Network& a = table.all()[i];
    const nodelist::Network& b = again.all()[i];
    FUZZ_CHECK(a.domain == b.domain && a.name == b.name && a.zones == b.zones &&
                   a.listFile == b.listFile && a.day == b.day && a.dnsRoot == b.dnsRoot,
               "network %zu reads back otherwise", i);
  }
  return 0;
}
