#include <cstdio>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "compiler.h"
#include "platform/interrupt_watch.h"

int main(int argc, char** argv) {
  // A warning is several pieces: one write per line, not one per piece. Whole lines still go
  // out at once, so what was said before a wait for the browsers is seen during it.
  static char errorBuffer[BUFSIZ];
  std::setvbuf(stderr, errorBuffer, _IOLBF, sizeof errorBuffer);
  std::cerr.unsetf(std::ios_base::unitbuf);
#if defined(__GLIBC__)
  // A compile makes and drops buffers of megabytes one after the other (the list's entries,
  // their sorted copy, the index files). Each would be a mapping of its own, its pages
  // faulted in afresh and given back when dropped; kept in the heap, the next reuses them.
  // The process ends soon after anyway.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
  std::vector<std::string> args(argv, argv + argc);
  const int code = runCompiler(args, std::cout, std::cerr);
  // Everything is tidied up; the caller learns that a signal ended us.
  if (code > 128) platform::endBySignal(code - 128);
  return code;
}
