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

namespace compile {

inline constexpr const char* kFreezeSemaphore = "FDNC.NOW";

struct FreezePlan {
  bool needed = false;        // a database is about to be replaced
  std::string semaphoreText;  // the folder as browsers name it (DOS or host), separator ended
  std::string shownFolder;    // the same folder on this host, for messages
  int waitSeconds = 0;        // the browsers' freeze-check interval plus one
  std::vector<std::string> warnings;
};

// Where browsers of the database in target look for FDNC.NOW, and how often: the semaphore
// folder its SETUP.FD names; without one there, that of the SETUP.FD browsers find ($FD, else
// the working folder) when it names target as its nodelist folder; else the target itself.
// semaphoreOption (a host folder) names another. False with error when that folder cannot be
// used.
bool planFreeze(const std::filesystem::path& target, const std::string& semaphoreOption,
                FreezePlan& plan, std::string& error);

class Freeze {
 public:
  // Sleeps about this many milliseconds; tests pass their own.
  using Pause = std::function<void(int milliseconds)>;

  Freeze() = default;
  Freeze(const Freeze&) = delete;
  Freeze& operator=(const Freeze&) = delete;
  // Removes the semaphore when it is still ours.
  ~Freeze() { end(); }

  // Creates FDNC.NOW. One already there belongs to someone else (the mailer rebuilding the
  // same list, a freeze by hand, another compile): false with error, it stays untouched.
  // Only one that a compile on this machine left when it was killed is taken over.
  bool begin(const FreezePlan& plan, std::string& error);
  // Waits plan.waitSeconds, counting down on progress (nullptr: quietly). False as soon as
  // stop() answers true.
  bool wait(std::ostream* progress, const Pause& pause, const std::function<bool()>& stop);
  // Removes FDNC.NOW if it is still the one begin made; a warning text otherwise.
  std::string end();
  // After wait: a warning naming busy files that outlasted it, else empty.
  const std::string& lateBrowsers() const { return lateBrowsers_; }
  // After begin: a warning when it took over the semaphore of a killed compile, else empty.
  const std::string& leftover() const { return leftover_; }

 private:
  bool takeOverLeftover(const FreezePlan& plan, std::string& error);

  std::string file_;  // DOS or host text of the semaphore; empty when none is ours
  std::string shown_;
  std::string token_;
  int waitSeconds_ = 0;
  std::string lateBrowsers_;
  std::string leftover_;
};

}  // namespace compile
