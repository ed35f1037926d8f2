#include "startup/setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/files/files.h"
#include "startup/exit_codes.h"
#include "startup/task_number.h"

namespace {

namespace layout = nodelist::format::setup_file;

// A text up to its terminator, cut at 71 characters and at the end of the image.
std::string textAt(std::span<const std::uint8_t> image, std::size_t at) {
  std::string text;
  for (std::size_t i = 0; i < kSetupTextSize - 1 && at + i < image.size() && image[at + i] != 0;
       ++i) {
    text += static_cast<char>(image[at + i]);
  }
  return text;
}

using platform::equalNoCase;

std::string formatted(const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string macroValue(const std::string& name, std::string_view systemPath) {
  if (equalNoCase(name, "SYSPATH")) return std::string(systemPath);
  if (equalNoCase(name, "PADTASK")) return formatted("%03u", taskNumberFromEnvironment());
  const bool yyyy = equalNoCase(name, "YYYY");
  const bool yy = equalNoCase(name, "YY");
  const bool dd = equalNoCase(name, "DD");
  const bool mm = equalNoCase(name, "MM");
  if (yyyy || yy || dd || mm) {
    const platform::LocalDate today = platform::localDate(platform::clock().calendarSeconds());
    if (yyyy) return formatted("%u", static_cast<unsigned>(today.year));
    // Years since 1900, not the year modulo 100: 2003 is "103", as FrontDoor has it.
    if (yy) return formatted("%02u", static_cast<unsigned>(today.year - 1900));
    if (dd) return formatted("%02u", static_cast<unsigned>(today.day));
    return formatted("%02u", static_cast<unsigned>(today.month));
  }
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

// The file a message is about, as the user would look for it.
std::string shownPath(const std::string& dosName) {
  const platform::HostPath host = platform::toHostPath(dosName);
  return host.ok ? platform::absoluteHostPath(host.path) : dosName;
}

// dosName empty: no file was opened yet.
StartupFailure loadFailure(const std::string& why, const std::string& dosName = {}) {
  std::string out = "\nUnable to load SETUP.FD\n" + why + "\n";
  if (!dosName.empty()) out += "Could not use " + shownPath(dosName) + "\n";
  return {kExitSetupNotLoaded, {}, out};
}

struct Candidate {
  std::string dosName;
  const char* where;  // for the message
};

// FD's folder when FD is set; otherwise the current directory, then our own data folder.
std::vector<Candidate> setupCandidates() {
  if (std::getenv("FD") != nullptr) return {{setupFileName(), "from FD"}};
  std::vector<Candidate> candidates = {{setupFileName(), "the current directory"}};
  const std::string folder = platform::defaultDataFolder();
  if (!folder.empty()) candidates.push_back({folder + "/SETUP.FD", "Tessary's data folder"});
  return candidates;
}

StartupFailure openFailure(const std::vector<Candidate>& tried,
                           const platform::FileFailure& failure) {
  const std::string why = failure.missingVariable.empty()
                              ? platform::errorText(failure.error)
                              : "no directory for its drive, set " + failure.missingVariable;
  std::string paths;
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (i > 0) paths += i + 1 == tried.size() ? " and " : ", ";
    paths += shownPath(tried[i].dosName) + " (" + tried[i].where + ")";
  }
  StartupFailure result{kExitSetupNotLoaded,
                        "Unable to open SETUP.FD: " + why + "\nTried " + paths + "\n",
                        "\nEnsure you have defined your FD environment variable or that your "
                        "SETUP.FD\nis in the current directory.\n"};
  if (std::getenv("FD") == nullptr && platform::defaultDataFolder().empty()) {
    // Say why the folder that tessary-compile fills was not looked in.
    result.err +=
        "Tessary's data folder is not known: set HOME, or XDG_DATA_HOME to an absolute path\n";
  }
  if (tried.size() > 1) {
    result.out += "Without FrontDoor, make one with: tessary-compile NODELIST --home Z:N/F\n";
  }
  return result;
}

}  // namespace

std::string expandMacros(std::string_view text, std::size_t limit, std::string_view systemPath) {
  std::string result;
  if (limit == 0) return result;
  const std::size_t room = limit - 1;
  std::size_t i = 0;
  while (i < text.size() && result.size() < room) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '[') {
      const std::size_t nameStart = i + 2;
      std::size_t close = text.find(']', nameStart);
      if (close == std::string_view::npos) close = text.size();
      const std::string name(text.substr(nameStart, close - nameStart));
      if (!name.empty()) result += macroValue(name, systemPath);
      i = close < text.size() ? close + 1 : text.size();
    } else {
      result += text[i++];
    }
  }
  if (result.size() > room) result.resize(room);
  return result;
}

std::string setupFileName() {
  const char* fd = std::getenv("FD");
  if (fd == nullptr) return "SETUP.FD";
  return std::string(fd) + "\\SETUP.FD";
}

StartupResult<SetupValues> applySetupImage(std::span<const std::uint8_t> image) {
  if (image.size() < kSetupImageSize) return StartupFailure{kExitSetupNotLoaded, {}, {}};
  if (platform::readLe32(image, layout::kVersion.offset) < kOldestSetupStamp) {
    return StartupFailure{kExitSetupTooOld,
                          {},
                          "\nThis version only runs on FrontDoor 2.30 or equivalent or above\n"};
  }
  SetupValues setup;
  setup.homeZone = platform::readLe16(image, layout::kHomeZone.offset);
  setup.homeNet = platform::readLe16(image, layout::kHomeNet.offset);
  setup.homeNode = platform::readLe16(image, layout::kHomeNode.offset);
  setup.homePoint = platform::readLe16(image, layout::kHomePoint.offset);
  for (std::size_t i = 0; i < setup.colourTable.size(); ++i)
    setup.colourTable[i] = image[layout::kColours.offset + i];
  // The system path first: the other two may insert it through $[SYSPATH].
  const std::string system = textAt(image, layout::kSystemPath.offset);
  setup.systemPath = expandMacros(system, kSetupTextSize, system);
  setup.semaphorePath =
      expandMacros(textAt(image, layout::kSemaphorePath.offset), kSetupTextSize, setup.systemPath);
  setup.nodelistPath =
      expandMacros(textAt(image, layout::kNodelistPath.offset), kSetupTextSize, setup.systemPath);
  if (setup.semaphorePath.empty()) setup.semaphorePath = setup.systemPath;
  setup.freezeCheckInterval = image[layout::kFreezeInterval.offset];
  return setup;
}

StartupResult<SetupValues> readSetup() {
  const char* fd = std::getenv("FD");
  if (fd != nullptr && std::strlen(fd) > kFdVariableLimit) {
    // The name would not fit FrontDoor's 71 characters; a cut one names another directory.
    return loadFailure("The FD environment variable is longer than " +
                       std::to_string(kFdVariableLimit) + " characters");
  }
  platform::FileSystem& files = platform::fileSystem();
  const std::vector<Candidate> candidates = setupCandidates();
  std::unique_ptr<platform::FileHandle> file;
  std::vector<Candidate> tried;
  for (const Candidate& candidate : candidates) {
    tried.push_back(candidate);
    file = files.openRead(candidate.dosName);
    // Only a missing file sends us on; one that is there but unreadable is the answer.
    if (file != nullptr || files.lastFailure().error != ENOENT ||
        !files.lastFailure().missingVariable.empty())
      break;
  }
  if (file == nullptr) return openFailure(tried, files.lastFailure());
  const std::string name = tried.back().dosName;

  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[kSetupImageSize]);
  if (image == nullptr)
    return StartupFailure{kExitSetupNotLoaded, {}, "\nUnable to load SETUP.FD\n"};
  const long got = file->read(image.get(), kSetupImageSize);
  if (got < 0) return loadFailure("Reading it failed: " + platform::errorText(file->error()), name);
  file.reset();
  if (static_cast<std::size_t>(got) < kSetupImageSize) {
    // Values from a short file would be read from beyond its end.
    return loadFailure("The file has " + std::to_string(got) +
                           " bytes; FrontDoor's SETUP.FD has at least " +
                           std::to_string(kSetupImageSize),
                       name);
  }
  StartupResult<SetupValues> setup =
      applySetupImage(std::span<const std::uint8_t>(image.get(), kSetupImageSize));
  if (!setup.ok() && setup.failure().exitCode == kExitSetupTooOld) {
    StartupFailure failure = setup.failure();
    failure.out += "Could not use " + shownPath(name) + "\n";
    return failure;
  }
  return setup;
}
