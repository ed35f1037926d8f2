#include "startup/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "platform/decimal.h"
#include "startup/banner.h"
#include "startup/exit_codes.h"

namespace {

constexpr int kVersionShown = 0;

constexpr const char* kSwitchNames[] = {"DROP", "CRITERION", "WAIT", "?", "H", "NOMOUSE"};

// The long forms of the switches, and what each stands for.
struct LongForm {
  const char* name;
  const char* switchName;
  bool valued;
};
constexpr LongForm kLongForms[] = {{"drop", "DROP", true},
                                   {"criterion", "CRITERION", true},
                                   {"no-mouse", "NOMOUSE", false},
                                   {"wait", "WAIT", true}};

// Switches of our own, with no old form: they are told apart from the old ones by the
// second dash.
bool isJsonSwitch(const char* argument) { return platform::equalNoCase(argument, "--json"); }

// A text that is no switch: with --json, the text to look for.
bool isPlainWord(const char* argument) {
  return argument[0] != '\0' && argument[0] != '/' && argument[0] != '-';
}

using platform::equalNoCase;

bool hasPrefix(const char* argument) { return argument[0] == '/' || argument[0] == '-'; }

// The long forms every Linux program answers, in any case.
bool isGnuHelp(const char* argument) { return equalNoCase(argument, "--help"); }
bool isVersionSwitch(const char* argument) { return equalNoCase(argument, "--version"); }

bool isHelpSwitch(const char* argument) {
  return isFlagSwitch(argument, "?") || isFlagSwitch(argument, "H") || isGnuHelp(argument);
}

// "--test ADDRESS": the one switch whose value is the next argument, as on other Linux tools.
bool isTestSwitch(const char* argument) { return equalNoCase(argument, "--test"); }

bool isUnknown(const char* argument) {
  std::string canonical;
  return !isGnuHelp(argument) && !isVersionSwitch(argument) && !isJsonSwitch(argument) &&
         isUnrecognisedArgument(canonicalArgument(argument, canonical));
}

// Whether the arguments ask for JSON Lines; a plain word is then the text to look for.
bool asksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (isJsonSwitch(argv[i])) return true;
  }
  return false;
}

StartupFailure refuse(const std::string& reason) { return {kExitUsage, {}, usageText() + reason}; }

// Whole seconds, 0 to 65535; anything else is no wait a user could have meant.
bool readSeconds(const std::string& text, std::uint16_t& seconds) {
  if (text.size() > 5) return false;
  const std::optional<std::uint16_t> value = platform::decimalValue<std::uint16_t>(text);
  if (!value) return false;
  seconds = *value;
  return true;
}

}  // namespace

int isFlagSwitch(const char* argument, const char* name) {
  return (hasPrefix(argument) && equalNoCase(argument + 1, name)) ? 1 : 0;
}

// For "/DROP:a.txt" the length is 4, so the separator is argument[5] and the value starts at
// argument[6]. A repeated switch overwrites the earlier value.
int takeSwitchValue(const char* argument, const char* name, std::string& destination) {
  if (!hasPrefix(argument)) return 0;
  const std::size_t length = std::strlen(name);
  // The length test must come first: the view takes length characters, which a shorter argument
  // does not have.
  if (std::strlen(argument + 1) <= length ||
      !equalNoCase(std::string_view(argument + 1, length), name))
    return 0;
  const char separator = argument[1 + length];
  if (separator != ':' && separator != '=') return 0;
  destination = argument + 2 + length;
  return 1;
}

int isUnrecognisedArgument(const char* argument) {
  if (!hasPrefix(argument)) return 1;
  const std::string_view rest(argument + 1);
  const std::size_t separator = rest.find_first_of(":=");
  for (const char* name : kSwitchNames) {
    const std::string_view known(name);
    // "/CRIT=x" passes: its separator is at 4, within the 9 letters of CRITERION, and those four
    // letters match.
    if (separator != std::string_view::npos) {
      if (separator <= known.size() &&
          equalNoCase(rest.substr(0, separator), known.substr(0, separator)))
        return 0;
    } else if (equalNoCase(rest, known)) {
      return 0;
    }
  }
  return 1;
}

int fdOptHas(const char* word) {
  const char* value = std::getenv("FDOPT");
  if (value == nullptr) return 0;
  std::string_view items(value);
  if (items.size() > kFdOptLimit) items = items.substr(0, kFdOptLimit);
  while (!items.empty()) {
    const std::size_t comma = items.find(',');
    const std::string_view item = items.substr(0, comma);
    if (!item.empty() && equalNoCase(item, word)) return 1;
    // npos + 1 wraps to 0, so without this break the last item would stay in the list and the loop
    // would never end.
    if (comma == std::string_view::npos) break;
    items.remove_prefix(comma + 1);
  }
  return 0;
}

std::string canonicalArgument(const char* argument) {
  std::string canonical;
  return canonicalArgument(argument, canonical);
}

const char* canonicalArgument(const char* argument, std::string& storage) {
  if (argument[0] != '-' || argument[1] != '-') return argument;
  const std::string_view rest(argument + 2);
  const std::size_t equals = rest.find('=');
  const std::string_view name = rest.substr(0, equals);
  for (const LongForm& form : kLongForms) {
    if (!equalNoCase(name, form.name)) continue;
    // A value where none belongs stays as typed: not understood. A valued form without its
    // value is the old switch without one.
    if (!form.valued && equals != std::string_view::npos) return argument;
    storage = "/";
    storage += form.switchName;
    if (equals != std::string_view::npos) storage += rest.substr(equals);
    return storage.c_str();
  }
  return argument;
}

std::string helpText() {
  std::string text = usageText();
  const std::string closing = "\nPlease consult documentation for more detail\n";
  const std::size_t at = text.rfind(closing);
  const std::string forms =
      "\nLong forms, and the switches for scripts:\n\n"
      "  --drop=<file>        /DROP:<file>\n"
      "  --criterion=<text>   /CRITERION:<text>    \"_\" stands for a blank\n"
      "  --no-mouse           /NOMOUSE             leave the mouse alone\n"
      "  --wait=<seconds>     /WAIT:<seconds>\n"
      "  --json [<text>]      print the entries the text finds as JSON Lines\n"
      "  --help               /?, /H, -h           this text\n"
      "  --version                                 name, version and licence\n";
  text.insert(at == std::string::npos ? text.size() : at, forms);
  return text;
}

std::string usageText() {
  return bannerText() +
         "\nCommand line parameters\n\n"
         "  /DROP:<file>    Create ASCII drop file after selection\n"
         "  /CRITERION:     Specifies search criterion\n"
         "  /WAIT:<seconds> How long a criterion waits for a nodelist rebuild (60; 0 = not)\n"
         "  --test <address> Tests the node over the Internet (binkp) and exits\n"
         "\nPlease consult documentation for more detail\n";
}

void printUsage() {
  std::fputs(usageText().c_str(), stdout);
  std::fflush(stdout);
}

void printVersion() {
  std::printf("%s %s\n%s", kProductName, kProductVersion, kLicenceNotice);
  std::fflush(stdout);
}

std::optional<int> answerHelpOrVersion(int argc, char** argv) {
  bool help = false;
  bool gnuHelp = false;
  bool version = false;
  const bool json = asksForJson(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (isTestSwitch(argv[i])) {
      ++i;
      continue;
    }
    // A switch that is not understood is reported with the configuration read, as always.
    if (isUnknown(argv[i]) && !(json && isPlainWord(argv[i]))) return std::nullopt;
    if (isHelpSwitch(argv[i])) help = true;
    if (isGnuHelp(argv[i])) gnuHelp = true;
    if (isVersionSwitch(argv[i])) version = true;
  }
  if (help) {
    std::fputs((gnuHelp ? helpText() : usageText()).c_str(), stdout);
    std::fflush(stdout);
    return kExitUsage;
  }
  if (version) {
    printVersion();
    return kVersionShown;
  }
  return std::nullopt;
}

std::string dropFileArgument(int argc, char** argv) {
  std::string drop;
  std::string canonical;
  for (int i = 1; i < argc; ++i)
    takeSwitchValue(canonicalArgument(argv[i], canonical), "DROP", drop);
  return drop;
}

StartupResult<Options> parseOptions(int argc, char** argv) {
  Options options;
  bool help = false;
  bool gnuHelp = false;
  bool dropSeen = false;
  bool criterionSeen = false;
  std::string drop;
  std::string criterion;
  bool waitSeen = false;
  std::string wait;
  bool testSeen = false;
  std::string test;
  const char* unrecognised = nullptr;
  const char* bareDrop = nullptr;
  const char* bareValued = nullptr;
  const char* secondWord = nullptr;
  options.json = asksForJson(argc, argv);
  std::string canonical;
  // The program name is never a switch (on Linux it starts with "/").
  for (int i = 1; i < argc; ++i) {
    if (isTestSwitch(argv[i])) {
      testSeen = true;
      if (i + 1 < argc) test = argv[++i];
      continue;
    }
    const char* argument = canonicalArgument(argv[i], canonical);
    if (isHelpSwitch(argument)) help = true;
    if (isGnuHelp(argument)) gnuHelp = true;
    if (isFlagSwitch(argument, "NOMOUSE")) options.noMouse = true;
    if (takeSwitchValue(argument, "DROP", drop)) dropSeen = true;
    // Without a value a script's drop file would silently stay unwritten.
    if (isFlagSwitch(argument, "DROP")) bareDrop = argv[i];
    // "--wait 30" would leave the 30 to be read as the text to look for.
    if (isFlagSwitch(argument, "WAIT") ||
        (isFlagSwitch(argument, "CRITERION") && std::string_view(argv[i]).starts_with("--"))) {
      bareValued = argv[i];
    }
    if (takeSwitchValue(argument, "CRITERION", criterion)) criterionSeen = true;
    if (takeSwitchValue(argument, "WAIT", wait)) waitSeen = true;
    if (options.json && isPlainWord(argv[i])) {
      if (criterionSeen) secondWord = argv[i];
      criterion = argv[i];
      criterionSeen = true;
      continue;
    }
    if (isUnknown(argv[i])) unrecognised = argv[i];
  }
  if (fdOptHas("NOMOUSE")) options.noMouse = true;

  if (unrecognised != nullptr) {
    return refuse("\nCould not understand command line parameter :" +
                  platform::asciiUpperCased(unrecognised) + "\n");
  }
  if (help) return StartupFailure{kExitUsage, {}, gnuHelp ? helpText() : usageText()};
  if (secondWord != nullptr) {
    return refuse("\nOne text to look for, not two: " + std::string(secondWord) + "\n");
  }
  // The nodelist is CP437; a script (and the JSON it got) writes UTF-8. Bytes that are no
  // UTF-8 are taken as CP437 already.
  if (const std::optional<std::string> stored = platform::utf8ToCp437(criterion)) {
    criterion = *stored;
  }
  // A cut file name or criterion would silently mean something else: refuse it.
  constexpr std::size_t kValueLimit = kOptionTextSize - 1;
  const char* fdOpt = std::getenv("FDOPT");
  if (drop.size() > kValueLimit) return refuse("\nThe /DROP value is longer than 71 characters\n");
  if (criterion.size() > kValueLimit)
    return refuse("\nThe /CRITERION value is longer than 71 characters\n");
  if (fdOpt != nullptr && std::strlen(fdOpt) > kFdOptLimit)
    return refuse("\nThe FDOPT environment variable is longer than 511 characters\n");
  if (criterionSeen && criterion.empty())
    return refuse("\nNo Criterion specified, but /CRITERION used\n");
  if ((dropSeen && drop.empty()) || bareDrop != nullptr)
    return refuse("\nNo Drop File specified, but /DROP used\n");
  if (bareValued != nullptr) {
    const bool isWait =
        platform::asciiUpperCased(canonicalArgument(bareValued).substr(1)) == "WAIT";
    return refuse("\n" + std::string(bareValued) + " needs its value: " +
                  (isWait ? "/WAIT:<seconds> or --wait=<seconds>\n"
                          : "/CRITERION:<text> or --criterion=<text>\n"));
  }
  if (testSeen && test.empty()) return refuse("\nNo address specified, but --test used\n");
  // Their answer is on stdout: a drop file would say "0" beside a node found.
  if (dropSeen && (options.json || testSeen)) {
    return refuse(std::string("\n/DROP does not go with ") + (testSeen ? "--test" : "--json") +
                  ": the answer is on the standard output\n");
  }
  if (test.size() > kValueLimit) return refuse("\nThe --test value is longer than 71 characters\n");
  if (waitSeen && !readSeconds(wait, options.waitSeconds)) {
    return refuse("\nThe /WAIT value is not a number of seconds from 0 to 65535: " + wait + "\n");
  }

  for (char& c : criterion) {
    if (c == '_') c = ' ';
  }
  options.dropFileName = drop;
  options.searchCriterion = criterion;
  options.testAddress = test;
  return options;
}
