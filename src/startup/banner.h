#pragma once
// The product's name, version and notice: printed at the end of a run and above the usage
// text, and shown on the title row.

inline constexpr const char* kProductName = "Tessary";
inline constexpr const char* kProductVersion = "1.00";
inline constexpr const char* makerNotice = "(c) The Tessary developers, free software";

// Prints the banner on the standard output.
void printBanner();
