#pragma once
#include <string>

namespace platform {

// Whether terminfo knows the terminal and it can place the cursor; the reason when not.
// Asked before ncurses takes the screen: a failed newterm leaves the terminal half set up
// and leaks its screen.
bool terminfoUsable(const char* termName, int fd, std::string* why);

}  // namespace platform
