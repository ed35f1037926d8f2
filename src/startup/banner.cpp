/*
 * Prints product name, version and notice, then flushes standard output.
 */
#include "startup/banner.h"

#include <cstdio>

void printBanner() {
  std::printf("\nFrontdoor %s %s - nodelist browser\n%s\n", kProductName, kProductVersion,
              makerNotice);
  std::fflush(stdout);
}
