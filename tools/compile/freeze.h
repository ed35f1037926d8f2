#pragma once
// Replacing a database that browsers may hold open: FDNC.NOW in the folder where they look
// for semaphores tells them to let go; one freeze-check interval and a second later every
// one of them has checked and closed its files (a busy file still there gets a second more),
// the new database goes into place and the semaphore goes again.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "result.h"

namespace compile {

inline constexpr const char* kFreezeSemaphore = "FDNC.NOW";

struct FreezePlan {
  bool needed = false;        // a database is about to be replaced
  std::string semaphoreText;  // the folder as browsers name it (DOS or host), separator ended
  std::string shownFolder;    // the same folder on this host, for messages
  int waitSeconds = 0;        // the browsers' freeze-check interval plus one
};

// Where browsers of the database in target look for FDNC.NOW, and how often: the semaphore
// folder its SETUP.FD names; without one there, that of the SETUP.FD browsers find ($FD, else
// the working folder) when it names target as its nodelist folder; else the target itself.
// semaphoreOption (a host folder) names another. Fails when that folder cannot be used; warns
// when the SETUP.FD there is unusable or names no folder.
Result<FreezePlan> planFreeze(const std::filesystem::path& target,
                              const std::string& semaphoreOption);

class Freeze {
 public:
  // Sleeps about this many milliseconds; tests pass their own.
  using Pause = std::function<void(int milliseconds)>;

  Freeze() = default;
  Freeze(const Freeze&) = delete;
  Freeze& operator=(const Freeze&) = delete;
  // Removes the semaphore when it is still ours.
  ~Freeze() { static_cast<void>(end()); }

  // Creates FDNC.NOW. One already there belongs to someone else (the mailer rebuilding the
  // same list, a freeze by hand, another compile): it fails, and that one stays untouched.
  // Only one that a compile on this machine left when it was killed is taken over, with a
  // warning.
  Result<> begin(const FreezePlan& plan);
  // Waits plan.waitSeconds, counting down on progress (nullptr: quietly); fails as soon as
  // stop() answers true. Warns of busy files that outlasted the wait.
  Result<> wait(std::ostream* progress, const Pause& pause, const std::function<bool()>& stop);
  // Removes FDNC.NOW if it is still the one begin made (one that is not is left, with a
  // warning). Only a name that is gone counts as removed already: it fails when ours cannot
  // be read or removed, which leaves browsers frozen.
  Result<> end();

 private:
  Result<> takeOverLeftover(const FreezePlan& plan);

  std::string file_;  // host path of the semaphore; empty when none is ours
  std::string shown_;
  std::string token_;
  int waitSeconds_ = 0;
};

}  // namespace compile
