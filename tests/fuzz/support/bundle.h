#pragma once
// Inputs that hold more than one file: parts separated by a marker line, so that byte
// mutations keep the split and seeds stay readable.
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline constexpr std::string_view kPartMarker = "\n@@@@\n";

// The input cut at each marker; at least one part, at most limit (the last keeps the rest).
inline std::vector<std::string_view> splitParts(const uint8_t* data, std::size_t size,
                                                std::size_t limit) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < limit) {
    const std::size_t at = rest.find(kPartMarker);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartMarker.size());
  }
  parts.push_back(rest);
  return parts;
}

}  // namespace fuzz
