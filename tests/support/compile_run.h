#pragma once
// The compiler run in-process by the tests that need a database; a failed compile fails
// the test with the compiler's messages.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler.h"

namespace test_compile {

// arguments leave out the program name; true when the compiler exits 0.
inline bool compileExpectingSuccess(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tessary-compile");
  std::ostringstream messages;
  // A rebuild need not sleep: no browser holds a test's database.
  CompilerHooks hooks;
  hooks.pause = [](int) {};
  const int code = runCompiler(arguments, messages, messages, hooks);
  EXPECT_EQ(code, 0) << messages.str();
  return code == 0;
}

}  // namespace test_compile
