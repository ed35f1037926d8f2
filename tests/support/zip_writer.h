#pragma once
// ZIP archives made in memory for tests and benchmarks, so that no binary fixture is kept.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace test_zip {

using Members = std::vector<std::pair<std::string, std::string>>;  // stored name, bytes

// Empty when libarchive refuses. A name ending in "/" is stored as a folder entry.
inline std::string zipOf(const Members& members, bool deflate = true) {
  std::size_t room = 1 << 16;
  for (const auto& m : members) room += m.second.size() + m.second.size() / 8 + 1024;
  std::string out(room, '\0');
  std::size_t used = 0;
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
            archive_write_set_option(a, "zip", "compression", deflate ? "deflate" : "store") ==
                ARCHIVE_OK &&
            archive_write_open_memory(a, out.data(), out.size(), &used) == ARCHIVE_OK;
  for (const auto& [name, bytes] : members) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    const bool folder = !name.empty() && name.back() == '/';
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, folder ? 0755 : 0644);
    archive_entry_set_size(e, folder ? 0 : static_cast<la_int64_t>(bytes.size()));
    ok = archive_write_header(a, e) == ARCHIVE_OK &&
         (folder || archive_write_data(a, bytes.data(), bytes.size()) ==
                        static_cast<la_ssize_t>(bytes.size()));
    archive_entry_free(e);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  if (!ok) return {};
  out.resize(used);
  return out;
}

}  // namespace test_zip
