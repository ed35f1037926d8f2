#pragma once
// FrontDoor's SETUP.FD: the few values this program borrows from the mailer's configuration,
// and the $[NAME] macros its paths may hold.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "nodelist/format/setup_file.h"
#include "startup/startup_failure.h"

// 71 characters and the terminator.
inline constexpr std::size_t kSetupTextSize = nodelist::format::setup_file::kSystemPath.size;
inline constexpr std::size_t kSetupImageSize = nodelist::format::setup_file::kSize;
inline constexpr int kColourTableSize =
    static_cast<int>(nodelist::format::setup_file::kColours.size);
// FrontDoor 2.30
inline constexpr std::uint32_t kOldestSetupStamp = nodelist::format::setup_file::kOldestVersion;
inline constexpr std::size_t kFdVariableLimit = kSetupTextSize - 1 - 9;  // room for "\SETUP.FD"

// What the run takes from SETUP.FD, read once and passed to whoever needs it.
struct SetupValues {
  std::array<std::uint16_t, kColourTableSize> colourTable{};
  // Each at most kSetupTextSize - 1 characters, macros expanded.
  std::string systemPath;
  std::string semaphorePath;  // the system path when the file names none
  std::string nodelistPath;
  std::uint16_t homeZone = 0;
  std::uint16_t homeNet = 0;
  std::uint16_t homeNode = 0;
  std::uint16_t homePoint = 0;
  std::uint8_t freezeCheckInterval = 0;  // seconds
};

// "SETUP.FD", or $FD + "\SETUP.FD" (the backslash always added); the DOS text as FrontDoor
// would write it, turned into a host path when opened.
std::string setupFileName();

// Finds, checks and reads SETUP.FD. Fails with kExitSetupNotLoaded or kExitSetupTooOld and
// the message saying why; prints nothing.
StartupResult<SetupValues> readSetup();

// Takes the values out of the first kSetupImageSize bytes of the file. Fails with
// kExitSetupTooOld and its message when the version stamp is older than FrontDoor 2.30; a
// shorter image is kExitSetupNotLoaded without a message.
StartupResult<SetupValues> applySetupImage(std::span<const std::uint8_t> image);

// The text with its $[NAME] macros replaced, at most limit - 1 characters; $[SYSPATH] is
// systemPath. Inserted values are not scanned again.
std::string expandMacros(std::string_view text, std::size_t limit, std::string_view systemPath);
