#pragma once
// Which DOS multitasker we run under, found once at start-up, and how to give it our idle
// time back while we wait for a key.
#include <cstdint>

enum MultitaskerKind : std::uint16_t {
  kMultitaskerNone = 0,
  kMultitaskerDesqView = 1,
  kMultitaskerWindows = 2,  // enhanced mode, version 3 or later
  kMultitaskerOs2v20 = 3,   // DOS box of OS/2 2.0
  kMultitaskerOs2v21 = 4,   // DOS box of OS/2 2.1 or later
};
inline constexpr int kMultitaskerKindCount = 5;

// Set by detectMultitasker; none until then.
extern MultitaskerKind activeMultitasker;

// Runs the detectors in order; the first that answers yes becomes activeMultitasker. When
// none does, returns kMultitaskerNone and leaves activeMultitasker as it was.
MultitaskerKind detectMultitasker();

// Gives up the rest of the time slice the way activeMultitasker wants it.
void releaseTimeSlice();

// Display name of a kind; an unknown kind reads as none.
const char* multitaskerName(MultitaskerKind kind);
