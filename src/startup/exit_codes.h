#pragma once
// Exit codes of a run, as callers' batch files test them.

inline constexpr int exitChosen = 0;
inline constexpr int exitNothingChosen = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitNoMemory = 3;
// A caller that reads the drop file after exit code 0 would take an old file for this run's
// choice.
inline constexpr int exitDropFileFailed = 4;
inline constexpr int exitSetupNotLoaded = 10;
inline constexpr int exitDatabaseUnusable = 11;
inline constexpr int exitSetupTooOld = 12;
