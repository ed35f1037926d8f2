#include "compile_options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace compile {
namespace {

// An option of the command line: its names, its value and what it sets. The table below is
// both the parser and the option part of --help.
struct OptionRow {
  const char* name;
  const char* alias;      // another name, not shown in --help (nullptr: none)
  const char* valueName;  // nullptr: a flag, which takes no value
  const char* help;       // its lines in --help, '\n' between them
  // Sets the option from its value (empty for a flag); an error text when it cannot be used.
  std::string (*apply)(CompileOptions& o, const std::string& value);
  bool endsParsing = false;       // --help and --version: the rest of the line does not matter
  bool takesInlineValue = false;  // a flag that lets "--flag=x" pass (as it always did)
};

std::string needsValue(const std::string& value, std::string& target, const char* error) {
  target = value;
  return value.empty() ? error : "";
}

std::optional<long> parseInt(const std::string& s) {
  long v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// A number from low to high for an option; the error names them.
template <class T>
std::string numberIn(const std::string& value, long low, long high, T& target,
                     const std::string& error) {
  const std::optional<long> n = parseInt(value);
  if (!n || *n < low || *n > high) return error;
  target = static_cast<T>(*n);
  return "";
}

const std::vector<OptionRow>& optionTable() {
  static const std::vector<OptionRow> table = {
      {"-o", "--output", "DIR",
       "output folder (default: $XDG_DATA_HOME/tessary, that is\n"
       "~/.local/share/tessary, with SETUP.FD when --home is given);\n"
       "written beside it, then renamed",
       [](CompileOptions& o, const std::string& v) {
         return needsValue(v, o.outputDir, "-o needs a folder");
       }},
      {"--diff", nullptr, "FILE",
       "NODEDIFF to apply to the list it names first (may repeat, in\n"
       "order)",
       [](CompileOptions& o, const std::string& v) {
         o.diffs.push_back(v);
         return std::string();
       }},
      {"--name", nullptr, "FILE=NAME",
       "the network name of that list (default: the words before\n"
       "\"Nodelist\" in its first line, else its base name)",
       [](CompileOptions& o, const std::string& v) {
         const auto eq = v.rfind('=');
         if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
           return "--name needs FILE=NAME, not \"" + v + "\"";
         }
         o.names.emplace_back(v.substr(0, eq), v.substr(eq + 1));
         return std::string();
       }},
      {"--private", nullptr, "FILE", "private nodelist, stored as FDNET.PVT (may repeat)",
       [](CompileOptions& o, const std::string& v) {
         o.privateLists.push_back(v);
         return std::string();
       }},
      {"--points", nullptr, "FILE", "Boss-format point list, stored as FDPOINT.PVT (may repeat)",
       [](CompileOptions& o, const std::string& v) {
         o.pointLists.push_back(v);
         return std::string();
       }},
      {"--nodes", nullptr, "FILE",
       "nodes kept as FDNODE.FDA records, one a line:\n"
       "address|system|location|sysop|phone|baud|flags|cost",
       [](CompileOptions& o, const std::string& v) {
         o.nodesFile = v;
         return std::string();
       }},
      {"--phone", nullptr, "FILE", "the mailer's control file: DIAL and COST -> PHONE.FDX/.FDA",
       [](CompileOptions& o, const std::string& v) {
         o.phoneFile = v;
         return std::string();
       }},
      {"--extension", nullptr, "EXT",
       "extension of the stored NODELIST.<EXT> (default: the list's;\n"
       "after --diff, the new day number)",
       [](CompileOptions& o, const std::string& v) {
         return needsValue(v, o.extension, "--extension needs 1 to 3 characters");
       }},
      {"--setup", nullptr, nullptr, "also write DIR/SETUP.FD pointing at DIR (needs --home)",
       [](CompileOptions& o, const std::string&) {
         o.setup = true;
         return std::string();
       }},
      {"--home", nullptr, "Z:N/F", "the system's own address for SETUP.FD",
       [](CompileOptions& o, const std::string& v) {
         o.home = parseAddress(v);
         return o.home ? std::string() : "--home needs an address Z:N/F, not \"" + v + "\"";
       }},
      {"--dos-path", nullptr, "PATH", "SETUP.FD names the database folder so (C:\\FD\\NODELIST)",
       [](CompileOptions& o, const std::string& v) {
         return needsValue(v, o.dosPath, "--dos-path needs a path");
       }},
      {"--dos-semaphore", nullptr, "PATH",
       "SETUP.FD names this semaphore folder (default: that of\n"
       "--semaphore, else none)",
       [](CompileOptions& o, const std::string& v) {
         return needsValue(v, o.dosSemaphore, "--dos-semaphore needs a path");
       }},
      {"--semaphore", nullptr, "DIR",
       "where running browsers look for FDNC.NOW (default: the\n"
       "folder the target's SETUP.FD names, else the target);\n"
       "with --setup, SETUP.FD names it too",
       [](CompileOptions& o, const std::string& v) {
         return needsValue(v, o.semaphoreDir, "--semaphore needs a folder");
       }},
      {"--no-wait", nullptr, nullptr, "replace a database without waiting for browsers",
       [](CompileOptions& o, const std::string&) {
         o.noWait = true;
         return std::string();
       }},
      {"--ignore-crc", nullptr, nullptr,
       "compile a list whose text does not have the CRC its first\n"
       "line names (a damaged or cut download) anyway",
       [](CompileOptions& o, const std::string&) {
         o.ignoreCrc = true;
         return std::string();
       },
       false, true},
      {"--history", nullptr, "FOLDER",
       "build HISTORY, what changed from list to list, from the older\n"
       "lists in FOLDER (plain or ZIP; may repeat); without NODELIST\n"
       "the newest of them is compiled",
       [](CompileOptions& o, const std::string& v) {
         if (v.empty()) return std::string("--history needs a folder");
         o.historyFolders.push_back(v);
         return std::string();
       }},
      {"--history-keep", nullptr, "N", "lists' worth of changes HISTORY keeps (default 104)",
       [](CompileOptions& o, const std::string& v) {
         return numberIn(v, 1, 100000, o.historyKeep, "--history-keep needs 1 to 100000");
       }},
      {"--country", nullptr, "N", "own country code (default 0: no dial strings)",
       [](CompileOptions& o, const std::string& v) {
         return numberIn(v, 0, 65535, o.country, "--country needs 0 to 65535");
       }},
      {"--layout", nullptr, "0|1", "older or newer database layout (default 1)",
       [](CompileOptions& o, const std::string& v) {
         return numberIn(v, 0, 1, o.layout, "--layout needs 0 or 1");
       }},
      {"--page-entries", nullptr, "N", "at most N entries per index page, 1 to 32 (default 32)",
       [](CompileOptions& o, const std::string& v) {
         return numberIn(v, 1, 32, o.pageEntries, "--page-entries needs 1 to 32");
       }},
      {"--quiet", nullptr, nullptr, "no summary and no progress",
       [](CompileOptions& o, const std::string&) {
         o.quiet = true;
         return std::string();
       }},
      {"--help", "-h", nullptr, "this text",
       [](CompileOptions& o, const std::string&) {
         o.help = true;
         return std::string();
       },
       true, true},
      {"--version", nullptr, nullptr, "the name and version",
       [](CompileOptions& o, const std::string&) {
         o.version = true;
         return std::string();
       },
       true},
  };
  return table;
}

const OptionRow* findOption(const std::string& arg) {
  for (const OptionRow& row : optionTable()) {
    if (arg == row.name || (row.alias != nullptr && arg == row.alias)) return &row;
  }
  return nullptr;
}

// The option lines of --help: the name and value in a column of 21, then the text, its
// further lines under its first.
std::string optionHelp() {
  constexpr size_t kTextColumn = 21;
  std::string out;
  for (const OptionRow& row : optionTable()) {
    std::string left = row.name;
    if (row.valueName != nullptr) left += std::string(" ") + row.valueName;
    left.resize(std::max(left.size() + 1, kTextColumn), ' ');
    std::string_view help = row.help;
    bool first = true;
    while (!help.empty() || first) {
      const size_t end = std::min(help.find('\n'), help.size());
      out += "  " + (first ? left : std::string(kTextColumn, ' ')) +
             std::string(help.substr(0, end)) + "\n";
      help.remove_prefix(std::min(end + 1, help.size()));
      first = false;
    }
  }
  return out;
}

}  // namespace

std::string usageText() {
  return "Usage: tessary-compile [options] NODELIST...\n"
         "Builds a nodelist database (NODELIST.FDX, USERLIST.FDX, PHONE.FDX, PHONE.FDA and\n"
         "the node records) from FidoNet-style nodelists, one a network. Each NODELIST may be a\n"
         "ZIP archive of one, or a folder: the newest list of each network in it is taken. The\n"
         "first list is the main one; the others are stored in FDNET.PVT.\n"
         "\n" +
         optionHelp() +
         "\n"
         "Exit codes: 0 done (warnings allowed), 1 an input or the output cannot be used,\n"
         "2 bad options. Stopped by SIGINT, SIGTERM, SIGHUP or SIGPIPE (its output closed)\n"
         "it tidies up, leaves the old database as it was and ends by that signal.\n";
}

namespace {

bool parseOptionsInto(const std::vector<std::string>& args, CompileOptions& o, std::string& error) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      auto eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    if (const OptionRow* row = findOption(arg)) {
      std::string value;
      if (row->valueName != nullptr) {
        if (inlineValue) {
          value = *inlineValue;
        } else if (i + 1 < args.size()) {
          value = args[++i];
        } else {
          error = arg + " needs a value";
          return false;
        }
      } else if (inlineValue && !row->takesInlineValue) {
        error = arg + " takes no value";
        return false;
      }
      error = row->apply(o, value);
      if (!error.empty()) return false;
      if (row->endsParsing) return true;
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      error = "unknown option " + arg;
      return false;
    } else {
      if (std::find(o.nodelists.begin(), o.nodelists.end(), arg) != o.nodelists.end()) {
        error = "NODELIST given twice: " + arg;
        return false;
      }
      o.nodelists.push_back(arg);
    }
  }
  if (o.nodelists.empty() && !o.historyFolders.empty()) {
    o.nodelists.push_back(o.historyFolders.back());
  }
  if (o.nodelists.empty()) {
    error = "no NODELIST given";
    return false;
  }
  if (o.outputDir.empty()) {
    // Where the browser looks when there is no FD and no SETUP.FD in the current directory,
    // so that compiling and browsing need nothing else.
    o.outputDir = platform::defaultDataFolder();
    if (o.outputDir.empty()) {
      error = "no output folder given (-o DIR), and no HOME for the default one";
      return false;
    }
    o.defaultFolder = true;
    if (o.home) o.setup = true;
  }
  if (o.setup && !o.home) {
    error = "--setup needs --home Z:N/F";
    return false;
  }
  if (!o.setup && (!o.dosPath.empty() || !o.dosSemaphore.empty())) {
    error = std::string(o.dosPath.empty() ? "--dos-semaphore" : "--dos-path") +
            " is a path for SETUP.FD and needs --setup";
    return false;
  }
  return true;
}

}  // namespace

Result<CompileOptions> parseOptions(const std::vector<std::string>& args) {
  CompileOptions options;
  std::string error;
  if (!parseOptionsInto(args, options, error)) return Failure{error};
  return options;
}

}  // namespace compile
