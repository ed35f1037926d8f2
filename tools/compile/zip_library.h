#pragma once
// libarchive, loaded the first time an archive is read: most compiles read a plain list, and
// linking it made every one of them load it and the fifteen libraries it needs (a tenth of
// the whole compile of the world list).
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace compile {

struct ZipLibrary {
  decltype(&archive_read_new) readNew;
  decltype(&archive_read_support_format_zip) supportFormatZip;
  decltype(&archive_read_open_memory) openMemory;
  decltype(&archive_read_free) readFree;
  decltype(&archive_error_string) errorString;
  decltype(&archive_read_next_header) nextHeader;
  decltype(&archive_read_data) readData;
  decltype(&archive_entry_filetype) entryFiletype;
  decltype(&archive_entry_pathname) entryPathname;
  decltype(&archive_entry_size) entrySize;
  decltype(&archive_entry_size_is_set) entrySizeIsSet;
};

// The library, loaded on the first call; nullptr when it cannot be, problem then saying why
// (for the message that names the archive).
const ZipLibrary* zipLibrary(std::string& problem);

}  // namespace compile
