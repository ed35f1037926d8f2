#pragma once
// The product's name, version and notice: printed at the end of a run and above the usage
// text, and shown on the title row.
#include <string>

inline constexpr const char* kProductName = "Tessary";
inline constexpr const char* kProductVersion = "1.00";
inline constexpr const char* makerNotice = "(c) The Tessary developers, free software";
// The lines below the name and version of --version, of both programs.
inline constexpr const char* kLicenceNotice =
    "Copyright (c) 2026-2027 The Tessary developers\n"
    "Free software under the MIT licence; there is NO WARRANTY.\n";

// The banner: an empty line, the product line and the notice, each ended by a newline.
std::string bannerText();
// Prints the banner on the standard output.
void printBanner();
