#pragma once
// Warnings about input lines, each with the file name and line number, counted for the
// summary.
#include <ostream>
#include <string>
#include <string_view>

namespace compile {

class Diagnostics {
 public:
  explicit Diagnostics(std::ostream& err) : err_(err) {}

  void lineWarning(std::string_view file, int line, std::string_view message) {
    err_ << file << ':' << line << ": " << message << '\n';
    ++warnings_;
  }
  void warning(std::string_view message) {
    err_ << "warning: " << message << '\n';
    ++warnings_;
  }
  void error(std::string_view message) { err_ << "error: " << message << '\n'; }
  int warnings() const { return warnings_; }

 private:
  std::ostream& err_;
  int warnings_ = 0;
};

}  // namespace compile
