#include "freeze.h"

#include <cerrno>
#include <iomanip>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include "output_folder.h"
#include "platform/byte_reader.h"
#include "platform/files/files.h"
#include "platform/process.h"
#include "setup_file.h"
#include "startup/setup.h"

namespace compile {
namespace fs = std::filesystem;

namespace {

// A folder text as the browser completes it before it adds a file name.
std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':') {
    folder += '\\';
  }
  return folder;
}

std::string uniqueToken() {
  std::random_device random;
  std::ostringstream s;
  s << std::hex << std::setfill('0');
  for (int i = 0; i < 4; ++i) s << std::setw(8) << random();
  return s.str();
}

// Busy files of browsers that still hold the database (or ended without removing theirs).
std::vector<std::string> busyFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (busyFileName(name)) names.push_back(name);
  }
  return names;
}

// The first words of the semaphore we write; the process and machine follow, so a later
// compile can tell one left by a killed run from one still in use.
constexpr std::string_view kOwnText =
    "tessary-compile freezes the nodelist while it replaces the database; process ";
// Longer than any text we write; a bigger file is not ours.
constexpr std::size_t kOwnTextLimit = 512;

struct Maker {
  long pid = 0;
  std::string host;
};

// Who made an FDNC.NOW of ours ("... process <pid> on <host>; <token>"); nothing for any other.
std::optional<Maker> makerOf(std::string_view text) {
  if (text.substr(0, kOwnText.size()) != kOwnText) return std::nullopt;
  text.remove_prefix(kOwnText.size());
  Maker m;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
    m.pid = m.pid * 10 + (text[digits] - '0');
    ++digits;
  }
  text.remove_prefix(digits);
  constexpr std::string_view kOn = " on ";
  if (digits == 0 || text.substr(0, kOn.size()) != kOn) return std::nullopt;
  text.remove_prefix(kOn.size());
  const std::size_t end = text.find("; ");
  if (end == std::string_view::npos) return std::nullopt;
  m.host = std::string(text.substr(0, end));
  return m;
}

enum class SetupRead { kMissing, kUnusable, kRead };

struct SetupFound {
  SetupRead read = SetupRead::kMissing;
  SetupValues values;  // when read
};

// Reads a SETUP.FD (DOS or host name) into the values browsers take from it.
SetupFound readSetupAt(const std::string& name) {
  std::unique_ptr<platform::FileHandle> file = platform::fileSystem().openRead(name);
  if (file == nullptr) return {};
  std::vector<uint8_t> image(kSetupImageSize);
  const long got = file->read(image.data(), image.size());
  if (got != static_cast<long>(image.size()) ||
      platform::readLe32(image, kSetupVersion) < kOldestSetupStamp)
    return {SetupRead::kUnusable, {}};
  const StartupResult<SetupValues> setup = applySetupImage(image);
  if (!setup) return {SetupRead::kUnusable, {}};
  return {SetupRead::kRead, setup.value()};
}

// True when the folder a SETUP.FD names (DOS or host text) is the target.
bool namesFolder(const std::string& folder, const fs::path& target) {
  const platform::HostPath host = platform::toHostPath(folder);
  std::error_code ec;
  return host.ok && !host.path.empty() && fs::equivalent(host.path, target, ec);
}

std::string alreadyThere(const std::string& shownFolder) {
  return std::string(kFreezeSemaphore) + " already exists in " + shownFolder +
         ": the mailer or another compile is rebuilding this nodelist, or it was frozen by"
         " hand. Try again once it is gone; remove it yourself only when nothing is"
         " rebuilding";
}

}  // namespace

Result<FreezePlan> planFreeze(const fs::path& target, const std::string& semaphoreOption) {
  FreezePlan plan;
  std::vector<std::string> warnings;
  platform::FileSystem& files = platform::fileSystem();
  // Without a database there, no browser can hold one.
  if (!files.findFile(target.string(), "NODELIST.FDX")) return plan;
  plan.needed = true;

  int interval = kSetupFreezeSeconds;
  std::string folder;
  std::string origin = "the target folder";
  std::string setupName = (target / "SETUP.FD").string();
  SetupFound setup = readSetupAt(setupName);
  if (setup.read == SetupRead::kUnusable) {
    warnings.push_back(setupName + " is no usable SETUP.FD; browsers are told to let go in " +
                       target.string());
  } else if (setup.read == SetupRead::kMissing) {
    // Then the browsers read another one, found as they find it ($FD, else the working
    // folder): the mailer's own, with the nodelist in a folder of its own. It is theirs when
    // it names this folder.
    setupName = setupFileName();
    setup = readSetupAt(setupName);
    if (setup.read != SetupRead::kRead || !namesFolder(setup.values.nodelistPath, target)) {
      setup.read = SetupRead::kMissing;
    }
  }
  if (setup.read == SetupRead::kRead) {
    interval = setup.values.freezeCheckInterval;
    folder =
        setup.values.semaphorePath;  // the system path when it names none, as the browser has it
    origin = setupName;
    if (folder.empty()) {
      warnings.push_back(setupName +
                         " names no semaphore or system folder; browsers started with it"
                         " look in their working folder, which cannot be known here");
    }
  }
  if (!semaphoreOption.empty()) {
    folder = fs::absolute(semaphoreOption).lexically_normal().string();
    origin = "--semaphore";
  }
  if (folder.empty()) folder = target.string();
  folder = withSeparator(folder);

  const platform::HostPath host = platform::toHostPath(folder);
  if (!host.ok) {
    return Failure{"the semaphore folder " + folder + " (from " + origin +
                   ") is on a drive without a folder here: set " + host.missingVariable +
                   " or give --semaphore DIR"};
  }
  std::error_code ec;
  if (!fs::is_directory(host.path, ec)) {
    return Failure{
        "the semaphore folder " + host.path + " (from " + origin +
        ") is not a folder, so browsers could not be told to let go of the database: create"
        " it, or name the folder they look in with --semaphore DIR"};
  }
  plan.semaphoreText = folder;
  plan.shownFolder = host.path;
  plan.waitSeconds = interval + 1;
  Result<FreezePlan> planned(plan);
  planned.warnings = std::move(warnings);
  return planned;
}

Result<> Freeze::takeOverLeftover(const FreezePlan& plan) {
  platform::FileSystem& files = platform::fileSystem();
  const std::string name = plan.semaphoreText + kFreezeSemaphore;
  std::string text;
  if (std::unique_ptr<platform::FileHandle> file = files.openRead(name)) {
    text.resize(kOwnTextLimit + 1);
    const long got = file->read(text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  const std::optional<Maker> maker = text.size() <= kOwnTextLimit ? makerOf(text) : std::nullopt;
  if (!maker || maker->host != platform::hostName()) {
    return Failure{alreadyThere(plan.shownFolder)};
  }
  const std::string process = "process " + std::to_string(maker->pid);
  if (!platform::processGone(maker->pid)) {
    return Failure{std::string(kFreezeSemaphore) + " in " + plan.shownFolder +
                   " belongs to a compile still running (" + process +
                   "), which is replacing this database; try again when it has finished"};
  }
  if (!files.remove(name)) {
    return Failure{std::string(kFreezeSemaphore) + " in " + plan.shownFolder +
                   " was left by a compile that no longer runs (" + process +
                   ") but cannot be removed: " + platform::errorText(files.lastFailure().error)};
  }
  Result<> tookOver;
  tookOver.warnings.push_back(
      std::string(kFreezeSemaphore) + " in " + plan.shownFolder +
      " was left by a compile that no longer runs (" + process +
      ", killed before it could tidy up); this compile takes it over and removes it");
  return tookOver;
}

Result<> Freeze::begin(const FreezePlan& plan) {
  platform::FileSystem& files = platform::fileSystem();
  Result<> begun;
  // Any case counts: browsers look for the name without regard to case.
  if (files.findFile(plan.semaphoreText, kFreezeSemaphore)) {
    begun = takeOverLeftover(plan);
    if (!begun) return begun;
  }
  const std::string name = plan.semaphoreText + kFreezeSemaphore;
  std::unique_ptr<platform::FileHandle> file = files.createExclusive(name);
  if (file == nullptr) {
    const platform::FileFailure& failure = files.lastFailure();
    return Failure{failure.error == EEXIST
                       ? alreadyThere(plan.shownFolder)
                       : "cannot create " + std::string(kFreezeSemaphore) + " in " +
                             plan.shownFolder + ": " + platform::errorText(failure.error)};
  }
  file_ = name;
  shown_ = plan.shownFolder;
  waitSeconds_ = plan.waitSeconds;
  // Its text tells a sysop who made it, and tells us whether it is still ours at the end.
  token_ = std::string(kOwnText) + std::to_string(platform::processId()) + " on " +
           platform::hostName() + "; " + uniqueToken() + "\r\n";
  if (!file->write(token_.data(), token_.size()) || !file->close()) {
    const std::string why = "cannot write " + shown_ + std::string(kFreezeSemaphore) + ": " +
                            platform::errorText(file->error());
    file.reset();
    static_cast<void>(end());  // ours, half written: it goes again
    return Failure{why};
  }
  return begun;
}

Result<> Freeze::wait(std::ostream* progress, const Pause& pause,
                      const std::function<bool()>& stop) {
  constexpr int kStepMs = 100;
  constexpr int kStepsPerSecond = 1000 / kStepMs;
  const int steps = waitSeconds_ * kStepsPerSecond;
  if (progress != nullptr) {
    *progress << "Waiting " << waitSeconds_ << " s for browsers to let go of the database ("
              << kFreezeSemaphore << " in " << shown_ << "):" << std::flush;
  }
  for (int i = 0; i < steps; ++i) {
    if (progress != nullptr && i % kStepsPerSecond == 0) {
      *progress << ' ' << (steps - i) / kStepsPerSecond << std::flush;
    }
    if (stop()) {
      if (progress != nullptr) *progress << '\n';
      return Failure{"stopped while waiting for browsers"};
    }
    pause(kStepMs);
  }
  // A browser checks once an interval and then needs a moment to close; its busy file goes
  // last. Give such a late one a second more.
  std::vector<std::string> busy = busyFilesIn(shown_);
  for (int i = 0; i < kStepsPerSecond && !busy.empty(); ++i) {
    if (stop()) break;
    pause(kStepMs);
    busy = busyFilesIn(shown_);
  }
  if (progress != nullptr) *progress << " done\n";
  Result<> waited = stop() ? Result<>(Failure{"stopped while waiting for browsers"}) : Result<>();
  if (!busy.empty()) {
    waited.warnings.push_back(
        busy.front() + (busy.size() > 1 ? " and others are" : " is") + " still in " + shown_ +
        ": a browser that did not let go in time reads the old database until it is started"
        " again; a busy file left by one that ended can be removed");
  }
  return waited;
}

Result<> Freeze::end() {
  if (file_.empty()) return {};
  platform::FileSystem& files = platform::fileSystem();
  const std::string name = file_;
  file_.clear();
  std::unique_ptr<platform::FileHandle> file = files.openRead(name);
  if (file == nullptr) return {};  // someone removed it already
  std::string text(token_.size() + 1, '\0');
  const long got = file->read(text.data(), text.size());
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  file.reset();
  if (text != token_) {
    return Failure{std::string(kFreezeSemaphore) + " in " + shown_ +
                   " is no longer the one this compile made; left in place"};
  }
  if (!files.remove(name)) {
    return Failure{"cannot remove " + std::string(kFreezeSemaphore) + " from " + shown_ + ": " +
                   platform::errorText(files.lastFailure().error) +
                   "; browsers stay frozen until it is removed"};
  }
  return {};
}

}  // namespace compile
