#include "setup_file.h"

#include "byte_buffer.h"

namespace compile {
namespace {

// White text and cyan frames on blue, the edited field and the bar inverse, key names in
// yellow; the entries the screens do not use stay plain grey on black.
constexpr uint8_t kColours[] = {0x07, 0x1E, 0x07, 0x70, 0x07, 0x07, 0x07, 0x1F, 0x1B, 0x30, 0x1E};
static_assert(sizeof kColours == setup_layout::kColours.size);

}  // namespace

std::vector<uint8_t> setupFileBytes(const SetupPaths& paths, const Address& home) {
  ByteBuffer b(kSetupSize);
  for (std::size_t i = 0; i < sizeof kColours; ++i)
    b.put8(setup_layout::kColours.offset + i, kColours[i]);
  b.putTerminated(setup_layout::kSystemPath.offset, paths.database, setup_layout::kSystemPath.size);
  b.putTerminated(setup_layout::kSemaphorePath.offset, paths.semaphore,
                  setup_layout::kSemaphorePath.size);
  b.putTerminated(setup_layout::kNodelistPath.offset, paths.database,
                  setup_layout::kNodelistPath.size);
  b.put16le(setup_layout::kHomeZone.offset, home.zone);
  b.put16le(setup_layout::kHomeNet.offset, home.net);
  b.put16le(setup_layout::kHomeNode.offset, home.node);
  b.put16le(setup_layout::kHomePoint.offset, home.point);
  b.put8(kSetupFreezeInterval, kSetupFreezeSeconds);
  b.put32le(kSetupVersion, kSetupVersionStamp);
  return b.bytes();
}

}  // namespace compile
