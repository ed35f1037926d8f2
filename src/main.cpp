#include <cstdio>
#include <new>

#include "startup/exit_codes.h"
#include "startup/run.h"

int main(int argc, char** argv) {
  // The run catches what the screens allocate; this is for the start-up before them.
  try {
    return runTessary(argc, argv);
  } catch (const std::bad_alloc&) {
    std::printf("\nFatal memory allocation error.\n");
    std::fflush(stdout);
    return kExitNoMemory;
  }
}
