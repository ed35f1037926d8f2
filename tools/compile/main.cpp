#include <cstdio>
#include <iostream>

#include "compiler.h"
#include "platform/interrupt_watch.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // A warning is several pieces: one write per line, not one per piece. Whole lines still go
  // out at once, so what was said before a wait for the browsers is seen during it.
  static char errorBuffer[BUFSIZ];
  std::setvbuf(stderr, errorBuffer, _IOLBF, sizeof errorBuffer);
  std::cerr.unsetf(std::ios_base::unitbuf);
  // A compile makes and drops buffers of megabytes one after the other (the list's entries,
  // their sorted copy, the index files): a sixth fewer page faults when they are reused.
  platform::keepFreedMemory();
  std::vector<std::string> args(argv, argv + argc);
  const int code = runCompiler(args, std::cout, std::cerr);
  // Everything is tidied up; the caller learns that a signal ended us.
  if (code > 128) platform::endBySignal(code - 128);
  return code;
}
