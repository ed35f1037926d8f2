#include "startup/banner.h"

#include <cstdio>

std::string bannerText() {
  return std::string("\nFrontdoor ") + kProductName + " " + kProductVersion +
         " - nodelist browser\n" + makerNotice + "\n";
}

void printBanner() {
  std::fputs(bannerText().c_str(), stdout);
  std::fflush(stdout);
}
