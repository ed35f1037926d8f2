#pragma once
// Writes a database into a new folder beside the target and renames it into place only when
// every file is complete, so a reader never sees half a database. An unfinished folder is
// removed again. An existing target is replaced only when it is empty or holds a compiled
// database and nothing else.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace compile {

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // Absolute, normalised target; extension is that of the NODELIST.<EXT> to be written.
  // False with error set when the target cannot be used.
  bool begin(const std::filesystem::path& target, std::string_view extension, std::string& error);
  bool write(std::string_view name, std::string_view bytes, std::string& error);
  bool commit(std::string& error);

  const std::filesystem::path& target() const { return target_; }
  // Work folders of earlier compiles that were stopped before they could clean up.
  const std::vector<std::filesystem::path>& leftovers() const { return leftovers_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path work_;
  std::string extension_;
  std::vector<std::filesystem::path> leftovers_;
  bool active_ = false;
};

// A browser's busy file, FDNODE<hex>.<task or BSY>, in any case.
bool busyFileName(const std::string& name);

// The target folder as an absolute path without a trailing separator.
std::filesystem::path normalisedTarget(const std::filesystem::path& target);

}  // namespace compile
