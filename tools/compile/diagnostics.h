#pragma once
// Warnings about input lines, each with the file name and line number, counted for the
// summary.
#include <functional>
#include <ostream>
#include <sstream>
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

  // Called before each message: a progress line on the same terminal ends there first.
  void setBeforeMessage(std::function<void()> hook) { beforeMessage_ = std::move(hook); }
  // While a gate is set, warnings and notes are kept back, and an error or other output
  // (passGate) first calls it: what was still being worked out when they were said is said
  // before them. takeHeld ends that and gives what was kept back, for writeHeld.
  void setGate(std::function<void()> gate) {
    gate_ = std::move(gate);
    out_ = gate_ ? &held_ : &err_;
  }
  void passGate() {
    if (gate_) gate_();
  }
  std::string takeHeld() {
    setGate(nullptr);
    std::string held = held_.str();
    held_.str({});
    return held;
  }
  void writeHeld(const std::string& held) { err_ << held; }

  void lineWarning(std::string_view file, int line, std::string_view message) {
    interrupt();
    *out_ << file << ':' << line << ": " << message << '\n';
    ++warnings_;
  }
  void warning(std::string_view message) {
    interrupt();
    *out_ << "warning: " << message << '\n';
    ++warnings_;
  }
  // Worth knowing, nothing wrong: not counted as a warning.
  void note(std::string_view message) {
    interrupt();
    *out_ << "note: " << message << '\n';
  }
  void error(std::string_view message) {
    passGate();
    interrupt();
    err_ << "error: " << message << '\n';
  }
  // A text longer than its record field is indexed and only shown cut; a world list has
  // hundreds, so the first few of a file are listed and the rest counted by cutTextsDone.
  void cutTextWarning(std::string_view file, int line, std::string_view message) {
    if (cutTexts_++ < kCutTextsListed) {
      lineWarning(file, line, message);
    } else {
      ++warnings_;
    }
  }
  // Whether the next such text would be listed.
  bool cutTextListed() const { return cutTexts_ < kCutTextsListed; }
  void cutTextsDone(std::string_view file) {
    if (cutTexts_ > kCutTextsListed) {
      interrupt();
      *out_ << file << ": " << cutTexts_ - kCutTextsListed
            << " more lines with a text longer than its record field (indexed, shown cut);"
               " not listed\n";
    }
    cutTexts_ = 0;
  }
  int warnings() const { return warnings_; }

 private:
  void interrupt() {
    if (beforeMessage_) beforeMessage_();
  }

  static constexpr int kCutTextsListed = 5;
  std::ostream& err_;
  int warnings_ = 0;
  int cutTexts_ = 0;
  std::function<void()> beforeMessage_;
  std::function<void()> gate_;
  std::ostringstream held_;
  std::ostream* out_ = &err_;
};

}  // namespace compile
