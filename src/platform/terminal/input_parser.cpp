#include "platform/terminal/input_parser.h"

#include <array>

#include "platform/cp437.h"
#include "platform/terminal/key_codes.h"

namespace platform {
namespace {

// A byte after Esc in the same read that is not taken as Alt+key: digits, punctuation, Enter.
bool isEscThenKey(uint8_t byte) {
  if (byte == '\r' || byte == '\n') return true;
  if (byte >= '0' && byte <= '9') return true;
  return (byte >= 0x21 && byte <= 0x2F) || (byte >= 0x3A && byte <= 0x40) ||
         (byte >= 0x5B && byte <= 0x60) || (byte >= 0x7B && byte <= 0x7E);
}

using Kind = InputEvent::Kind;

// A key and its BIOS words with Shift, Ctrl and Alt held (Shift on these keys gives the
// plain word, as on an enhanced keyboard with Num Lock off).
struct KeyForms {
  uint16_t plain, shift, ctrl, alt;
};

constexpr KeyForms kUpForms{0x4800, 0x4800, 0x8D00, 0x9800};
constexpr KeyForms kDownForms{0x5000, 0x5000, 0x9100, 0xA000};
constexpr KeyForms kLeftForms{0x4B00, 0x4B00, 0x7300, 0x9B00};
constexpr KeyForms kRightForms{0x4D00, 0x4D00, 0x7400, 0x9D00};
constexpr KeyForms kHomeForms{0x4700, 0x4700, 0x7700, 0x9700};
constexpr KeyForms kEndForms{0x4F00, 0x4F00, 0x7500, 0x9F00};
constexpr KeyForms kPgUpForms{0x4900, 0x4900, 0x8400, 0x9900};
constexpr KeyForms kPgDnForms{0x5100, 0x5100, 0x7600, 0xA100};
constexpr KeyForms kInsForms{0x5200, 0x5200, 0x9200, 0xA200};
constexpr KeyForms kDelForms{0x5300, 0x5300, 0x9300, 0xA300};
constexpr KeyForms kTabForms{0x0F09, 0x0F00, 0x9400, 0xA500};
constexpr KeyForms kEnterForms{0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};
constexpr KeyForms kKeypadEnterForms{0xE00D, 0xE00D, 0xE00A, 0xA600};
constexpr KeyForms kEscForms{0x011B, 0x011B, 0x011B, 0x0100};
constexpr KeyForms kBackspaceForms{0x0E08, 0x0E08, 0x0E7F, 0x0E00};

KeyForms functionForms(int n) {
  if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
  if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
  const auto step = static_cast<uint16_t>((n - 1) << 8);
  return {static_cast<uint16_t>(0x3B00 + step), static_cast<uint16_t>(0x5400 + step),
          static_cast<uint16_t>(0x5E00 + step), static_cast<uint16_t>(0x6800 + step)};
}

// xterm modifier parameter: 1 + (1 shift | 2 alt | 4 ctrl | 8 meta).
uint16_t withModifier(const KeyForms& k, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return k.ctrl;
  if (bits & (2 | 8)) return k.alt;
  if (bits & 1) return k.shift;
  return k.plain;
}

InputEvent keyEvent(uint16_t key) {
  InputEvent e;
  e.kind = Kind::kKey;
  e.key = key;
  return e;
}

InputEvent quitEvent() {
  InputEvent e;
  e.kind = Kind::kQuit;
  return e;
}

void emitKey(std::vector<InputEvent>& out, uint16_t key) {
  if (key != 0) out.push_back(keyEvent(key));
}

// A typed byte: control characters and ASCII with their keyboard words; ^C and ^\ end the
// run as their signals would.
void emitByte(std::vector<InputEvent>& out, uint8_t byte) {
  if (byte == 0x03 || byte == 0x1C) {
    out.push_back(quitEvent());
    return;
  }
  emitKey(out, keys::keyForByte(byte));
}

// A typed non-ASCII character as its CP437 byte (scan code 0, as Alt+keypad entry gives);
// characters CP437 cannot show are dropped.
void emitCodePoint(std::vector<InputEvent>& out, char32_t cp) {
  if (cp < 0x80) {
    emitByte(out, static_cast<uint8_t>(cp));
    return;
  }
  const uint8_t byte = unicodeToCp437(cp);
  if (byte != 0) out.push_back(keyEvent(byte));
}

// Keypad keys in application mode, and kitty's keypad codes, give the BIOS words of the
// numeric keypad with Num Lock on.
uint16_t keypadKey(char c) {
  switch (c) {
    case '0':
      return 0x5230;
    case '1':
      return 0x4F31;
    case '2':
      return 0x5032;
    case '3':
      return 0x5133;
    case '4':
      return 0x4B34;
    case '5':
      return 0x4C35;
    case '6':
      return 0x4D36;
    case '7':
      return 0x4737;
    case '8':
      return 0x4838;
    case '9':
      return 0x4939;
    case '.':
      return 0x532E;
    case '/':
      return 0xE02F;
    case '*':
      return 0x372A;
    case '-':
      return 0x4A2D;
    case '+':
      return 0x4E2B;
    default:
      return keys::keyForByte(static_cast<uint8_t>(c));
  }
}

// A mouse report: button code as the terminal sends it (32 already taken off), 1-based cell.
// Presses of the left and right buttons and turns of the wheel count; releases, motion, the
// sideways wheel and the extra buttons end nothing. Shift, Alt and Ctrl (4, 8, 16) are
// ignored.
void emitMouse(std::vector<InputEvent>& out, int code, int x, int y, bool release) {
  if (release || code < 0 || (code & (32 | 128)) != 0) return;
  const int button = code & 3;
  const bool wheel = (code & 64) != 0;
  if (wheel ? button > 1 : (button != 0 && button != 2)) return;
  if (x < 1 || y < 1) return;
  InputEvent e;
  e.kind = wheel ? Kind::kWheel : Kind::kMousePress;
  e.button = button == 0 ? 0 : 1;
  e.col = x - 1;
  e.row = y - 1;
  out.push_back(e);
}

// A key named by its Unicode code point (kitty's CSI u, xterm's modifyOtherKeys).
void emitCodePointKey(std::vector<InputEvent>& out, int code, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  switch (code) {
    case 9:
      emitKey(out, withModifier(kTabForms, modifier));
      return;
    case 13:
      emitKey(out, withModifier(kEnterForms, modifier));
      return;
    case 27:
      emitKey(out, withModifier(kEscForms, modifier));
      return;
    case 8:
    case 127:
      emitKey(out, withModifier(kBackspaceForms, modifier));
      return;
    case 57414:
      emitKey(out, withModifier(kKeypadEnterForms, modifier));
      return;
    default:
      break;
  }
  if (code >= 57399 && code <= 57413) {
    static constexpr char kKeypad[] = "0123456789./*-+";
    emitKey(out, keypadKey(kKeypad[code - 57399]));
    return;
  }
  if (code >= 57417 && code <= 57426) {
    static constexpr std::array<KeyForms, 10> kNav = {
        kLeftForms, kRightForms, kUpForms,  kDownForms, kPgUpForms,
        kPgDnForms, kHomeForms,  kEndForms, kInsForms,  kDelForms};
    emitKey(out, withModifier(kNav[static_cast<size_t>(code - 57417)], modifier));
    return;
  }
  if (code <= 0 || code > 0x10FFFF) return;
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if ((bits & 4) && letter) {
    emitByte(out, static_cast<uint8_t>(code & 0x1F));
    return;
  }
  if ((bits & (2 | 8)) && code < 0x80) {
    emitKey(out, keys::altKey(static_cast<uint8_t>(code)));
    return;
  }
  emitCodePoint(out, static_cast<char32_t>(code));
}

// The "CSI n ~" keys.
void emitTildeKey(std::vector<InputEvent>& out, int n, int modifier) {
  switch (n) {
    case 1:
    case 7:
      emitKey(out, withModifier(kHomeForms, modifier));
      return;
    case 2:
      emitKey(out, withModifier(kInsForms, modifier));
      return;
    case 3:
      emitKey(out, withModifier(kDelForms, modifier));
      return;
    case 4:
    case 8:
      emitKey(out, withModifier(kEndForms, modifier));
      return;
    case 5:
      emitKey(out, withModifier(kPgUpForms, modifier));
      return;
    case 6:
      emitKey(out, withModifier(kPgDnForms, modifier));
      return;
    default:
      break;
  }
  static constexpr std::array<std::pair<int, int>, 12> kFunction = {{{11, 1},
                                                                     {12, 2},
                                                                     {13, 3},
                                                                     {14, 4},
                                                                     {15, 5},
                                                                     {17, 6},
                                                                     {18, 7},
                                                                     {19, 8},
                                                                     {20, 9},
                                                                     {21, 10},
                                                                     {23, 11},
                                                                     {24, 12}}};
  for (const auto& [code, f] : kFunction) {
    if (code == n) {
      emitKey(out, withModifier(functionForms(f), modifier));
      return;
    }
  }
}

// The arrow, Home, End and F1-F4 finals, which SS3 and CSI share; false for any other.
bool emitCursorFinal(std::vector<InputEvent>& out, char f, int modifier) {
  switch (f) {
    case 'A':
      emitKey(out, withModifier(kUpForms, modifier));
      return true;
    case 'B':
      emitKey(out, withModifier(kDownForms, modifier));
      return true;
    case 'C':
      emitKey(out, withModifier(kRightForms, modifier));
      return true;
    case 'D':
      emitKey(out, withModifier(kLeftForms, modifier));
      return true;
    case 'H':
      emitKey(out, withModifier(kHomeForms, modifier));
      return true;
    case 'F':
      emitKey(out, withModifier(kEndForms, modifier));
      return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      emitKey(out, withModifier(functionForms(f - 'P' + 1), modifier));
      return true;
    default:
      return false;
  }
}

bool isParamByte(char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':'; }

// Parameters of a CSI sequence: the first sub-parameter of each, -1 where empty.
std::vector<int> splitParams(std::string_view text) {
  std::vector<int> params;
  int value = -1;
  bool inSub = false;
  for (char c : text) {
    if (c == ';') {
      params.push_back(value);
      value = -1;
      inSub = false;
    } else if (c == ':') {
      inSub = true;
    } else if (!inSub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF + 1;  // nonsense stays nonsense, no overflow
    }
  }
  params.push_back(value);
  return params;
}

int param(const std::vector<int>& p, size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

// The final byte of an SS3 sequence. False for a control byte, which ends no sequence but
// is a key of its own; other bytes are taken and mean nothing.
bool emitSs3Final(std::vector<InputEvent>& out, char f, int modifier) {
  if (emitCursorFinal(out, f, modifier)) return true;
  switch (f) {
    case 'M':
      emitKey(out, withModifier(kKeypadEnterForms, modifier));
      return true;
    case 'X':
      emitKey(out, keys::keyForByte('='));
      return true;
    default:
      break;
  }
  if (f >= 'j' && f <= 'y') {
    static constexpr char kApp[] = "*+,-./0123456789";
    emitKey(out, keypadKey(kApp[f - 'j']));
    return true;
  }
  return static_cast<uint8_t>(f) >= 0x20 && f != 0x7F;
}

// A complete CSI sequence: a key, a mouse report, or a reply or mode that is no key.
void emitCsi(std::vector<InputEvent>& out, char prefix, const std::vector<int>& p,
             bool intermediates, char f) {
  if (prefix == '<') {
    if ((f == 'M' || f == 'm') && p.size() >= 3) {
      emitMouse(out, param(p, 0, -1), param(p, 1, 0), param(p, 2, 0), f == 'm');
    }
    return;
  }
  if (prefix != 0 || intermediates) return;  // replies and modes: not keys

  const int modifier = param(p, 1, 1);
  if (emitCursorFinal(out, f, modifier)) return;
  switch (f) {
    case 'Z':
      emitKey(out, keys::kShiftTab);
      break;
    case 'M':
      // urxvt mouse: CSI b ; x ; y M with the button code offset by 32.
      if (p.size() >= 3)
        emitMouse(out, param(p, 0, 0) - 32, param(p, 1, 0), param(p, 2, 0),
                  (param(p, 0, 0) & 3) == 3);
      break;
    case 'u':
      emitCodePointKey(out, param(p, 0, 0), modifier);
      break;
    case '~':
      if (param(p, 0, 0) == 27 && p.size() >= 3) {
        emitCodePointKey(out, param(p, 2, 0), modifier);  // xterm modifyOtherKeys
      } else {
        emitTildeKey(out, param(p, 0, 0), modifier);
      }
      break;
    case '^':
      emitTildeKey(out, param(p, 0, 0), 5);
      break;  // rxvt Ctrl
    case '$':
      emitTildeKey(out, param(p, 0, 0), 2);
      break;  // rxvt Shift
    case '@':
      emitTildeKey(out, param(p, 0, 0), 6);
      break;  // rxvt Ctrl+Shift
    default:
      break;  // focus reports and the like
  }
}

constexpr size_t kMaxSequence = 64;
// CSI parameter and intermediate bytes, then the final bytes.
constexpr uint8_t kFirstParamByte = 0x20;
constexpr uint8_t kLastParamByte = 0x3F;
constexpr uint8_t kLastFinalByte = 0x7E;

}  // namespace

void InputParser::addSequence(std::string sequence, uint16_t key) {
  if (sequence.size() < 2 || sequence[0] != '\x1b' || key == 0) return;
  for (auto& [seq, k] : sequences_) {
    if (seq == sequence) {
      k = key;
      return;
    }
  }
  sequences_.emplace_back(std::move(sequence), key);
}

std::vector<InputEvent> InputParser::parseAll(std::string_view bytes) {
  InputParser parser;
  std::vector<InputEvent> out;
  parser.feed(bytes, out);
  parser.flush(out);
  return out;
}

void InputParser::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  // A terminal sends Alt+key as Esc and the key in one write. An Esc that ended the last read
  // and a key that starts this one are two keys, however quickly they came; only a sequence
  // cut between reads ('[' or 'O' next) is joined.
  if (buffer_ == "\x1b" && !bytes.empty() && bytes[0] != '[' && bytes[0] != 'O') flush(out);
  buffer_.append(bytes);
  run(false, out);
}

void InputParser::flush(std::vector<InputEvent>& out) {
  run(true, out);
  // Nothing came for a while: what follows is typed, not the rest of the runaway.
  discarding_ = false;
}

void InputParser::run(bool final, std::vector<InputEvent>& out) {
  size_t pos = 0;
  while (pos < buffer_.size()) {
    if (discarding_) {
      // Parameter and intermediate bytes belong to the dropped sequence, and so does its
      // final byte; anything else ends it and counts.
      const auto b = static_cast<uint8_t>(buffer_[pos]);
      if (b >= kFirstParamByte && b <= kLastFinalByte) ++pos;
      if (b < kFirstParamByte || b > kLastParamByte) discarding_ = false;
      continue;
    }
    const Result r = parseOne(pos, final, out);
    if (r == Result::kNeedMore) break;
    if (r == Result::kRunaway) discarding_ = true;
  }
  buffer_.erase(0, pos);
}

InputParser::Result InputParser::parseOne(size_t& pos, bool final,
                                          std::vector<InputEvent>& out) const {
  const auto b = static_cast<uint8_t>(buffer_[pos]);
  if (b == 0x1B) return parseEscape(pos, final, out);
  if (b >= 0x80) return parseUtf8(pos, final, out);
  emitByte(out, b);
  ++pos;
  return Result::kDone;
}

InputParser::Result InputParser::parseUtf8(size_t& pos, bool final,
                                           std::vector<InputEvent>& out) const {
  const auto lead = static_cast<uint8_t>(buffer_[pos]);
  size_t length = 0;
  char32_t cp = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  bool valid = length != 0;
  for (size_t i = 1; valid && i < length; ++i) {
    if (pos + i >= buffer_.size()) {
      if (!final) return Result::kNeedMore;
      valid = false;
      break;
    }
    const auto c = static_cast<uint8_t>(buffer_[pos + i]);
    const uint8_t lo = i == 1 ? low : 0x80;
    const uint8_t hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) {
      valid = false;
      break;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (!valid) {
    // Not UTF-8: a Latin-1 terminal's byte, which is its own code point.
    emitCodePoint(out, lead);
    ++pos;
    return Result::kDone;
  }
  emitCodePoint(out, cp);
  pos += length;
  return Result::kDone;
}

InputParser::Result InputParser::loneEsc(size_t& pos, std::vector<InputEvent>& out) {
  emitKey(out, keys::kEsc);
  ++pos;
  return Result::kDone;
}

// Esc and a key in the same burst are that key typed with Alt (Meta sends Esc first).
InputParser::Result InputParser::altOf(char c, size_t& pos, std::vector<InputEvent>& out) {
  emitKey(out, keys::altKey(static_cast<uint8_t>(c)));
  pos += 2;
  return Result::kDone;
}

InputParser::Result InputParser::parseEscape(size_t& pos, bool final,
                                             std::vector<InputEvent>& out) const {
  const std::string_view rest = std::string_view(buffer_).substr(pos);
  if (const auto own = parseOwnSequence(rest, pos, final, out)) return *own;
  if (rest.size() < 2) return final ? loneEsc(pos, out) : Result::kNeedMore;
  switch (rest[1]) {
    case 'O':
      return parseSs3(rest, pos, final, out);
    case '[':
      return parseCsi(rest, pos, final, out);
    default:
      return parseAltKey(rest, pos, final, out);
  }
}

std::optional<InputParser::Result> InputParser::parseOwnSequence(
    std::string_view rest, size_t& pos, bool final, std::vector<InputEvent>& out) const {
  // Longest match; a sequence cut short waits for its rest.
  size_t best = 0;
  uint16_t bestKey = 0;
  bool prefixOfOne = false;
  for (const auto& [seq, key] : sequences_) {
    if (rest.starts_with(seq)) {
      if (seq.size() > best) {
        best = seq.size();
        bestKey = key;
      }
    } else if (rest.size() < seq.size() && std::string_view(seq).starts_with(rest)) {
      prefixOfOne = true;
    }
  }
  if (best > 0) {
    emitKey(out, bestKey);
    pos += best;
    return Result::kDone;
  }
  if (prefixOfOne && !final) return Result::kNeedMore;
  return std::nullopt;
}

InputParser::Result InputParser::parseSs3(std::string_view rest, size_t& pos, bool final,
                                          std::vector<InputEvent>& out) {
  // Optionally with an old-style modifier digit: ESC O 5 A.
  const size_t avail = rest.size();
  size_t i = 2;
  while (i < avail && i < kMaxSequence && rest[i] >= '0' && rest[i] <= '9') ++i;
  if (i >= kMaxSequence) {
    pos += i;  // runaway, as for a CSI: its digits and final byte are no keys
    return Result::kRunaway;
  }
  if (i >= avail) {
    if (!final) return Result::kNeedMore;
    return i == 2 ? altOf('O', pos, out) : loneEsc(pos, out);
  }
  const int modifier = i > 2 ? splitParams(rest.substr(2, i - 2)).back() : 1;
  if (!emitSs3Final(out, rest[i], modifier)) {
    // Esc, 'O', then a control byte: not a sequence, the byte is a key of its own.
    return i == 2 ? altOf('O', pos, out) : loneEsc(pos, out);
  }
  pos += i + 1;
  return Result::kDone;
}

InputParser::Result InputParser::parseAltKey(std::string_view rest, size_t& pos, bool final,
                                             std::vector<InputEvent>& out) const {
  const auto introByte = static_cast<uint8_t>(rest[1]);
  if (introByte >= 0x80) {
    // Alt with a character that has no key of its own: nothing to report, but it must not
    // be typed either.
    size_t at = pos + 1;
    std::vector<InputEvent> ignored;
    if (parseUtf8(at, final, ignored) == Result::kNeedMore) return Result::kNeedMore;
    pos = at;
    return Result::kDone;
  }
  // A paste, or a link that packs keystrokes together, brings Esc and the keys after it in
  // one read, just as Alt+key comes. No screen gives Alt with a digit, a punctuation mark or
  // Enter a meaning, so those are Esc and then the key; Alt+letter stays.
  if (isEscThenKey(introByte)) return loneEsc(pos, out);
  if (keys::altKey(introByte) != 0) return altOf(rest[1], pos, out);
  return loneEsc(pos, out);  // Esc, then a key of its own: another Esc, ^C
}

InputParser::Result InputParser::parseCsi(std::string_view rest, size_t& pos, bool final,
                                          std::vector<InputEvent>& out) {
  const size_t avail = rest.size();
  // Esc and '[' with nothing after: Esc, then the bracket (see isEscThenKey).
  if (avail < 3) return final ? loneEsc(pos, out) : Result::kNeedMore;
  if (rest[2] == '[') return parseLinuxFunctionKey(rest, pos, final, out);
  if (rest[2] == 'M') return parseX10Mouse(rest, pos, final, out);

  // [prefix] params [intermediates] final.
  size_t i = 2;
  char prefix = 0;
  if (rest[i] == '<' || rest[i] == '=' || rest[i] == '>' || rest[i] == '?') prefix = rest[i++];
  const size_t paramStart = i;
  while (i < avail && isParamByte(rest[i])) ++i;
  const size_t paramEnd = i;
  // rxvt ends modified keys with '$' (Shift); take it as the final byte.
  while (i < avail && rest[i] >= 0x20 && rest[i] <= 0x2F &&
         !(rest[i] == '$' && paramEnd > paramStart)) {
    ++i;
  }
  if (i >= kMaxSequence) {
    pos += i;  // runaway sequence: drop it, and its rest as it comes
    return Result::kRunaway;
  }
  if (i >= avail) return final ? loneEsc(pos, out) : Result::kNeedMore;
  const char f = rest[i];
  if (static_cast<uint8_t>(f) < 0x40 && f != '$') {
    // Not a sequence after all (a control byte inside): drop what came so far.
    pos += i;
    return Result::kDone;
  }
  pos += i + 1;
  if (static_cast<uint8_t>(f) > 0x7E) return Result::kDone;
  emitCsi(out, prefix, splitParams(rest.substr(paramStart, paramEnd - paramStart)),
          i > paramEnd && f != '$', f);
  return Result::kDone;
}

// Linux console F1-F5: ESC [ [ A..E.
InputParser::Result InputParser::parseLinuxFunctionKey(std::string_view rest, size_t& pos,
                                                       bool final, std::vector<InputEvent>& out) {
  if (rest.size() < 4) return final ? loneEsc(pos, out) : Result::kNeedMore;
  const char f = rest[3];
  pos += 4;
  if (f >= 'A' && f <= 'E') emitKey(out, functionForms(f - 'A' + 1).plain);
  return Result::kDone;
}

// X10 mouse: ESC [ M and three raw bytes.
InputParser::Result InputParser::parseX10Mouse(std::string_view rest, size_t& pos, bool final,
                                               std::vector<InputEvent>& out) {
  if (rest.size() < 6) {
    if (!final) return Result::kNeedMore;
    pos += rest.size();  // a cut-off report is noise
    return Result::kDone;
  }
  const int code = static_cast<uint8_t>(rest[3]) - 32;
  const int x = static_cast<uint8_t>(rest[4]) - 32;
  const int y = static_cast<uint8_t>(rest[5]) - 32;
  emitMouse(out, code, x, y, (code & 3) == 3);
  pos += 6;
  return Result::kDone;
}

}  // namespace platform
