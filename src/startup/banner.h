#pragma once
// The product's name, version and notice: printed at the end of a run and above the usage
// text, and shown on the title row.
#include <string>

inline constexpr const char* kProductName = "Tessary";
inline constexpr const char* kProductVersion = "1.00";
inline constexpr const char* makerNotice = "(c) The Tessary developers, free software";

// The banner: an empty line, the product line and the notice, each ended by a newline.
std::string bannerText();
// Prints the banner on the standard output.
void printBanner();
