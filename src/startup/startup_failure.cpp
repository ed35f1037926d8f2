#include "startup/startup_failure.h"

#include <cstdio>

void printFailure(const StartupFailure& failure) {
  std::fflush(stdout);
  if (!failure.err.empty()) {
    std::fputs(failure.err.c_str(), stderr);
    std::fflush(stderr);
  }
  if (!failure.out.empty()) {
    std::fputs(failure.out.c_str(), stdout);
    std::fflush(stdout);
  }
}
