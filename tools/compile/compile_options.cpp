#include "compile_options.h"

#include <algorithm>
#include <charconv>

#include "platform/files/files.h"

namespace compile {
namespace {

std::optional<long> parseInt(const std::string& s) {
  long v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string usageText() {
  return "Usage: tessary-compile [options] NODELIST...\n"
         "Builds a nodelist database (NODELIST.FDX, USERLIST.FDX, PHONE.FDX, PHONE.FDA and\n"
         "the node records) from FidoNet-style nodelists, one a network. Each NODELIST may be a\n"
         "ZIP archive of one, or a folder: the newest list of each network in it is taken. The\n"
         "first list is the main one; the others are stored in FDNET.PVT.\n"
         "\n"
         "  -o DIR               output folder (default: $XDG_DATA_HOME/tessary, that is\n"
         "                       ~/.local/share/tessary, with SETUP.FD when --home is given);\n"
         "                       written beside it, then renamed\n"
         "  --diff FILE          NODEDIFF to apply to the list it names first (may repeat, in\n"
         "                       order)\n"
         "  --name FILE=NAME     the network name of that list (default: the words before\n"
         "                       \"Nodelist\" in its first line, else its base name)\n"
         "  --private FILE       private nodelist, stored as FDNET.PVT (may repeat)\n"
         "  --points FILE        Boss-format point list, stored as FDPOINT.PVT (may repeat)\n"
         "  --nodes FILE         nodes kept as FDNODE.FDA records, one a line:\n"
         "                       address|system|location|sysop|phone|baud|flags|cost\n"
         "  --phone FILE         the mailer's control file: DIAL and COST -> PHONE.FDX/.FDA\n"
         "  --extension EXT      extension of the stored NODELIST.<EXT> (default: the list's;\n"
         "                       after --diff, the new day number)\n"
         "  --setup              also write DIR/SETUP.FD pointing at DIR (needs --home)\n"
         "  --home Z:N/F         the system's own address for SETUP.FD\n"
         "  --dos-path PATH      SETUP.FD names the database folder so (C:\\FD\\NODELIST)\n"
         "  --dos-semaphore PATH SETUP.FD names this semaphore folder (default: that of\n"
         "                       --semaphore, else none)\n"
         "  --semaphore DIR      where running browsers look for FDNC.NOW (default: the\n"
         "                       folder the target's SETUP.FD names, else the target);\n"
         "                       with --setup, SETUP.FD names it too\n"
         "  --no-wait            replace a database without waiting for browsers\n"
         "  --ignore-crc         compile a list whose text does not have the CRC its first\n"
         "                       line names (a damaged or cut download) anyway\n"
         "  --country N          own country code (default 0: no dial strings)\n"
         "  --layout 0|1         older or newer database layout (default 1)\n"
         "  --page-entries N     at most N entries per index page, 1 to 32 (default 32)\n"
         "  --quiet              no summary and no progress\n"
         "  --help               this text\n"
         "  --version            the name and version\n"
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
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto flag = [&]() {
      if (inlineValue) {
        error = arg + " takes no value";
        return false;
      }
      return true;
    };
    std::string v;
    if (arg == "-o" || arg == "--output") {
      if (!value(o.outputDir)) return false;
      if (o.outputDir.empty()) {
        error = "-o needs a folder";
        return false;
      }
    } else if (arg == "--diff") {
      if (!value(v)) return false;
      o.diffs.push_back(v);
    } else if (arg == "--name") {
      if (!value(v)) return false;
      const auto eq = v.rfind('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
        error = "--name needs FILE=NAME, not \"" + v + "\"";
        return false;
      }
      o.names.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (arg == "--private") {
      if (!value(v)) return false;
      o.privateLists.push_back(v);
    } else if (arg == "--points") {
      if (!value(v)) return false;
      o.pointLists.push_back(v);
    } else if (arg == "--nodes") {
      if (!value(o.nodesFile)) return false;
    } else if (arg == "--phone") {
      if (!value(o.phoneFile)) return false;
    } else if (arg == "--extension") {
      if (!value(o.extension)) return false;
      if (o.extension.empty()) {
        error = "--extension needs 1 to 3 characters";
        return false;
      }
    } else if (arg == "--setup") {
      if (!flag()) return false;
      o.setup = true;
    } else if (arg == "--dos-path") {
      if (!value(o.dosPath)) return false;
      if (o.dosPath.empty()) {
        error = "--dos-path needs a path";
        return false;
      }
    } else if (arg == "--dos-semaphore") {
      if (!value(o.dosSemaphore)) return false;
      if (o.dosSemaphore.empty()) {
        error = "--dos-semaphore needs a path";
        return false;
      }
    } else if (arg == "--semaphore") {
      if (!value(o.semaphoreDir)) return false;
      if (o.semaphoreDir.empty()) {
        error = "--semaphore needs a folder";
        return false;
      }
    } else if (arg == "--ignore-crc") {
      o.ignoreCrc = true;
    } else if (arg == "--no-wait") {
      if (!flag()) return false;
      o.noWait = true;
    } else if (arg == "--home") {
      if (!value(v)) return false;
      o.home = parseAddress(v);
      if (!o.home) {
        error = "--home needs an address Z:N/F, not \"" + v + "\"";
        return false;
      }
    } else if (arg == "--country") {
      if (!value(v)) return false;
      auto n = parseInt(v);
      if (!n || *n < 0 || *n > 65535) {
        error = "--country needs 0 to 65535";
        return false;
      }
      o.country = static_cast<uint16_t>(*n);
    } else if (arg == "--layout") {
      if (!value(v)) return false;
      auto n = parseInt(v);
      if (!n || (*n != 0 && *n != 1)) {
        error = "--layout needs 0 or 1";
        return false;
      }
      o.layout = static_cast<int>(*n);
    } else if (arg == "--page-entries") {
      if (!value(v)) return false;
      auto n = parseInt(v);
      if (!n || *n < 1 || *n > 32) {
        error = "--page-entries needs 1 to 32";
        return false;
      }
      o.pageEntries = static_cast<int>(*n);
    } else if (arg == "--quiet") {
      if (!flag()) return false;
      o.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
      return true;
    } else if (arg == "--version") {
      if (!flag()) return false;
      o.version = true;
      return true;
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
