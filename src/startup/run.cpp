#include "startup/run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "browser/fd_tessary.h"
#include "browser/json_lines.h"
#include "browser/network_names.h"
#include "browser/node_test.h"
#include "browser/search_text.h"
#include "nodelist/front_door_node.h"
#include "platform/clock.h"
#include "platform/files/files.h"
#include "platform/interrupt_watch.h"
#include "platform/std_output.h"
#include "platform/terminal/open_terminal.h"
#include "platform/terminal/signal_watch.h"
#include "startup/banner.h"
#include "startup/drop_file.h"
#include "startup/exit_codes.h"
#include "startup/options.h"
#include "startup/setup.h"
#include "startup/task_number.h"
#include "window/desktop.h"

namespace {

// Before the screens exist the run ends with the banner and the message, exit 3.
int outOfMemoryAtStart() {
  printBanner();
  std::printf("\nFatal memory allocation error.\n");
  std::fflush(stdout);
  return kExitNoMemory;
}

// A start-up step that ends the run: its message, then its exit code.
int failedAtStart(const StartupFailure& failure) {
  printFailure(failure);
  return failure.exitCode;
}

// The file behind a failed open sequence, or nullptr when no file is to blame.
const FDNFile* failedFile(const FrontDoorNode& database, bool& badFormat) {
  badFormat = false;
  switch (database.getError()) {
    case fdn_error::kNodeIndexHeader:
      badFormat = true;
      [[fallthrough]];
    case fdn_error::kNodeIndexOpen:
      return &database.nodeIndexFile;
    case fdn_error::kUserIndexHeader:
      badFormat = true;
      [[fallthrough]];
    case fdn_error::kUserIndexOpen:
      return &database.userIndexFile;
    case fdn_error::kPhoneIndexHeader:
      badFormat = true;
      [[fallthrough]];
    case fdn_error::kPhoneIndexOpen:
      return &database.phoneIndexFile;
    case fdn_error::kNodelistUnavailable:
      return &database.dataFiles[0];
    default:
      return nullptr;
  }
}

// "Unable to access FrontDoor Nodelist: <reason>", then which file and, for a drive letter
// without a mapping, the variable to set.
void reportUnusableDatabase(const FrontDoorNode& database) {
  bool badFormat = false;
  const FDNFile* file = failedFile(database, badFormat);
  std::string reason = "Unknown error";
  std::string detail;
  if (file != nullptr) {
    const std::string dosPath = file->path.data();
    reason = badFormat ? "File is not in the expected format" : platform::errorText(file->error);
    const platform::HostPath host = platform::toHostPath(dosPath);
    if (!host.missingVariable.empty()) {
      const std::string drive = dosPath.substr(0, 2);
      detail = "Could not open " + dosPath + ": drive " + drive + " is not mapped; set " +
               host.missingVariable + " to the directory that stands for " + drive;
    } else if (!dosPath.empty()) {
      detail = (badFormat ? "Could not use " : "Could not open ") + (host.ok ? host.path : dosPath);
    } else {
      detail = "Could not open the nodelist files: the configured path is too long";
    }
  }
  std::fprintf(stderr, "Unable to access FrontDoor Nodelist: %s\n", reason.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
  std::fflush(stderr);
}

// The folder the mailer's semaphores are looked for in, as the host names it.
std::string semaphoreFolder(const std::string& dosPath) {
  const platform::HostPath host = platform::toHostPath(dosPath);
  std::string folder = host.ok ? host.path : dosPath;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder.empty() ? "." : folder;
}

// A criterion run answers a script, which cannot tell "being rebuilt" from "not listed": it
// waits up to seconds for the rebuild to end, looking at the semaphores (look) once an
// interval as the screens do, and once more at the end. A quit signal ends the wait.
void waitForThaw(const FrontDoorNode& database, int seconds, int interval,
                 const std::function<void()>& look, const std::function<bool()>& quit) {
  if (seconds <= 0) return;
  constexpr int64_t kSlice = 100;  // ms: a signal is heeded within this
  platform::Clock& clock = platform::clock();
  const int64_t start = clock.steadyMilliseconds();
  const int64_t end = start + int64_t{seconds} * 1000;
  const int64_t step = int64_t{std::max(interval, 1)} * 1000;
  int64_t next = start + step;
  for (;;) {
    if (!database.isClosed() || database.frozenBy().empty() || quit()) return;
    const int64_t now = clock.steadyMilliseconds();
    const int64_t due = std::min(next, end);
    if (now < due) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kSlice, due - now)));
      continue;
    }
    look();
    if (now >= end) return;
    next = now + step;
  }
}

// What a rebuild that outlasted the wait leaves on stderr.
std::string rebuildingText(const FrontDoorNode& database, const std::string& semaphorePath) {
  return "The nodelist is being rebuilt (" + database.frozenBy() + " in " +
         semaphoreFolder(semaphorePath) + "); try again later\n";
}

// What a script gets when its output could not be written at all (a full disk, no stdout).
int reportLostOutput(int error) {
  std::fprintf(stderr, "Could not write the output: %s\n", platform::errorText(error).c_str());
  std::fflush(stderr);
  return kExitOutputFailed;
}

// tessary --test ADDRESS: the node test as plain text; no terminal, no drop file.
int runNodeTest(FrontDoorNode& database, const SetupValues& setup, const std::string& address,
                bool json) {
  const AKA home{setup.homeZone, setup.homeNet, setup.homeNode, 0};
  const browser::SearchRequest request = browser::classifySearchText(address, home);
  if (request.level != browser::kLevelExact || request.outOfRange) {
    std::fprintf(stderr, "--test needs the address of one node, such as 2:280/100, not \"%s\"\n",
                 address.c_str());
    return kExitUsage;
  }
  database.setNodelistPath(setup.nodelistPath.c_str());
  database.setSemaphorePath(setup.semaphorePath.c_str());
  database.setTaskNumber(static_cast<int16_t>(taskNumberFromEnvironment()));
  database.open();
  if (database.isClosed() != 0) {
    reportUnusableDatabase(database);
    return kExitDatabaseUnusable;
  }
  // A script that stops the test gets no busy file left behind, as after a lookup.
  const std::unique_ptr<platform::SignalWatch> signals = platform::SignalWatch::install(-1);
  const platform::BrokenPipeAnswered brokenPipe;
  browser::TestStop stop;
  stop.quit = [] { return platform::SignalWatch::quitSeen(); };
  // An "@domain" counts as at the prompt: 2:280/5@fsxnet is not fsxNet's node.
  const int code = browser::printNodeTest(database, request, home, stdout, json, stderr, &stop);
  database.close();
  if (stop.quit()) return kExitNothingChosen;
  if (stop.outputError == EPIPE) platform::endByBrokenPipe();
  if (stop.outputError != 0) return reportLostOutput(stop.outputError);
  return code;
}

// A run without screens: opens the database and, for a criterion, waits out a rebuild.
// 0 when the database can be read; otherwise the exit code, the message printed.
int openWithoutScreens(FrontDoorNode& database, const SetupValues& setup, const Options& options,
                       const std::function<bool()>& quit) {
  database.setNodelistPath(setup.nodelistPath.c_str());
  database.setSemaphorePath(setup.semaphorePath.c_str());
  database.setTaskNumber(static_cast<int16_t>(taskNumberFromEnvironment()));
  database.open();
  if (database.isClosed() != 0) {
    reportUnusableDatabase(database);
    return kExitDatabaseUnusable;
  }
  // A list being rebuilt says nothing about what it holds: never answer "none" then.
  database.checkSemaphores();
  if (options.searchCriterion.empty() && !options.json) return 0;
  waitForThaw(
      database, options.waitSeconds, setup.freezeCheckInterval, [&] { database.checkSemaphores(); },
      quit);
  if (quit() || database.isClosed() == 0) return 0;
  if (database.frozenBy().empty()) {
    reportUnusableDatabase(database);
    return kExitDatabaseUnusable;
  }
  const std::string text = rebuildingText(database, setup.semaphorePath);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  return kExitRebuilding;
}

// The record files changed under the index: the answer a script got may lack what it asked.
int reportChangedFile(const FrontDoorNode& database) {
  const std::string text = database.changedFileMessage() + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  return kExitDatabaseUnusable;
}

// --json: what the criterion finds as JSON Lines on stdout, and nothing else there; no
// terminal is used. Exit 0 when something was printed, 1 when nothing was.
int runJsonLines(FrontDoorNode& database, const SetupValues& setup, const Options& options) {
  // A script that stops the run gets no busy file left behind.
  const std::unique_ptr<platform::SignalWatch> signals = platform::SignalWatch::install(-1);
  const auto quit = [] { return platform::SignalWatch::quitSeen(); };
  const platform::BrokenPipeAnswered brokenPipe;
  if (const int code = openWithoutScreens(database, setup, options, quit); code != 0) return code;
  if (quit()) return kExitNothingChosen;
  const AKA home{setup.homeZone, setup.homeNet, setup.homeNode, 0};
  std::string problem;
  bool failed = false;
  int error = 0;
  std::fflush(stdout);
  const std::size_t count = browser::writeJsonLines(
      database, options.searchCriterion, home,
      [&](std::string_view piece) {
        failed = !platform::writeStandardOutput(piece, quit, error);
        return !failed;
      },
      &problem);
  if (!problem.empty()) std::fprintf(stderr, "tessary: %s\n", problem.c_str());
  if (quit()) return kExitNothingChosen;
  if (failed && error == EPIPE) {
    // The reader has what it wanted (| head): end as any filter does then, files tidied.
    database.close();
    platform::endByBrokenPipe();
  }
  if (failed) return reportLostOutput(error);
  // Entries whose lines were not theirs came out without texts; the script must know why.
  if (database.anyFileChanged()) return reportChangedFile(database);
  return count > 0 ? kExitChosen : kExitNothingChosen;
}

// The address when the criterion names one complete address, which needs no screen. With
// the open database an "@domain" is fitted to its networks: one that does not hold the
// address's zone names nothing.
std::optional<AKA> oneAddress(const SetupValues& setup, const Options& options,
                              const FrontDoorNode* opened = nullptr) {
  if (options.searchCriterion.empty()) return std::nullopt;
  browser::SearchRequest request = browser::classifySearchText(
      options.searchCriterion, AKA{setup.homeZone, setup.homeNet, setup.homeNode, 0});
  if (request.outOfRange || request.level != browser::kLevelExact) return std::nullopt;
  if (opened != nullptr) {
    std::vector<uint16_t> zones;
    if (!browser::fitDomain(opened->networks(), request, setup.homeZone, zones).empty()) {
      return std::nullopt;
    }
  }
  return request.address;
}

// Without a terminal every screen would be answered with Esc: only a criterion that is one
// complete address can choose anything, so no screen is built at all (a listing or a name
// search chooses nothing, as its screen would). Exit codes, drop file and banner as with
// screens.
int runBatchLookup(FrontDoorNode& database, const SetupValues& setup, const Options& options,
                   bool& dropWritten) {
  const std::unique_ptr<platform::SignalWatch> signals = platform::SignalWatch::install(-1);
  const auto quit = [] { return platform::SignalWatch::quitSeen(); };
  // A rebuild that outlasted the wait ends the run as it does with screens: the drop file
  // written (a failure there is exit 4) and the banner.
  const int openCode = openWithoutScreens(database, setup, options, quit);
  if (openCode != 0 && openCode != kExitRebuilding) return openCode;

  FDNFind cursor;
  FDNFind* chosen = nullptr;
  const std::optional<AKA> address = oneAddress(setup, options, &database);
  // A list copied over the indexed one holds another node's line there: never chosen.
  if (openCode == 0 && address && database.isClosed() == 0 &&
      database.findAddress(cursor, *address) == 0 && database.recordIsCurrent(cursor)) {
    chosen = &cursor;
  }
  if (quit()) chosen = nullptr;

  int exitCode = chosen != nullptr ? kExitChosen : kExitNothingChosen;
  if (openCode != 0) exitCode = openCode;
  std::string changedNotice;
  if (exitCode == kExitNothingChosen && !options.searchCriterion.empty() &&
      database.changedFile() != nullptr && !quit()) {
    exitCode = kExitDatabaseUnusable;
    changedNotice = database.changedFileMessage() + "\n";
  }
  dropWritten = true;
  std::string dropFailure;
  if (!options.dropFileName.empty() && !writeDropFile(options.dropFileName, chosen, dropFailure)) {
    exitCode = kExitDropFileFailed;
  }
  database.close();
  for (const std::string* text : {&changedNotice, &dropFailure}) {
    if (text->empty()) continue;
    std::fputs(text->c_str(), stderr);
    std::fflush(stderr);
  }
  if (exitCode != kExitDatabaseUnusable) printBanner();
  return exitCode;
}

// One pass: configuration, database, screens, drop file. Every early end returns its exit
// code from here, so nothing deep inside ends the process. dropWritten: the pass came to
// writing the drop file of its outcome (and reported a failure to).
int runSteps(int argc, char** argv, bool& dropWritten) {
  // The database object first, closed until its paths and task number are set, so that even
  // a run short of memory can say so before anything else happens.
  std::unique_ptr<FrontDoorNode> database(new (std::nothrow) FrontDoorNode());
  if (database == nullptr) return outOfMemoryAtStart();

  // Every file of a run goes through the platform's file system, so folder listings can be
  // kept between the semaphore checks: a batch lookup lists the database folder twice, not
  // once for every name it looks up.
  platform::keepDirectoryListings(true);

  // Help and the version need no configuration: they are what a new user asks for first.
  if (const std::optional<int> code = answerHelpOrVersion(argc, argv)) return *code;

  // Configuration: SETUP.FD gives the paths, home address, colours and freeze-check interval
  // (exits 10 and 12).
  const StartupResult<SetupValues> setup = readSetup();
  if (!setup) return failedAtStart(setup.failure());

  // Switches and FDOPT come after SETUP.FD and override it (exit 2, also for help).
  const StartupResult<Options> options = parseOptions(argc, argv);
  if (!options) return failedAtStart(options.failure());

  // For scripts: no screen, no banner.
  if (!options->testAddress.empty()) {
    return runNodeTest(*database, setup.value(), options->testAddress, options->json);
  }
  if (options->json) return runJsonLines(*database, setup.value(), options.value());
  // Without a terminal nobody can be shown a screen.
  if (!platform::onTerminal()) {
    return runBatchLookup(*database, setup.value(), options.value(), dropWritten);
  }

  // Screen: the desktop takes the terminal only now: the messages of the exits above must reach
  // the normal screen, not an alternate one that vanishes when it is given back.
  std::unique_ptr<g_desktop> desktop;
  std::unique_ptr<FDTessary> controller;
  std::string dropFailure;
  std::string rebuildNotice;
  std::string changedNotice;
  int exitCode = kExitNothingChosen;
  std::string terminalNotice;
  try {
    platform::OpenedTerminal opened = platform::openTerminal();
    // A lookup of one address shows no screen: a terminal that cannot show one is no reason
    // to refuse it.
    if (!opened.terminal && oneAddress(setup.value(), options.value())) {
      return runBatchLookup(*database, setup.value(), options.value(), dropWritten);
    }
    if (!opened.terminal) {
      std::fputs(opened.problem.c_str(), stderr);
      std::fflush(stderr);
      return kExitTerminalUnusable;
    }
    terminalNotice = opened.notice;
    desktop.reset(new (std::nothrow) g_desktop(1, 0, 32, std::move(opened.terminal)));
    if (desktop == nullptr) return outOfMemoryAtStart();

    // Mouse: unless a switch turned it off.
    if (!options->noMouse) desktop->initMouse();

    // Database paths: the nodelist and semaphore folders the configuration settled on.
    database->setNodelistPath(setup->nodelistPath.c_str());
    database->setSemaphorePath(setup->semaphorePath.c_str());

    // Task number: from the environment; it names the busy file, so it goes in while the
    // database is still closed.
    const uint16_t task = taskNumberFromEnvironment();
    if (database->isClosed() != 0) database->setTaskNumber(static_cast<int16_t>(task));

    // Database open: from here a memory stop closes it too, so its busy file goes.
    database->open();
    if (database->isClosed() != 0) {
      desktop.reset();
      reportUnusableDatabase(*database);
      return kExitDatabaseUnusable;
    }

    // Freeze check: the mailer may be rebuilding the nodelist right now: look at its semaphores at
    // once, so that no file it is writing is read, and the title row says so.
    controller = std::make_unique<FDTessary>(
        database.get(), desktop.get(), setup->colourTable.data(), setup->homeZone, setup->homeNet,
        setup->homeNode, setup->freezeCheckInterval);
    controller->checkFreeze(*desktop);

    // Rebuild: a criterion is answered from the new nodelist, not with "not listed" from none.
    bool unusable = false;
    if (!options->searchCriterion.empty() && database->isClosed()) {
      desktop->flush();
      waitForThaw(
          *database, options->waitSeconds, setup->freezeCheckInterval,
          [&] {
            controller->checkFreeze(*desktop);
            desktop->flush();
          },
          [&] { return desktop->quitRequested(); });
      if (database->isClosed() && !desktop->quitRequested()) {
        if (database->frozenBy().empty()) {
          // Thawed, but what the rebuild left cannot be opened.
          unusable = true;
          exitCode = kExitDatabaseUnusable;
        } else {
          exitCode = kExitRebuilding;
          rebuildNotice = rebuildingText(*database, setup->semaphorePath);
        }
      }
    }

    // Browse: a signal, or an input that went away, ends every wait with Esc, so the screens
    // unwind as if the user had left them; nothing counts as chosen then.
    FDNFind* chosen = nullptr;
    if (exitCode == kExitNothingChosen) {
      chosen = !options->searchCriterion.empty()
                   ? controller->searchFor(options->searchCriterion.c_str())
                   : controller->promptForAddress();
    }
    if (desktop->quitRequested()) chosen = nullptr;

    // Result: the exit code says whether a node was chosen. A lookup that met a record file
    // copied over the indexed one could not answer: a script must not take that for "not
    // listed".
    if (chosen != nullptr) {
      exitCode = kExitChosen;
    } else if (!options->searchCriterion.empty() && database->changedFile() != nullptr &&
               exitCode == kExitNothingChosen) {
      exitCode = kExitDatabaseUnusable;
      changedNotice = database->changedFileMessage() + "\n";
    }

    // Drop file: written whatever was chosen; a failure's message waits until the terminal is back.
    dropWritten = true;
    if (!options->dropFileName.empty() &&
        !writeDropFile(options->dropFileName, chosen, dropFailure)) {
      exitCode = kExitDropFileFailed;
    }

    // Teardown, in this order: controller (closes its windows), database (closes its files,
    // removes its busy file), desktop (gives the terminal back and puts the default signal
    // actions back: a SIGTERM after that ends the process at once, so the busy file must be
    // gone by then).
    controller.reset();
    database->close();
    desktop.reset();
    if (unusable) reportUnusableDatabase(*database);
    database.reset();
  } catch (const std::bad_alloc& failure) {
    // Out of memory in the screens: the window library names the allocation; any other is
    // a work buffer. The window library gave the terminal back already; the same order as
    // at the end of a run, then the message alone: no banner, no drop file.
    const auto* inWindows = dynamic_cast<const window_failure::OutOfMemory*>(&failure);
    const int code = inWindows != nullptr ? inWindows->code() : window_failure::kWorkBuffer;
    controller.reset();
    database->close();
    desktop.reset();
    database.reset();
    std::fputs(window_failure::message(code).c_str(), stdout);
    std::fflush(stdout);
    // The message is the last word, as when the library ended the process itself.
    dropWritten = true;
    return kExitScreenMemory;
  }

  if (!changedNotice.empty()) {
    std::fputs(changedNotice.c_str(), stderr);
    std::fflush(stderr);
  }
  if (!rebuildNotice.empty()) {
    std::fputs(rebuildNotice.c_str(), stderr);
    std::fflush(stderr);
  }
  if (!dropFailure.empty()) {
    std::fputs(dropFailure.c_str(), stderr);
    std::fflush(stderr);
  }

  // Banner: printed after the screen is back, so it stays on the normal screen; an unusable
  // database is told alone, as when it cannot be opened at the start.
  if (exitCode != kExitDatabaseUnusable) printBanner();

  // Last, so it stays in sight: the terminal was driven with another entry than TERM's.
  if (!terminalNotice.empty()) {
    std::fputs(terminalNotice.c_str(), stderr);
    std::fflush(stderr);
  }

  return exitCode;
}

}  // namespace

int runTessary(int argc, char** argv) {
  // "Nothing chosen" goes into the drop file first: a run that ends any other way than with
  // a choice (a refused switch, no SETUP.FD, no database, a kill) must not leave an earlier
  // run's node there for a script that reads only the file.
  const std::string drop = dropFileArgument(argc, argv);
  std::string failure;
  if (!drop.empty()) writeDropFile(drop, nullptr, failure);
  bool dropWritten = false;
  const int code = runSteps(argc, argv, dropWritten);
  if (!dropWritten && !failure.empty()) {
    std::fputs(failure.c_str(), stderr);
    std::fflush(stderr);
  }
  return code;
}
