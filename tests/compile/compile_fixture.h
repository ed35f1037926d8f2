#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/file_text.h"
#include "compiler.h"

namespace compile_test {

namespace fs = std::filesystem;

struct RunResult {
  int code = -1;
  std::string out, err;
};

using test_files::readFile;

class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("tessary-compile-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path path(const std::string& name) const { return dir_ / name; }

  // Binary mode keeps line ends and NUL bytes as given. The temporary stream closes at the end of
  // its statement, so the file is complete before its path is used.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name).string();
  }

  static std::string read(const fs::path& p) { return readFile(p); }

  // A rebuild freezes the old database as usual but does not sleep while browsers let go;
  // pause_ replaces the sleep.
  RunResult run(std::vector<std::string> args) const {
    args.insert(args.begin(), "tessary-compile");
    std::ostringstream out, err;
    RunResult r;
    CompilerHooks hooks;
    hooks.pause = pause_ ? pause_ : [](int) {};
    hooks.earlyListBytes = earlyListBytes_;
    r.code = runCompiler(args, out, err, hooks);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // Compiles text (written as name) into folder "db"; expects success.
  fs::path compile(const std::string& text, std::vector<std::string> extra = {},
                   const std::string& name = "NODELIST.123") {
    std::vector<std::string> args{write(name, text), "-o", path("db").string(), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    last_ = run(args);
    // A failure here does not stop the test, and last_ keeps the messages for later checks.
    EXPECT_EQ(last_.code, 0) << last_.err;
    return path("db");
  }

  fs::path dir_;
  RunResult last_;
  std::function<void(int)> pause_;
  // From this size on the stored list is written while the list is read; 0: the compiler's.
  std::size_t earlyListBytes_ = 0;
};

}  // namespace compile_test
