/*
 * Holds a four-part address with its ordering and packed form, and declares the conversions to and
 * from text.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace compile {

struct Address {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  auto tie() const { return std::tie(zone, net, node, point); }
  bool operator==(const Address& o) const { return tie() == o.tie(); }
  bool operator<(const Address& o) const { return tie() < o.tie(); }
  // Zone takes the top 16 bits, so packed values sort just as operator< does. 1:2/3.4 becomes
  // 0x0001000200030004.
  uint64_t packed() const {
    return (uint64_t{zone} << 48) | (uint64_t{net} << 32) | (uint64_t{node} << 16) | point;
  }
};

// "Z:N/F" with an optional ".P"; every number 0 to 65535.
std::optional<Address> parseAddress(std::string_view text);
std::string formatAddress(const Address& a);

// Decimal digits only, 0 to 65535.
std::optional<uint16_t> parseNumber16(std::string_view text);

}  // namespace compile
