#pragma once
// The networks a database is compiled from: their names and domains, and the NETWORKS file
// that tells the browser which zones are whose (nodelist/format/networks_file.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compile {

struct NetworkLine {
  std::string domain, name;
  std::vector<uint16_t> zones;  // ascending
  std::string listFile, day, dnsRoot;
};

// The words before "Nodelist" in a list's first line: ";A fsxNet Nodelist for ..." gives
// "fsxNet"; nullopt when there are none.
std::optional<std::string> networkNameOf(std::string_view firstLine);

// A name as NETWORKS and the screens can hold it: control bytes and the field separator
// become blanks, blanks at the ends go, at most 40 characters.
std::string printableName(std::string_view name);

// The name in lower case cut to 8 characters, of the letters, digits, '-' and '_' in it, so
// that "21:1/101@domain" stays one word.
std::string domainOf(std::string_view name);

// The file name without its extension, as written (FSXNET.233 gives FSXNET).
std::string baseNameOf(std::string_view fileName);

// Where a network's nodes have host names of their own (f1.n2.z3.<root>); empty: none known.
std::string_view knownDnsRoot(std::string_view domain);

std::string networksFileText(const std::vector<NetworkLine>& networks);

// The domain and name of each network a NETWORKS file names, as networksFileText writes it;
// lines that are not such are passed over.
std::vector<NetworkLine> networksInFile(std::string_view text);

}  // namespace compile
