#pragma once
#include <string>

namespace platform {

enum class TerminfoEntry {
  kUsable,    // known, and it can place the cursor
  kMissing,   // terminfo has no entry of this name (or only a generic one)
  kUnusable,  // known, but no full-screen terminal (dumb, hardcopy)
};

// What terminfo says of the terminal; the reason when it is not usable. Asked before ncurses
// takes the screen: a failed newterm leaves the terminal half set up and leaks its screen.
TerminfoEntry terminfoEntry(const char* termName, int fd, std::string* why);

inline bool terminfoUsable(const char* termName, int fd, std::string* why) {
  return terminfoEntry(termName, fd, why) == TerminfoEntry::kUsable;
}

}  // namespace platform
