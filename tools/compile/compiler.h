#pragma once
// tessary-compile: builds a nodelist database from a FidoNet nodelist.
//
//   tessary-compile [options] NODELIST     (a list, a ZIP archive of one, or a folder: its
//                                           newest list)
//     -o DIR                 output folder (created; written to a new folder beside it and
//                            renamed into place when complete)
//     --diff FILE            NODEDIFF applied to NODELIST first (may repeat; nodediff.h)
//     --private FILE         private nodelist -> FDNET.PVT (may repeat)
//     --points FILE          Boss-format point list -> FDPOINT.PVT (may repeat)
//     --nodes FILE           nodes kept as FDNODE.FDA records (format in node_data_file.h)
//     --phone FILE           the mailer's control file: DIAL/COST -> PHONE.FDX/PHONE.FDA
//                            (format in phone_table.h)
// The formats are described with examples in README.md beside this file.
//     --extension EXT        extension of the copied NODELIST.<EXT> (default: the input's)
//     --setup --home Z:N/F   also write DIR/SETUP.FD pointing at DIR
//     --dos-path PATH  --dos-semaphore PATH   DOS paths SETUP.FD names instead
//     --semaphore DIR  --no-wait            how running browsers are told to let go
//     --country N  --layout 0|1  --page-entries N (1..32)  --quiet  --help
//
// The database folder always holds NODELIST.FDX, USERLIST.FDX, PHONE.FDX, PHONE.FDA and
// NODELIST.<EXT>; FDNET.PVT, FDPOINT.PVT, FDNODE.FDA and SETUP.FD only when asked for.
// Lines that cannot be indexed are reported on err as "file:line: message" and skipped.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct CompilerHooks {
  // Sleeps while browsers let go of a database being replaced; empty: really sleep.
  std::function<void(int milliseconds)> pause;
  // The most records FDNODE.FDA may hold; 0: what the format addresses. Tests pass a small
  // one instead of writing 12 million lines.
  std::size_t nodeRecordLimit = 0;
  // Writes an empty HISTORY without reading the old database: benchmarks measure what the
  // comparison costs against it.
  bool skipHistoryComparison = false;
  // The size from which the stored list is written while the list is read; 0: 1 MiB. Tests
  // pass a small one.
  std::size_t earlyListBytes = 0;
};

// Runs the compiler as the command line would; returns the exit code (0 ok, 1 input
// unusable, 2 bad options, 128 + the signal after SIGINT, SIGTERM, SIGHUP or SIGPIPE, with
// nothing changed). args[0] is the program name.
int runCompiler(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runCompiler(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CompilerHooks& hooks);
