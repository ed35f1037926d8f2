#pragma once
// Which process this is, on which machine, and whether another one still runs: enough for a
// tool to tell a lock file of its own that a killed run left behind from one still in use.
#include <string>

namespace platform {

long processId();
// The machine's name; empty when it cannot be had.
std::string hostName();
// True only when no process of that number exists on this machine. A process that runs but
// is not ours to signal counts as running.
bool processGone(long pid);

// For a short run that makes and drops buffers of megabytes one after the other: the heap
// keeps what is freed for the next instead of giving each back, so its pages are not faulted
// in afresh, and helper threads take from the same heap. Call before the first of them.
void keepFreedMemory();

}  // namespace platform
