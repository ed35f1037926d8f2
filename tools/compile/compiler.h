#pragma once
// tessary-compile: builds a nodelist database from a FidoNet nodelist.
//
//   tessary-compile [options] NODELIST
//     -o DIR                 output folder (created; written to a new folder beside it and
//                            renamed into place when complete)
//     --private FILE         private nodelist -> FDNET.PVT (may repeat)
//     --points FILE          Boss-format point list -> FDPOINT.PVT (may repeat)
//     --nodes FILE           nodes kept as FDNODE.FDA records (format in node_data_file.h)
//     --phone FILE           DIAL/COST sections of a control file -> PHONE.FDX/PHONE.FDA
//                            (format in phone_table.h)
//     --extension EXT        extension of the copied NODELIST.<EXT> (default: the input's)
//     --setup --home Z:N/F   also write DIR/SETUP.FD pointing at DIR
//     --country N  --layout 0|1  --page-entries N (1..32)  --quiet  --help
//
// The database folder always holds NODELIST.FDX, USERLIST.FDX, PHONE.FDX, PHONE.FDA and
// NODELIST.<EXT>; FDNET.PVT, FDPOINT.PVT, FDNODE.FDA and SETUP.FD only when asked for.
// Lines that cannot be indexed are reported on err as "file:line: message" and skipped.
#include <ostream>
#include <string>
#include <vector>

// Runs the compiler as the command line would; returns the exit code (0 ok, 1 input
// unusable, 2 bad options). args[0] is the program name.
int runCompiler(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
