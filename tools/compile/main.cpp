#include <iostream>

#include "compiler.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return runCompiler(args, std::cout, std::cerr);
}
