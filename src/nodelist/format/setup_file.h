#pragma once
// SETUP.FD, the mailer's configuration: the few places this program reads (and the
// compiler writes for a database of its own). Numbers are little-endian.
//
//   OFFSET           SIZE  CONTENT
//    3480 (0x0D98)     11  text attributes, colour table entries 0 to 10
//    9406 (0x24BE)     72  system path, NUL-terminated (71 characters at most)
//    9619 (0x2593)     72  semaphore path; empty: the system path
//    9903 (0x26AF)     72  nodelist path
//    9976 (0x26F8)      8  the system's address: zone, net, node, point, 16 bits each
//   11459 (0x2CC3)      1  freeze check interval, seconds
//   11539 (0x2D13)      4  version stamp; below 0x94053100 the file is too old
//   14699 (0x396B)         the bytes read; a shorter file is refused
#include <cstddef>
#include <cstdint>

#include "nodelist/format/field.h"

namespace nodelist::format::setup_file {

inline constexpr Field kColours{3480, 11};
inline constexpr Field kSystemPath{9406, 72};
inline constexpr Field kSemaphorePath{9619, 72};
inline constexpr Field kNodelistPath{9903, 72};
inline constexpr Field kHomeAddress{9976, 8};
inline constexpr Field kHomeZone{9976, 2};
inline constexpr Field kHomeNet{9978, 2};
inline constexpr Field kHomeNode{9980, 2};
inline constexpr Field kHomePoint{9982, 2};
inline constexpr Field kFreezeInterval{11459, 1};
inline constexpr Field kVersion{11539, 4};
inline constexpr std::size_t kSize = 14699;
inline constexpr uint32_t kOldestVersion = 0x94053100;
// A path field's characters, before its terminator.
inline constexpr std::size_t kPathChars = kSystemPath.size - 1;

static_assert(inOrder(kColours, kSystemPath, kSemaphorePath, kNodelistPath, kHomeAddress,
                      kFreezeInterval, kVersion));
static_assert(inOrder(kHomeZone, kHomeNet, kHomeNode, kHomePoint) &&
              kHomeAddress.offset == kHomeZone.offset && kHomePoint.end() == kHomeAddress.end());
static_assert(kVersion.end() <= kSize);

}  // namespace nodelist::format::setup_file
