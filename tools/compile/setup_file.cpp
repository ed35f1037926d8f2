#include "setup_file.h"

#include "byte_buffer.h"

namespace compile {
namespace {

// White text and cyan frames on blue, the edited field and the bar inverse, key names in
// yellow; the entries the screens do not use stay plain grey on black.
constexpr uint8_t kColours[11] = {0x07, 0x1E, 0x07, 0x70, 0x07, 0x07, 0x07, 0x1F, 0x1B, 0x30, 0x1E};

}  // namespace

std::vector<uint8_t> setupFileBytes(const SetupPaths& paths, const Address& home) {
  ByteBuffer b(kSetupSize);
  for (std::size_t i = 0; i < 11; ++i) b.put8(kSetupColours + i, kColours[i]);
  b.putTerminated(kSetupSystemPath, paths.database, kSetupPathLimit + 1);
  b.putTerminated(kSetupSemaphorePath, paths.semaphore, kSetupPathLimit + 1);
  b.putTerminated(kSetupNodelistPath, paths.database, kSetupPathLimit + 1);
  b.put16le(kSetupHomeAddress, home.zone);
  b.put16le(kSetupHomeAddress + 2, home.net);
  b.put16le(kSetupHomeAddress + 4, home.node);
  b.put16le(kSetupHomeAddress + 6, home.point);
  b.put8(kSetupFreezeInterval, kSetupFreezeSeconds);
  b.put32le(kSetupVersion, kSetupVersionStamp);
  return b.bytes();
}

}  // namespace compile
