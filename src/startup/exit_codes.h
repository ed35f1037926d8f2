#pragma once
// Exit codes of a run, as callers' batch files test them.

inline constexpr int kExitChosen = 0;
inline constexpr int kExitNothingChosen = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoMemory = 3;
// The screens ran out of memory; the message names which allocation. A batch file that
// tests for a choice sees what it sees when nothing was chosen.
inline constexpr int kExitScreenMemory = 1;
// A caller that reads the drop file after exit code 0 would take an old file for this run's
// choice.
inline constexpr int kExitDropFileFailed = 4;
// The same for the JSON Lines of --json: a full disk or a closed output is no empty answer.
inline constexpr int kExitOutputFailed = kExitDropFileFailed;
// Someone sits at a terminal that no terminfo entry fits: nothing ran, no drop file.
inline constexpr int kExitTerminalUnusable = 5;
// A lookup met a nodelist being rebuilt and the rebuild outlasted the wait: that says nothing
// about the node, so it must not look like "not listed".
inline constexpr int kExitRebuilding = 6;
inline constexpr int kExitSetupNotLoaded = 10;
inline constexpr int kExitDatabaseUnusable = 11;
inline constexpr int kExitSetupTooOld = 12;
