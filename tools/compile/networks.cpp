#include "networks.h"

#include <cctype>

#include "nodelist/format/networks_file.h"
#include "platform/ascii_case.h"

namespace compile {
namespace {

namespace file = nodelist::format::networks_file;

constexpr std::size_t kNameChars = 40;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> networkNameOf(std::string_view line) {
  // ";A " or ";S ": the comment's kind, not the name.
  if (!line.empty() && line[0] == ';') line.remove_prefix(1);
  if (line.size() >= 2 && std::isalpha(static_cast<unsigned char>(line[0])) && isBlank(line[1])) {
    line.remove_prefix(2);
  }
  constexpr std::string_view kWord = "nodelist";
  for (std::size_t at = 0; at + kWord.size() <= line.size(); ++at) {
    if (!platform::equalNoCase(line.substr(at, kWord.size()), kWord)) continue;
    // A word of its own: "Nodelists" or "MyNodelist" name nothing.
    const bool starts = at == 0 || isBlank(line[at - 1]);
    const std::size_t after = at + kWord.size();
    const bool ends =
        after == line.size() || !std::isalnum(static_cast<unsigned char>(line[after]));
    if (!starts || !ends) continue;
    std::string name = printableName(line.substr(0, at));
    if (name.empty()) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

std::string printableName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7F || c == file::kSeparator ? ' ' : c;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.size() > kNameChars) out.resize(kNameChars);
  return out;
}

std::string domainOf(std::string_view name) {
  std::string domain;
  for (char c : name) {
    if (domain.size() == file::kDomainChars) break;
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) || c == '-' || c == '_')) {
      domain += platform::asciiLower(c);
    }
  }
  return domain;
}

std::string baseNameOf(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? fileName
                                                               : fileName.substr(0, dot));
}

std::string_view knownDnsRoot(std::string_view domain) {
  return domain == "fidonet" ? "binkp.net" : "";
}

std::string networksFileText(const std::vector<NetworkLine>& networks) {
  std::string text = "; Networks of this database: domain|name|zones|list file|day|DNS root\r\n";
  for (const NetworkLine& n : networks) {
    std::string zones;
    for (uint16_t z : n.zones) {
      if (!zones.empty()) zones += file::kZoneSeparator;
      zones += std::to_string(z);
    }
    const std::string* fields[] = {&n.domain, &n.name, &zones, &n.listFile, &n.day, &n.dnsRoot};
    for (const std::string* field : fields) {
      if (field != fields[0]) text += file::kSeparator;
      // A file name may hold anything; the line must stay one line of six fields.
      for (char c : *field) {
        const auto u = static_cast<unsigned char>(c);
        text += u < 0x20 || u == 0x7F || c == file::kSeparator ? '?' : c;
      }
    }
    text += "\r\n";
  }
  return text;
}

std::vector<NetworkLine> networksInFile(std::string_view text) {
  std::vector<NetworkLine> networks;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? lf : lf - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    const auto first = line.find(file::kSeparator);
    if (first == std::string_view::npos) continue;
    const auto second = line.find(file::kSeparator, first + 1);
    NetworkLine n;
    n.domain = domainOf(line.substr(0, first));
    n.name = printableName(line.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    if (n.domain.empty()) continue;
    if (n.name.empty()) n.name = n.domain;
    networks.push_back(std::move(n));
  }
  return networks;
}

}  // namespace compile
