#pragma once
// Warnings about input lines, each with the file name and line number, counted for the
// summary.
#include <ostream>
#include <string>
#include <string_view>

namespace compile {

// Input text echoed in a message: quoted, cut to a screenful and with control bytes shown
// as "?", so a binary or runaway line cannot flood or drive the terminal.
inline std::string quoted(std::string_view text, std::size_t shown = 40) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  out += '"';
  if (text.size() > shown) out += "...";
  return out;
}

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
  // Worth knowing, nothing wrong: not counted as a warning.
  void note(std::string_view message) { err_ << "note: " << message << '\n'; }
  void error(std::string_view message) { err_ << "error: " << message << '\n'; }
  int warnings() const { return warnings_; }

 private:
  std::ostream& err_;
  int warnings_ = 0;
};

}  // namespace compile
