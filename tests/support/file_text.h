#pragma once
// Whole files as text, for the tests that write inputs and read results.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_files {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace test_files
