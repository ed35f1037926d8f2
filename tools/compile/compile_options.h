#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "address.h"
#include "result.h"

namespace compile {

struct CompileOptions {
  // The first is the main list; the others are further networks, stored in FDNET.PVT.
  std::vector<std::string> nodelists;
  // --name FILE=NAME, in the order given.
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::string> diffs;  // applied in this order
  std::string outputDir;
  std::vector<std::string> privateLists;
  std::vector<std::string> pointLists;
  std::string nodesFile;
  std::string phoneFile;
  std::string extension;  // empty: the input's
  bool setup = false;
  std::string dosPath;       // the database folder as SETUP.FD names it; empty: the host path
  std::string dosSemaphore;  // the semaphore folder SETUP.FD names; empty: none
  std::string semaphoreDir;  // where running browsers look for FDNC.NOW; empty: SETUP.FD's
  bool noWait = false;
  bool ignoreCrc = false;  // compile a list whose text does not match its first line's CRC
  std::vector<std::string> historyFolders;  // older lists the history is built from
  std::size_t historyKeep = 104;            // lists' worth of changes HISTORY keeps
  std::optional<Address> home;
  uint16_t country = 0;
  int layout = 1;
  int pageEntries = 32;
  bool quiet = false;
  bool help = false;
  bool version = false;
  // No -o: the database goes to the data folder, where the browser finds it only with a
  // SETUP.FD.
  bool defaultFolder = false;
};

// args[0] is the program name. Fails for options that cannot be used.
Result<CompileOptions> parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace compile
