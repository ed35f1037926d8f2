#include "browser/flag_reading.h"

#include <optional>

#include "browser/flag_meanings.h"
#include "platform/ascii_case.h"
#include "platform/decimal.h"

namespace browser {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool sameFlag(std::string_view a, std::string_view b) { return platform::equalNoCase(a, b); }

// Takes the next flag off rest: blanks around it and empty flags are dropped.
bool nextFlag(std::string_view& rest, std::string_view& flag) {
  while (!rest.empty()) {
    // Flags are short: a loop finds the comma sooner than a call would.
    size_t comma = 0;
    while (comma < rest.size() && rest[comma] != ',') ++comma;
    flag = rest.substr(0, comma);
    rest.remove_prefix(comma == rest.size() ? comma : comma + 1);
    while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
    while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
    if (!flag.empty()) return true;
  }
  return false;
}

std::vector<std::string_view> splitFlags(std::string_view flags) {
  std::vector<std::string_view> list;
  std::string_view flag;
  while (nextFlag(flags, flag)) list.push_back(flag);
  return list;
}

struct Split {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};

// The value follows the first ":".
Split splitValue(std::string_view flag) {
  const size_t colon = flag.find(':');
  if (colon == std::string_view::npos) return {flag, {}, false};
  return {flag.substr(0, colon), flag.substr(colon + 1), true};
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

std::optional<uint16_t> portNumber(std::string_view text) {
  if (text.size() > 5) return std::nullopt;
  const std::optional<uint16_t> value = platform::decimalValue<uint16_t>(text);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

struct HostPort {
  std::string_view host;
  std::optional<uint16_t> port;
  bool portGiven = false;  // written, even when it is no usable number
};

// "host", "port", "host:port", "[v6]" or "[v6]:port"; a bare v6 address keeps its colons.
HostPort readHostPort(std::string_view value) {
  HostPort hp;
  if (value.empty()) return hp;
  if (allDigits(value)) {
    hp.port = portNumber(value);
    hp.portGiven = true;
    return hp;
  }
  if (value.front() == '[') {
    const size_t close = value.find(']');
    if (close != std::string_view::npos) {
      // The brackets only set the address apart from its port.
      hp.host = value.substr(1, close - 1);
      if (close + 1 < value.size() && value[close + 1] == ':') {
        hp.port = portNumber(value.substr(close + 2));
        hp.portGiven = true;
      }
      return hp;
    }
  }
  const size_t colon = value.find(':');
  if (colon != std::string_view::npos && value.find(':', colon + 1) == std::string_view::npos) {
    hp.host = value.substr(0, colon);
    hp.port = portNumber(value.substr(colon + 1));
    hp.portGiven = true;
    return hp;
  }
  hp.host = value;
  return hp;
}

const InternetProtocol* protocolOf(std::string_view name) {
  for (const InternetProtocol& p : internetProtocols()) {
    if (sameFlag(name, p.flag)) return &p;
  }
  return nullptr;
}

const char* meaningOf(std::string_view name) {
  for (const FlagMeaning& m : flagMeanings()) {
    if (sameFlag(name, m.flag)) return m.meaning;
  }
  return nullptr;
}

// Txy: x and y a letter for the UTC hour, lower case half past.
std::optional<std::string> onlineTimes(std::string_view flag) {
  if (flag.size() != 3 || platform::asciiUpper(flag[0]) != 'T') return std::nullopt;
  auto hour = [](char c) -> std::optional<std::string> {
    if (c >= 'A' && c <= 'X') return std::to_string(c - 'A') + ":00";
    if (c >= 'a' && c <= 'x') return std::to_string(c - 'a') + ":30";
    return std::nullopt;
  };
  const auto from = hour(flag[1]);
  const auto to = hour(flag[2]);
  if (!from || !to) return std::nullopt;
  return "online " + *from + " to " + *to + " UTC";
}

// #nn and !nn: zone mail hour nn (UTC).
std::optional<std::string> mailHour(std::string_view flag) {
  if (flag.size() != 3 || (flag[0] != '#' && flag[0] != '!') || !allDigits(flag.substr(1))) {
    return std::nullopt;
  }
  std::string text = "takes part in zone mail hour " + std::string(flag.substr(1)) + ":00 UTC";
  if (flag[0] == '!') text += ", no modem bell";
  return text;
}

// inaPort: the port an INA:host:port gives the flags that take its host.
std::string protocolMeaning(const InternetProtocol& p, std::string_view value, bool hasValue,
                            std::optional<uint16_t> inaPort) {
  std::string text = p.words;
  const HostPort hp = hasValue ? readHostPort(value) : HostPort{};
  if (!hp.host.empty()) text += " at the host given";
  if (hp.portGiven && !hp.port) return text + ", port not readable";
  if (!hp.port && hp.host.empty() && inaPort) {
    return text + ", port " + std::to_string(*inaPort) + " (from INA)";
  }
  text += ", port " + std::to_string(hp.port.value_or(p.defaultPort));
  if (!hp.port) text += " (default)";
  return text;
}

std::string meaningFor(std::string_view flag, std::optional<uint16_t> inaPort = std::nullopt) {
  if (auto times = onlineTimes(flag)) return *times;
  if (auto hour = mailHour(flag)) return *hour;
  const Split s = splitValue(flag);
  if (const InternetProtocol* p = protocolOf(s.name)) {
    return protocolMeaning(*p, s.value, s.hasValue, inaPort);
  }
  if (const char* m = meaningOf(s.name)) {
    if (sameFlag(s.name, "INA")) {
      if (!s.hasValue || s.value.empty()) return std::string(m) + " (none given)";
      if (const HostPort hp = readHostPort(s.value); hp.port && !hp.host.empty()) {
        return std::string(m) + ", and port " + std::to_string(*hp.port) +
               " of those without a port";
      }
    }
    return m;
  }
  if (s.name.size() > 1 && platform::asciiUpper(s.name[0]) == 'G' && !s.hasValue) {
    return "gateway to another network";
  }
  return {};
}

// "hostname.like-this": letters, digits, dots and hyphens with at least one dot.
bool looksLikeHost(std::string_view text) {
  if (text.empty() || text.find('.') == std::string_view::npos) return false;
  if (text.front() == '.' || text.back() == '.') return false;
  for (char c : text) {
    const bool ok = isDigit(c) ||
                    (platform::asciiUpper(c) >= 'A' && platform::asciiUpper(c) <= 'Z') ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// 000-192-168-1-1 is 192.168.1.1.
std::string hostFromPhone(std::string_view phone) {
  if (phone.substr(0, 4) != "000-") return {};
  std::string host;
  std::string_view rest = phone.substr(4);
  int parts = 0;
  while (!rest.empty()) {
    const size_t dash = rest.find('-');
    const std::string_view part = rest.substr(0, dash);
    const auto value = allDigits(part) && part.size() <= 3 ? std::stoi(std::string(part)) : 256;
    if (value > 255) return {};
    if (!host.empty()) host += '.';
    host += std::to_string(value);
    ++parts;
    if (dash == std::string_view::npos) break;
    rest = rest.substr(dash + 1);
  }
  return parts == 4 ? host : std::string();
}

}  // namespace

FlagWalk::FlagWalk(std::string_view flags) : rest_(flags) {
  std::string_view rest = flags;
  std::string_view flag;
  while (nextFlag(rest, flag)) {
    if (platform::asciiUpper(flag.front()) != 'I') continue;  // most flags are no INA
    const Split s = splitValue(flag);
    if (!sameFlag(s.name, "INA") || s.value.empty()) continue;
    const HostPort hp = readHostPort(s.value);
    if (hp.host.empty()) continue;
    place_.inaPort = hp.port;  // the first INA host is the one the ways in list first
    break;
  }
}

bool FlagWalk::next(std::string_view& flag, FlagPlace& place) {
  if (!nextFlag(rest_, flag)) return false;
  place = place_;
  if (sameFlag(flag, "U")) place_.userFlags = true;
  return true;
}

std::string flagMeaning(std::string_view flag, const FlagPlace& place) {
  std::string meaning;
  if (sameFlag(flag, "U")) {
    meaning = meaningFor(flag);
  } else if (place.userFlags) {
    const std::string known = meaningFor(flag, place.inaPort);
    meaning = known.empty() ? "user flag" : "user flag: " + known;
  } else {
    meaning = meaningFor(flag, place.inaPort);
    // Older lists join the user flags to the U: UNEC, UFAX.
    if (meaning.empty() && flag.size() > 1 && platform::asciiUpper(flag[0]) == 'U') {
      const std::string name(flag.substr(1));
      const std::string known = meaningFor(name, place.inaPort);
      meaning = known.empty() ? "user flag " + name : "user flag " + name + ": " + known;
    }
  }
  if (meaning.empty()) meaning = "not a standard flag";
  return meaning;
}

bool namesProtocol(std::string_view flag) { return protocolOf(splitValue(flag).name) != nullptr; }

std::vector<FlagRow> explainFlags(std::string_view flags) {
  std::vector<FlagRow> rows;
  FlagWalk walk(flags);
  std::string_view flag;
  FlagPlace place;
  while (walk.next(flag, place)) rows.push_back({std::string(flag), flagMeaning(flag, place)});
  return rows;
}

std::string hostPortText(std::string_view host, uint16_t port) {
  const bool v6 = host.find(':') != std::string_view::npos;
  return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

std::vector<std::string> waysWithoutHost(std::string_view flags, std::string_view systemName,
                                         std::string_view phone) {
  const std::vector<std::string_view> list = splitFlags(flags);
  bool defaultHost = looksLikeHost(systemName) || !hostFromPhone(phone).empty();
  std::vector<std::string_view> withHost;  // the flags that name their own
  for (std::string_view flag : list) {
    const Split s = splitValue(flag);
    const HostPort hp = s.hasValue ? readHostPort(s.value) : HostPort{};
    if (sameFlag(s.name, "INA") && !hp.host.empty()) defaultHost = true;
    if (protocolOf(s.name) != nullptr && !hp.host.empty()) withHost.push_back(flag);
  }
  std::vector<std::string> lines;
  if (defaultHost || withHost.empty()) return lines;
  std::string others;
  for (std::string_view flag : withHost) {
    if (!others.empty()) others += ", ";
    others += std::string(flag);
  }
  for (std::string_view flag : list) {
    const Split s = splitValue(flag);
    const InternetProtocol* p = protocolOf(s.name);
    if (p == nullptr) continue;
    const HostPort hp = s.hasValue ? readHostPort(s.value) : HostPort{};
    if (!hp.host.empty()) continue;
    lines.push_back(std::string(p->name) + " (" + std::string(flag) +
                    "): no way in: it names no host and there is no INA; the host of " + others +
                    " is that flag's alone");
  }
  return lines;
}

std::vector<InternetWay> internetWays(std::string_view flags, std::string_view systemName,
                                      std::string_view phone) {
  const std::vector<std::string_view> list = splitFlags(flags);
  // Some lists write INA:host:port; that port serves the flags that name none.
  struct DefaultHost {
    std::string host;
    std::optional<uint16_t> port;
  };
  std::vector<DefaultHost> defaultHosts;
  for (std::string_view flag : list) {
    const Split s = splitValue(flag);
    if (!sameFlag(s.name, "INA") || s.value.empty()) continue;
    const HostPort hp = readHostPort(s.value);
    if (!hp.host.empty()) defaultHosts.push_back({std::string(hp.host), hp.port});
  }
  if (defaultHosts.empty()) {
    if (looksLikeHost(systemName)) {
      defaultHosts.push_back({std::string(systemName), std::nullopt});
    } else if (std::string host = hostFromPhone(phone); !host.empty()) {
      defaultHosts.push_back({std::move(host), std::nullopt});
    }
  }

  std::vector<InternetWay> ways;
  auto addWay = [&ways](const InternetProtocol& p, std::string host, uint16_t port) {
    for (const InternetWay& w : ways) {
      if (w.protocol == p.name && w.host == host && w.port == port) return;
    }
    ways.push_back({p.name, std::move(host), port});
  };
  for (std::string_view flag : list) {
    const Split s = splitValue(flag);
    const InternetProtocol* p = protocolOf(s.name);
    if (p == nullptr) continue;
    const HostPort hp = s.hasValue ? readHostPort(s.value) : HostPort{};
    if (hp.portGiven && !hp.port) continue;  // no port anybody could dial
    if (!hp.host.empty()) {
      addWay(*p, std::string(hp.host), hp.port.value_or(p->defaultPort));
    } else {
      for (const DefaultHost& d : defaultHosts) {
        addWay(*p, d.host, hp.port.value_or(d.port.value_or(p->defaultPort)));
      }
    }
  }
  return ways;
}

}  // namespace browser
