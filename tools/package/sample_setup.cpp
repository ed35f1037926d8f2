// Writes the SETUP.FD of the installed sample database. The folder it names is where the
// sample ends up, not where the install writes it (a package is staged elsewhere), so the
// compiler's own --setup cannot make it. Busy files go to /tmp: the installed folder is not
// the user's to write.
//
//   tessary-sample-setup OUTPUT_FILE INSTALLED_FOLDER/ HOME_ADDRESS
#include <cstdio>
#include <fstream>
#include <string>

#include "address.h"
#include "setup_file.h"

namespace {

constexpr const char* kBusyFolder = "/tmp/";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: tessary-sample-setup OUTPUT_FILE INSTALLED_FOLDER/ ZONE:NET/NODE\n");
    return 2;
  }
  const std::string folder = argv[2];
  const auto home = compile::parseAddress(argv[3]);
  if (!home || folder.empty() || folder.back() != '/' ||
      folder.size() > compile::kSetupUsablePath) {
    std::fprintf(stderr,
                 "tessary-sample-setup: need a folder ending in / of at most %zu characters "
                 "and an address, got %s %s\n",
                 compile::kSetupUsablePath, argv[2], argv[3]);
    return 2;
  }
  const std::vector<uint8_t> bytes = compile::setupFileBytes({folder, kBusyFolder}, *home);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "tessary-sample-setup: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
