#pragma once
// A configuration file that points the browser at a compiled database: its paths, the
// system's own address, the screen colours, the freeze-check interval and a version stamp
// new enough to be accepted.
#include <cstdint>
#include <string>
#include <vector>

#include "address.h"
#include "nodelist/format/setup_file.h"

namespace compile {

namespace setup_layout = nodelist::format::setup_file;
constexpr std::size_t kSetupSize = setup_layout::kSize;
constexpr std::size_t kSetupFreezeInterval = setup_layout::kFreezeInterval.offset;
constexpr std::size_t kSetupVersion = setup_layout::kVersion.offset;
constexpr uint32_t kSetupVersionStamp = setup_layout::kOldestVersion;
constexpr std::size_t kSetupPathLimit = setup_layout::kPathChars;
// The browser's full file names also hold 71 characters: it puts a backslash after a path
// that ends in "/" and then the longest database name, NODELIST.FDX.
constexpr std::size_t kSetupUsablePath = kSetupPathLimit - 1 - 12;
constexpr uint8_t kSetupFreezeSeconds = 5;

struct SetupPaths {
  std::string database;   // the system and nodelist folder as the browser will name it
  std::string semaphore;  // empty: the browser takes the system folder
};

// Each path must fit in kSetupPathLimit characters.
std::vector<uint8_t> setupFileBytes(const SetupPaths& paths, const Address& home);

}  // namespace compile
