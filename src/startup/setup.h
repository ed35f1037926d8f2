#pragma once
// FrontDoor's SETUP.FD: the few values this program borrows from the mailer's configuration,
// and the $[NAME] macros its paths may hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t kSetupTextSize = 72;  // 71 characters and the terminator
inline constexpr std::size_t kSetupImageSize = 14699;
inline constexpr int kColourTableSize = 11;
inline constexpr std::uint32_t kOldestSetupStamp = 0x94053100;           // FrontDoor 2.30
inline constexpr std::size_t kFdVariableLimit = kSetupTextSize - 1 - 9;  // room for "\SETUP.FD"

// Set once by readSetup, for the whole run.
extern std::uint16_t colourTable[kColourTableSize];
extern char systemPath[kSetupTextSize];
extern char semaphorePath[kSetupTextSize];
extern char nodelistPath[kSetupTextSize];
extern std::uint16_t homeZone;
extern std::uint16_t homeNet;
extern std::uint16_t homeNode;
extern std::uint16_t homePoint;
extern std::uint8_t freezeCheckInterval;  // seconds

// "SETUP.FD", or $FD + "\SETUP.FD" (the backslash always added); the DOS text as FrontDoor
// would write it, turned into a host path when opened.
std::string setupFileName();

// Finds, checks and reads SETUP.FD. Returns 0, or kExitSetupNotLoaded / kExitSetupTooOld after
// printing why.
int readSetup();

// Takes the values out of the first kSetupImageSize bytes of the file. Returns 0, or
// kExitSetupTooOld (printed) when the version stamp is older than FrontDoor 2.30; a shorter
// image is kExitSetupNotLoaded.
int applySetupImage(std::span<const std::uint8_t> image);

// The text with its $[NAME] macros replaced, at most limit - 1 characters. Inserted values
// are not scanned again.
std::string expandMacros(std::string_view text, std::size_t limit);
