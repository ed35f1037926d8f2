/*
 * Probes for a multitasker through software interrupts and later gives up idle time with the call
 * that suits the one found. The kind's number indexes the name, detector and release tables, so
 * their order must follow the enum. detectMultitasker records its find in activeMultitasker, from
 * which releaseTimeSlice picks the routine; the initial kind releases nothing.
 */
#include "multitask/multitasker.h"

#include <initializer_list>

#include "platform/dos/dos.h"

MultitaskerKind activeMultitasker = kMultitaskerNone;

namespace {

using platform::Registers;

constexpr const char* kNames[kMultitaskerKindCount] = {
    "No MultiTasker", "DesqView", "MicroSoft Windows", "OS/2 2.0", "OS/2 2.1 or above",
};

constexpr std::uint8_t kDosInt = 0x21;
constexpr std::uint8_t kBiosInt = 0x15;
constexpr std::uint8_t kMultiplexInt = 0x2F;

// Plain DOS refuses the date "DESQ" with AL = FFh; DESQview answers anything else.
bool isDesqView() {
  Registers r;
  r.ax = 0x2B01;
  // CX and DX spell the date in ASCII: 44h 45h is "DE", 53h 51h is "SQ".
  r.cx = 0x4445;
  r.dx = 0x5351;
  platform::dos().interrupt(kDosInt, r);
  return r.al() != 0xFF;
}

// AL is the enhanced-mode major version; 00h/80h mean none, 01h/FFh Windows/386 2.x.
bool isWindows() {
  Registers r;
  r.ax = 0x1600;
  platform::dos().interrupt(kMultiplexInt, r);
  const std::uint8_t al = r.al();
  // 80h and FFh need their own tests because both also pass al >= 3.
  return al >= 3 && al != 0x80 && al != 0xFF;
}

// OS/2 DOS boxes report version 20.x; the minor number tells 2.0 from 2.1 and later.
struct DosVersion {
  std::uint8_t major;
  std::uint8_t minor;
};

DosVersion dosVersion() {
  Registers r;
  r.ax = 0x3000;
  platform::dos().interrupt(kDosInt, r);
  return {r.al(), r.ah()};
}

bool isOs2v20() {
  const DosVersion v = dosVersion();
  // DOS returns the major version in AL and the minor in AH, so 20.0 matches here and 20.10
  // matches isOs2v21.
  return v.major >= 20 && v.minor < 10;
}

bool isOs2v21() {
  const DosVersion v = dosVersion();
  return v.major >= 20 && v.minor >= 10;
}

void releaseNothing() {}

void desqViewPause() {
  // The order matters: the middle call gives up the time, between a switch to another stack and
  // the switch back.
  for (std::uint16_t ax : {std::uint16_t{0x101A}, std::uint16_t{0x1000}, std::uint16_t{0x1025}}) {
    Registers r;
    r.ax = ax;
    platform::dos().interrupt(kBiosInt, r);
  }
}

void idleCall() {
  Registers r;
  r.ax = 0x1680;
  platform::dos().interrupt(kMultiplexInt, r);
}

using Detector = bool (*)();
using Release = void (*)();

// Indexed by kind; slot 0 (none) is never detected.
constexpr Detector kDetectors[kMultitaskerKindCount] = {nullptr, isDesqView, isWindows, isOs2v20,
                                                        isOs2v21};
constexpr Release kReleases[kMultitaskerKindCount] = {releaseNothing, desqViewPause, idleCall,
                                                      idleCall, idleCall};

}  // namespace

MultitaskerKind detectMultitasker() {
  // Starts at 1 because slot 0 holds a null pointer.
  for (int kind = 1; kind < kMultitaskerKindCount; ++kind) {
    if (kDetectors[kind]()) {
      activeMultitasker = static_cast<MultitaskerKind>(kind);
      return activeMultitasker;
    }
  }
  return kMultitaskerNone;
}

void releaseTimeSlice() {
  // Unsigned, so one comparison rejects every value outside the table.
  const unsigned kind = activeMultitasker;
  if (kind < kMultitaskerKindCount) kReleases[kind]();
}

const char* multitaskerName(MultitaskerKind kind) {
  const unsigned index = kind;
  return kNames[index < kMultitaskerKindCount ? index : 0];
}
