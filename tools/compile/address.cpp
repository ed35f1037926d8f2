#include "address.h"

#include "platform/decimal.h"

namespace compile {

std::optional<uint16_t> parseNumber16(std::string_view text) {
  if (text.size() > 5) return std::nullopt;
  return platform::decimalValue<uint16_t>(text);
}

std::optional<Address> parseAddress(std::string_view text) {
  auto colon = text.find(':');
  auto slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  auto dot = text.find('.', slash);
  std::string_view nodeText = text.substr(
      slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
  auto zone = parseNumber16(text.substr(0, colon));
  auto net = parseNumber16(text.substr(colon + 1, slash - colon - 1));
  auto node = parseNumber16(nodeText);
  std::optional<uint16_t> point = uint16_t{0};
  if (dot != std::string_view::npos) point = parseNumber16(text.substr(dot + 1));
  if (!zone || !net || !node || !point) return std::nullopt;
  return Address{*zone, *net, *node, *point};
}

std::string formatAddress(const Address& a) {
  std::string s =
      std::to_string(a.zone) + ':' + std::to_string(a.net) + '/' + std::to_string(a.node);
  if (a.point != 0) s += '.' + std::to_string(a.point);
  return s;
}

}  // namespace compile
