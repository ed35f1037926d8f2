#include <iostream>

#include "compiler.h"
#include "platform/interrupt_watch.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const int code = runCompiler(args, std::cout, std::cerr);
  // Everything is tidied up; the caller learns that a signal ended us.
  if (code > 128) platform::endBySignal(code - 128);
  return code;
}
