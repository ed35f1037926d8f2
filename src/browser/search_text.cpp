#include "browser/search_text.h"

#include "platform/ascii_case.h"
#include "platform/decimal.h"

namespace browser {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Part {
  uint16_t value = 0;
  bool given = false;  // written as digits
};

// Decimal digits at pos; none gives 0. Reads no further than the digits.
Part readNumber(std::string_view text, size_t pos, bool& outOfRange) {
  Part part;
  if (pos >= text.size()) return part;
  part.given = isDigit(text[pos]);
  part.value = platform::leadingDecimal<uint16_t>(text.substr(pos), &outOfRange);
  return part;
}

// The character right after the first `mark`, or 0 when there is none (or it ends the text).
char after(std::string_view text, char mark) {
  size_t at = text.find(mark);
  if (at == std::string_view::npos || at + 1 >= text.size()) return '\0';
  return text[at + 1];
}

bool isAddressStart(char c) { return c == '.' || c == '/' || c == ':' || c == '@' || isDigit(c); }

std::string nameKey(std::string_view text) {
  std::string name;
  size_t blank = text.rfind(' ');
  if (blank != std::string_view::npos && blank != 0) {
    // The surname leads in the user index.
    name.append(text.substr(blank + 1));
    name.push_back(' ');
    name.append(text.substr(0, blank));
  } else {
    name.assign(text);
  }
  for (char& c : name) c = platform::asciiLower(c);
  return name;
}

}  // namespace

SearchRequest classifySearchText(std::string_view text, AKA home) {
  SearchRequest request;
  if (text == "?") text = {};

  size_t first = text.find_first_not_of(' ');
  if (first != std::string_view::npos && text[first] == '!') {
    request.level = kLevelChanges;
    std::string_view rest = text.substr(first + 1);
    const size_t start = rest.find_first_not_of(' ');
    rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    request.name.assign(rest);
    return request;
  }
  if (first != std::string_view::npos && text[first] == '=') {
    request.level = kLevelText;
    request.name.assign(text.substr(first + 1));
    return request;
  }
  bool isAddress =
      first == std::string_view::npos || isAddressStart(text[first]) || text.front() == '?';
  if (!isAddress) {
    request.level = kLevelUsers;
    request.name = nameKey(text);
    return request;
  }

  // "21:1/101@fsxnet": the domain names the network, the rest is the address.
  if (const size_t at = text.find('@'); at != std::string_view::npos) {
    std::string_view domain = text.substr(at + 1);
    while (!domain.empty() && domain.back() == ' ') domain.remove_suffix(1);
    for (char c : domain) {
      request.domain.push_back(platform::asciiLower(c));
    }
    text = text.substr(0, at);
    if (text.find_first_not_of(' ') == std::string_view::npos) {
      request.level = kLevelZones;
      return request;
    }
  }

  Part zone, net, node, point;
  bool& outOfRange = request.outOfRange;
  if (!text.empty()) {
    size_t colon = text.find(':');
    size_t slash = text.find('/');
    size_t dot = text.find('.');
    if (colon != std::string_view::npos) zone = readNumber(text, 0, outOfRange);
    net = readNumber(text, colon == std::string_view::npos ? 0 : colon + 1, outOfRange);
    if (slash != std::string_view::npos) {
      node = readNumber(text, slash + 1, outOfRange);
    } else if (colon != std::string_view::npos) {
      // Zone and net without a node name the net's own entry: reading the zone again as a
      // node would look up a node nobody typed.
      node = Part{0, true};
    } else {
      // A lone number is a node of the home net.
      node = readNumber(text, 0, outOfRange);
      net = Part{};
    }
    if (dot != std::string_view::npos) {
      point = readNumber(text, dot + 1, outOfRange);
    } else {
      point.given = true;
    }
  }

  uint16_t level = kLevelHomeNet;
  request.zoneGiven = zone.value != 0;
  if (zone.value == 0) {
    if (text.size() >= 2 && text[0] == '?' && text[1] == ':') {
      level = kLevelZones;
    } else {
      zone = {home.zone, true};
    }
  }
  if (net.value == 0) {
    if (after(text, ':') == '?') {
      level = kLevelNets;
    } else {
      net = {home.net, true};
    }
  }
  if (node.value == 0) {
    if (after(text, '/') == '?') {
      level = kLevelNodes;
    } else if (!node.given) {
      // A node written as 0 stays 0: the net's own entry.
      node = {home.node, true};
    }
  }
  if (point.value == 0 && after(text, '.') == '?') level = kLevelPoints;
  if (zone.given && net.given && node.given && point.given) level = kLevelExact;

  request.level = level;
  request.address = AKA{zone.value, net.value, node.value, point.value};
  return request;
}

std::string addressText(const AKA& a) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

}  // namespace browser
