#pragma once
// Exit codes of a run, as callers' batch files test them.

inline constexpr int exitChosen = 0;
inline constexpr int exitNothingChosen = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitNoMemory = 3;
inline constexpr int exitSetupNotLoaded = 10;
inline constexpr int exitDatabaseUnusable = 11;
inline constexpr int exitSetupTooOld = 12;
