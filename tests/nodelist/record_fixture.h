#pragma once
// Databases compiled at test time from a few lines of text, in a folder of their own that
// goes away with the fixture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/compile_run.h"
#include "../support/file_text.h"

class CompiledDatabase {
 public:
  explicit CompiledDatabase(const std::string& name) {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("tessary-records-" + name + "-" + std::to_string(::getpid()) + "-" +
             std::to_string(++serial));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~CompiledDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  CompiledDatabase(const CompiledDatabase&) = delete;
  CompiledDatabase& operator=(const CompiledDatabase&) = delete;

  // Writes an input text beside the database and returns its path.
  std::string input(const std::string& fileName, const std::string& text) {
    std::filesystem::path path = root_ / fileName;
    test_files::writeFile(path, text);
    return path.string();
  }

  // Compiles into folder (relative to the fixture); the database path ends in "/".
  std::string compile(const std::string& folder, std::vector<std::string> arguments) {
    std::string out = (root_ / folder).string();
    arguments.insert(arguments.begin(), {"--quiet", "-o", out});
    test_compile::compileExpectingSuccess(arguments);
    return out + "/";
  }

  std::filesystem::path path(const std::string& relative) const { return root_ / relative; }

 private:
  std::filesystem::path root_;
};

// Reads or patches a file of a compiled database.
using test_files::readFile;
using test_files::writeFile;
