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
#include "platform/files/file_ops.h"
#include "platform/files/files.h"
#include "platform/freeze_owner.h"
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

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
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
  platform::fileOps().list(platform::kWholePath, folder, names);
  std::erase_if(names, [](const std::string& name) { return !busyFileName(name); });
  return names;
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
    text.resize(platform::kFreezeOwnerTextLimit + 1);
    const long got = file->read(text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  const std::optional<platform::FreezeOwner> maker = platform::freezeOwnerOf(text);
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
  platform::FileOps& ops = platform::fileOps();
  Result<> begun;
  // Any case counts: browsers look for the name without regard to case.
  if (files.findFile(plan.semaphoreText, kFreezeSemaphore)) {
    begun = takeOverLeftover(plan);
    if (!begun) return begun;
  }
  const std::string folder = withSlash(plan.shownFolder);
  const std::string name = folder + kFreezeSemaphore;
  const std::string token = uniqueToken();
  const std::string text = platform::freezeOwnerText(token);
  // The text goes into a name of its own first and FDNC.NOW appears whole, with one link:
  // a full disk must never leave an empty FDNC.NOW that nobody knows as theirs.
  const std::string temporary = folder + kFreezeTextPrefix + token;
  int fd = -1;
  int e = ops.createIn(platform::kWholePath, temporary, 0644, fd);
  const bool made = e == 0;
  if (e == 0) e = ops.writeAll(fd, text);
  if (e == 0) e = ops.sync(fd);
  if (const int closed = ops.close(fd); e == 0) e = closed;
  if (e == 0) {
    e = ops.link(temporary, name);
    // A file system without hard links: a rename that never replaces does the same.
    if (e == EPERM || e == EOPNOTSUPP || e == ENOSYS) e = ops.rename(temporary, name);
  }
  if (made) {
    if (const int left = ops.unlinkAt(platform::kWholePath, temporary);
        left != 0 && left != ENOENT) {
      begun.warnings.push_back("cannot remove " + temporary + " (" + platform::errorText(left) +
                               "); remove it by hand");
    }
  }
  if (e != 0) {
    return withWarnings(
        Failure{e == EEXIST ? alreadyThere(plan.shownFolder)
                            : "cannot create " + std::string(kFreezeSemaphore) + " in " +
                                  plan.shownFolder + ": " + platform::errorText(e)},
        begun);
  }
  file_ = name;
  shown_ = plan.shownFolder;
  waitSeconds_ = plan.waitSeconds;
  // Its text tells a sysop who made it, and tells us whether it is still ours at the end.
  token_ = text;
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
  platform::FileOps& ops = platform::fileOps();
  const std::string name = file_;
  file_.clear();
  const std::string stays = "; browsers stay frozen until it is removed";
  int fd = -1;
  int e = ops.openReadIn(platform::kWholePath, name, fd);
  if (e == ENOENT) return {};  // someone removed it already
  std::string text;
  if (e == 0) e = ops.readUpTo(fd, text, token_.size() + 1);
  ops.close(fd);
  if (e != 0 && e != ELOOP && e != platform::kNotRegularFile) {
    return Failure{"cannot read " + std::string(kFreezeSemaphore) + " in " + shown_ +
                   " to tell whether it is still ours: " + platform::errorText(e) + stays};
  }
  if (e != 0 || text != token_) {
    Result<> foreign;
    foreign.warnings.push_back(std::string(kFreezeSemaphore) + " in " + shown_ +
                               " is no longer the one this compile made; left in place");
    return foreign;
  }
  e = ops.unlinkAt(platform::kWholePath, name);
  if (e != 0 && e != ENOENT) {
    return Failure{"cannot remove " + std::string(kFreezeSemaphore) + " from " + shown_ + ": " +
                   platform::errorText(e) + stays};
  }
  return {};
}

}  // namespace compile
