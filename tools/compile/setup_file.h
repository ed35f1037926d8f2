#pragma once
// A configuration file that points the browser at a compiled database: its paths, the
// system's own address, the screen colours, the freeze-check interval and a version stamp
// new enough to be accepted.
#include <cstdint>
#include <string>
#include <vector>

#include "address.h"

namespace compile {

constexpr std::size_t kSetupSize = 14699;
constexpr std::size_t kSetupColours = 3480;
constexpr std::size_t kSetupSystemPath = 9406;
constexpr std::size_t kSetupSemaphorePath = 9619;
constexpr std::size_t kSetupNodelistPath = 9903;
constexpr std::size_t kSetupHomeAddress = 9976;
constexpr std::size_t kSetupFreezeInterval = 11459;
constexpr std::size_t kSetupVersion = 11539;
constexpr uint32_t kSetupVersionStamp = 0x94053100;
constexpr std::size_t kSetupPathLimit = 71;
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
