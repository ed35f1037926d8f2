// SETUP.FD: the file read as the program reads it, then the paths it gives. Each path is a
// text of at most 71 characters without a NUL, whatever the file and its macros hold.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "startup/setup.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"
#include "support/memory_files.h"

namespace {

void checkPath(const std::string& path, const char* what) {
  FUZZ_CHECK(path.size() < kSetupTextSize && path.find('\0') == std::string::npos,
             "the %s is longer than its field or holds a NUL", what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The file name must not depend on the shell that runs the fuzzer.
  unsetenv("FD");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Macros in texts of any length, cut at any room.
  const std::string_view text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 200));
  for (std::size_t limit : {std::size_t{1}, std::size_t{8}, kSetupTextSize}) {
    const std::string expanded = expandMacros(text, limit, "C:\\FD\\");
    FUZZ_CHECK(expanded.size() < limit, "expanding into %zu bytes gives %zu characters", limit,
               expanded.size());
  }

  fuzz::MemoryFileSystem files;
  files.put("SETUP.FD", fuzz::Bytes(data, data + size));
  const StartupResult<SetupValues> setup = readSetup();
  if (!setup) return 0;
  checkPath(setup->systemPath, "system path");
  checkPath(setup->semaphorePath, "semaphore path");
  checkPath(setup->nodelistPath, "nodelist path");
  return 0;
}
