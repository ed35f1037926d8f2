#include "zip_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace compile {
namespace {

// libarchive 3 has kept this name (and the functions used here) since 2011.
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000,
              "libarchive 3 is libarchive.so.13");
constexpr const char* kName = "libarchive.so.13";

struct Loaded {
  ZipLibrary library{};
  std::string problem;
  bool ok = false;

  Loaded() {
    void* handle = ::dlopen(kName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      problem = std::string("ZIP archives need ") + kName + ", which cannot be loaded" +
                (why != nullptr ? std::string(" (") + why + ")" : std::string());
      return;
    }
    bool all = true;
    auto bind = [&](auto& slot, const char* symbol) {
      void* address = ::dlsym(handle, symbol);
      if (address == nullptr) {
        if (all) problem = std::string(kName) + " has no " + symbol;
        all = false;
        return;
      }
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    bind(library.readNew, "archive_read_new");
    bind(library.supportFormatZip, "archive_read_support_format_zip");
    bind(library.openMemory, "archive_read_open_memory");
    bind(library.readFree, "archive_read_free");
    bind(library.errorString, "archive_error_string");
    bind(library.nextHeader, "archive_read_next_header");
    bind(library.readData, "archive_read_data");
    bind(library.entryFiletype, "archive_entry_filetype");
    bind(library.entryPathname, "archive_entry_pathname");
    bind(library.entrySize, "archive_entry_size");
    bind(library.entrySizeIsSet, "archive_entry_size_is_set");
    // The handle stays open for the rest of the run: the archives read point into it.
    ok = all;
  }
};

}  // namespace

const ZipLibrary* zipLibrary(std::string& problem) {
  static const Loaded loaded;
  if (!loaded.ok) {
    problem = loaded.problem;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace compile
