#pragma once
// Reads a nodelist flags text for people: each flag with its meaning, and the ways a system
// can be reached over the Internet (protocol, host, port).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

struct FlagRow {
  std::string flag;  // as listed
  std::string meaning;
};

struct InternetWay {
  std::string protocol;  // short name: binkp, telnet, ...
  std::string host;
  uint16_t port = 0;
};

std::vector<FlagRow> explainFlags(std::string_view flags);

// Hosts come from the flag itself, else from INA, else from a system name that looks like a
// host name, else from a phone field of the form 000-a-b-c-d.
std::vector<InternetWay> internetWays(std::string_view flags, std::string_view systemName,
                                      std::string_view phone);

}  // namespace browser
