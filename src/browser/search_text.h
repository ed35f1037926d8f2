#pragma once
// What one line typed at the prompt asks for: a name search, a listing of one level, or one
// exact address, completed from the system's own address.
#include <cstdint>
#include <string>
#include <string_view>

#include "nodelist/aka.h"

namespace browser {

// List levels, as the dispatch loop counts them.
inline constexpr uint16_t kLevelHomeNet = 0;  // nothing decided: the home net's node list
inline constexpr uint16_t kLevelUsers = 1;
inline constexpr uint16_t kLevelZones = 2;
inline constexpr uint16_t kLevelNets = 3;
inline constexpr uint16_t kLevelNodes = 4;
inline constexpr uint16_t kLevelPoints = 5;
inline constexpr uint16_t kLevelExact = 6;
inline constexpr uint16_t kLevelText = 7;     // "=text": system, place, sysop or flags
inline constexpr uint16_t kLevelChanges = 8;  // "!address": what the newest list changed

struct SearchRequest {
  uint16_t level = kLevelHomeNet;
  // Lower case, surname first (level 1); the text to find (level 7); the address text after
  // "!" (level 8).
  std::string name;
  AKA address;  // the completed address parts (levels 2 to 6)
  // A typed number does not fit 16 bits: it names no node anybody could mean.
  bool outOfRange = false;
  // "@domain" after the address, or alone (level 2: that network's zones); lower case.
  std::string domain;
  // The zone was typed, not completed from the home address.
  bool zoneGiven = false;
};

SearchRequest classifySearchText(std::string_view text, AKA home);

// "zone:net/node", with ".point" when the point is not 0.
std::string addressText(const AKA& address);

}  // namespace browser
