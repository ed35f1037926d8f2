#pragma once
// Command-line switches (/DROP:, /CRITERION:, /WAIT:, /NOMOUSE, /?, /H, with "/" or "-" and
// ":" or "=") and the FDOPT environment variable.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "startup/startup_failure.h"

inline constexpr std::size_t kOptionTextSize = 72;  // 71 characters and the terminator
inline constexpr std::size_t kFdOptLimit = 511;
// How long a /CRITERION run waits for a rebuild of the nodelist to end, unless /WAIT says.
inline constexpr std::uint16_t kDefaultWaitSeconds = 60;

// What the switches and FDOPT ask of the run.
struct Options {
  bool noMouse = false;
  std::string dropFileName;     // empty: no drop file; at most kOptionTextSize - 1 characters
  std::string searchCriterion;  // empty: ask at the prompt; "_" already blanks
  std::uint16_t waitSeconds = kDefaultWaitSeconds;  // 0: do not wait for a rebuild to end
  // --json: print what the criterion finds as JSON Lines instead of showing screens.
  bool json = false;
  // --test ADDRESS: test the node over the Internet instead of browsing; empty: no test.
  std::string testAddress;
};

// Switch names match in any case; values keep the case they were typed in (file names on
// Linux are case-sensitive).
int isFlagSwitch(const char* argument, const char* name);
// 1 and the value (possibly empty) after "NAME:" or "NAME="; 0 and destination untouched.
int takeSwitchValue(const char* argument, const char* name, std::string& destination);
// 1 when the argument is none of the known switches; a valued form is known when the text
// before its separator is a leading part of a name.
int isUnrecognisedArgument(const char* argument);
// 1 when FDOPT, a comma-separated list, holds the word (case ignored).
int fdOptHas(const char* word);

// The banner and the switches, as /? shows them.
std::string usageText();
// The usage text with every switch in both its forms, as --help shows it.
std::string helpText();
// A GNU-style long form ("--drop=x", "--no-mouse") as the switch it stands for ("/DROP=x",
// "/NOMOUSE"); any other argument as it is.
std::string canonicalArgument(const char* argument);
// The same without a copy: the argument itself, or the long form's switch kept in storage.
const char* canonicalArgument(const char* argument, std::string& storage);
void printUsage();
// "Tessary 1.00": name and version, one line.
void printVersion();

// The switches that need no SETUP.FD: with /?, /H, -h or --help the usage text (exit 2), with
// --version the version (exit 0), printed at once. Nothing when any argument is not
// understood: that is reported after SETUP.FD, by parseOptions.
std::optional<int> answerHelpOrVersion(int argc, char** argv);

// The value of the last /DROP: (or -DROP=) among the arguments, empty when none has one;
// read before anything else, so that even a run refused at its start can say in the drop
// file that nothing was chosen.
std::string dropFileArgument(int argc, char** argv);

// Reads the switches and FDOPT. Fails with kExitUsage and the usage text and the reason (help
// asked for, unknown switch, missing or overlong value, a /WAIT that is no number of seconds,
// overlong FDOPT); prints nothing.
StartupResult<Options> parseOptions(int argc, char** argv);
