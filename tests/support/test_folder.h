#pragma once
// A fresh folder for the running test, named after it and this process, so that tests
// running at the same time never share one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_files {

// temp/<stem>-<test name>-<pid>, emptied first when an earlier run left it.
inline std::filesystem::path freshTestFolder(const std::string& stem) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (stem + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
       std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace test_files
