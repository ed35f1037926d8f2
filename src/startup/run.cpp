#include "startup/run.h"

#include <cstdio>
#include <memory>
#include <new>

#include "nodelist/front_door_node.h"
#include "startup/banner.h"
#include "startup/exit_codes.h"
#include "startup/options.h"
#include "startup/setup.h"

// One pass: configuration, database, screens, drop file. Every early end returns its exit
// code from here, so nothing deep inside ends the process.
int runTessary(int argc, char** argv) {
  // 1. The database object, closed until its paths and task number are set.
  std::unique_ptr<FrontDoorNode> database(new (std::nothrow) FrontDoorNode());

  // [desktop] 2. Create the desktop (style 1, frame style 0, fill 32); it detects the
  // multitasker and keeps the starting screen as its background.

  // 3. Nothing has been set up yet, so there is nothing to tear down.
  if (database == nullptr /* [desktop] || desktop == nullptr */) {
    printBanner();
    std::printf("\nFatal memory allocation error.\n");
    std::fflush(stdout);
    return exitNoMemory;
  }

  // 4. SETUP.FD: paths, home address, colours, freeze-check interval (exits 10 and 12).
  if (const int code = readSetup(); code != 0) return code;

  // 5. Switches and FDOPT (exit 2, also for help).
  if (const int code = parseOptions(argc, argv); code != 0) return code;

  // [desktop] 6. initMouse unless noMouse.

  // [database] 7. setNodelistPath(nodelistPath), setSemaphorePath(semaphorePath).
  // [database] 8. setTaskNumber(taskNumberFromEnvironment()) while isClosed().
  // [database] 9. open; still closed: destroy the desktop, then "Unable to access FrontDoor
  //               Nodelist: <error text>" on stderr and return exitDatabaseUnusable.

  int exitCode = exitNothingChosen;
  // [controller] 10. FDTessary with the database, desktop, colourTable and home address.
  // [controller] 11. searchFor(searchCriterion) when given, else promptForAddress.
  // [controller] 12. A chosen entry makes exitCode exitChosen.

  // [drop file] 13. writeDropFile when dropFileName is not empty.

  // 14. Tear down in reverse: [controller], [desktop] (restores the screen), then the
  // database (closes its files, removes its busy file).
  database.reset();

  // 15. After the screen is back.
  printBanner();

  // 16.
  return exitCode;
}
