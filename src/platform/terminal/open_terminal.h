#pragma once
#include <memory>

#include "platform/terminal/terminal.h"

namespace platform {

// The real terminal when standard input and output are ttys and TERM names a usable
// terminal; otherwise a headless one on which every key wait gets Esc.
std::unique_ptr<Terminal> openTerminal();

}  // namespace platform
