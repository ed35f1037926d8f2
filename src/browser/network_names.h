#pragma once
// What the screens say of the networks a database holds: a zone's network name, the domain
// of an address, and why an address written with a domain names nothing. A database of one
// network (or of none named) shows nothing of them, as before it could hold several.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/aka.h"
#include "nodelist/networks.h"

namespace browser {

// Two or more networks: their names and domains are worth showing.
bool showsNetworks(const nodelist::NetworkTable& networks);

// The zone's network name, or "" when none is shown.
std::string networkNameOf(const nodelist::NetworkTable& networks, uint16_t zone);

// "@fsxnet" for a zone of fsxNet, or "" when none is shown.
std::string domainSuffix(const nodelist::NetworkTable& networks, uint16_t zone);

// The address as the detail and flags windows and the text search show it, with its domain.
std::string fullAddressText(const nodelist::NetworkTable& networks, const AKA& address);

// Why address@domain names nothing ("zone 21 is fsxNet, not FidoNet"); "" when the domain
// holds the zone, or the database names no networks to tell.
std::string domainMismatch(const nodelist::NetworkTable& networks, std::string_view domain,
                           uint16_t zone);

// The zone an address with a domain but no typed zone means: home's when the domain holds
// it, else the domain's first; home's when the domain holds none.
uint16_t zoneForDomain(const nodelist::NetworkTable& networks, std::string_view domain,
                       uint16_t homeZone);

struct SearchRequest;

// Fits the "@domain" of a request to the networks: an address without a typed zone gets the
// domain's, a listing of zones (the domain alone) gets the domain's zones in zones. Gives
// why the request names nothing ("zone 21 is fsxNet, not FidoNet"), or "" when it may go on;
// a database that names no networks has nothing to tell them apart by and lets it go on.
std::string fitDomain(const nodelist::NetworkTable& networks, SearchRequest& request,
                      uint16_t homeZone, std::vector<uint16_t>& zones);

}  // namespace browser
