#include "startup/banner.h"

#include <cstdio>

void printBanner() {
  std::printf("\nFrontdoor %s %s - nodelist browser\n%s\n", productName, productVersion,
              makerNotice);
  std::fflush(stdout);
}
