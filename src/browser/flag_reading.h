#pragma once
// Reads a nodelist flags text for people: each flag with its meaning, and the ways a system
// can be reached over the Internet (protocol, host, port).
#include <cstdint>
#include <optional>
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
  std::string host;      // an IPv6 address without brackets
  uint16_t port = 0;
};

std::vector<FlagRow> explainFlags(std::string_view flags);

// What a flag's meaning depends on besides the flag itself: whether it stands after a U, and
// the port an INA:host:port gives the protocol flags that name none.
struct FlagPlace {
  bool userFlags = false;
  std::optional<uint16_t> inaPort;
  bool operator==(const FlagPlace&) const = default;
};

// Walks the flags of a text in order, blanks and empty flags left out, each with its place.
class FlagWalk {
 public:
  explicit FlagWalk(std::string_view flags);
  // False after the last flag.
  bool next(std::string_view& flag, FlagPlace& place);

 private:
  std::string_view rest_;
  FlagPlace place_;
};

// The meaning explainFlags gives a flag that stands at place.
std::string flagMeaning(std::string_view flag, const FlagPlace& place);

// Whether the flag names a protocol of the Internet (IBN, ITN:host ...): only those flags
// give a way in.
bool namesProtocol(std::string_view flag);

// Hosts come from the flag itself, else from INA, else from a system name that looks like a
// host name, else from a phone field of the form 000-a-b-c-d.
std::vector<InternetWay> internetWays(std::string_view flags, std::string_view systemName,
                                      std::string_view phone);

// "host:port", an IPv6 address in brackets ("[2001:db8::3]:24554"): a bare one with its port
// after it is no address any program takes.
std::string hostPortText(std::string_view host, uint16_t port);

// Why a protocol flag gives no way in: it names no host, nothing gives it one (no INA, no
// system name that is a host, no address in the phone field), and another protocol's flag
// that names a host keeps it to itself. One line for each such flag; none when every flag
// has a way in or none names a host.
std::vector<std::string> waysWithoutHost(std::string_view flags, std::string_view systemName,
                                         std::string_view phone);

}  // namespace browser
