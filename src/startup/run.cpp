#include "startup/run.h"

#include <cstdio>

int runTessary(int, char**) {
  std::printf("Tessary: start-up sequence not built yet\n");
  return 1;
}
