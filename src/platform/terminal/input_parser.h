#pragma once
// Turns the bytes a terminal sends into input events: keys as BIOS key words, left and right
// mouse presses in 0-based cells. Knows the CSI and SS3 forms of xterm, VTE, kitty,
// tmux/screen, rxvt and the Linux console, SGR and X10 mouse reports, and UTF-8 text (mapped
// to CP437). Pure: the caller owns the clock and calls flush() once no byte came for the
// escape timeout, which turns a pending lone Esc into the Esc key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/terminal.h"

namespace platform {

class InputParser {
 public:
  // How long a lone Esc may wait for the rest of a sequence.
  static constexpr int kEscapeTimeoutMs = 50;

  // Appends the events completed by these bytes, which are one read's worth.
  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // Ends whatever is pending as if no more bytes will follow.
  void flush(std::vector<InputEvent>& out);
  // Bytes are waiting for the rest of a sequence, or the rest of an over-long one is still
  // being thrown away (until its final byte, or a flush).
  bool pending() const { return !buffer_.empty() || discarding_; }

  // A terminal's own sequence for a key (from its terminfo entry); checked before the
  // built-in forms. Sequences that do not start with Esc are ignored.
  void addSequence(std::string sequence, uint16_t key);

  // All events of a complete byte string (feed, then flush).
  static std::vector<InputEvent> parseAll(std::string_view bytes);

 private:
  // kRunaway: a sequence too long to be one was dropped; its rest is dropped as it comes.
  enum class Result { kDone, kNeedMore, kRunaway };
  Result parseOne(size_t& pos, bool final, std::vector<InputEvent>& out) const;
  // An Esc and what follows, by the byte after it: SS3, CSI, or Alt and a key. Each of the
  // parse functions takes the bytes from the Esc on.
  Result parseEscape(size_t& pos, bool final, std::vector<InputEvent>& out) const;
  // The terminal's own sequences; nothing when none matches or could.
  std::optional<Result> parseOwnSequence(std::string_view rest, size_t& pos, bool final,
                                         std::vector<InputEvent>& out) const;
  static Result parseSs3(std::string_view rest, size_t& pos, bool final,
                         std::vector<InputEvent>& out);
  Result parseAltKey(std::string_view rest, size_t& pos, bool final,
                     std::vector<InputEvent>& out) const;
  static Result parseCsi(std::string_view rest, size_t& pos, bool final,
                         std::vector<InputEvent>& out);
  static Result parseLinuxFunctionKey(std::string_view rest, size_t& pos, bool final,
                                      std::vector<InputEvent>& out);
  static Result parseX10Mouse(std::string_view rest, size_t& pos, bool final,
                              std::vector<InputEvent>& out);
  static Result loneEsc(size_t& pos, std::vector<InputEvent>& out);
  static Result altOf(char c, size_t& pos, std::vector<InputEvent>& out);
  Result parseUtf8(size_t& pos, bool final, std::vector<InputEvent>& out) const;
  void run(bool final, std::vector<InputEvent>& out);

  std::string buffer_;
  bool discarding_ = false;
  std::vector<std::pair<std::string, uint16_t>> sequences_;
};

}  // namespace platform
