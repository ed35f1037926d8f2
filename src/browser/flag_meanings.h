#pragma once
// What the nodelist flags mean, in short words for a screen. Data only: the reading of a
// flags text lives in flag_reading.
#include <cstdint>
#include <span>

namespace browser {

struct FlagMeaning {
  const char* flag;  // upper case; flags are matched without regard to case
  const char* meaning;
};

// A protocol that reaches a system over the Internet.
struct InternetProtocol {
  const char* flag;  // upper case
  const char* name;  // short name for the list of ways in
  const char* words;
  uint16_t defaultPort;
};

std::span<const FlagMeaning> flagMeanings();
std::span<const InternetProtocol> internetProtocols();

}  // namespace browser
