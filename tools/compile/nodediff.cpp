#include "nodediff.h"

#include <array>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "diagnostics.h"
#include "platform/ascii_case.h"
#include "platform/decimal.h"

namespace compile {
namespace {

constexpr char kEndOfFile = '\x1A';
constexpr uint16_t kCrcPolynomial = 0x1021;
constexpr std::size_t kCountDigits = 9;

// Slicing by eight: table k gives a byte's share of the CRC with k zero bytes after it, so
// eight bytes take eight independent lookups. The CRC of the world list is then about a
// millisecond instead of four.
constexpr std::size_t kSlices = 8;
using CrcTables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr CrcTables crcTables() {
  CrcTables t{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    }
    t[0][byte] = crc;
  }
  for (std::size_t k = 1; k < kSlices; ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      uint16_t prev = t[k - 1][byte];
      t[k][byte] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  }
  return t;
}
constexpr CrcTables kCrc = crcTables();

std::string_view beforeEndOfFile(std::string_view text) {
  auto eof = text.find(kEndOfFile);
  return eof == std::string_view::npos ? text : text.substr(0, eof);
}

// Lines without their ends, one after the other.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(beforeEndOfFile(text)) {}
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    auto lf = text_.find('\n', at_);
    std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
    line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
};

struct Command {
  char op = 0;
  uint32_t count = 0;
};

std::optional<Command> commandOf(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  Command c;
  c.op = platform::asciiUpper(line[0]);
  if (c.op != 'A' && c.op != 'C' && c.op != 'D') return std::nullopt;
  line.remove_prefix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.size() > kCountDigits) return std::nullopt;
  const std::optional<uint32_t> count = platform::decimalValue<uint32_t>(line);
  if (!count) return std::nullopt;
  c.count = *count;
  return c;
}

std::string dayOrText(std::string_view line) {
  auto day = dayNumberOf(line);
  return day ? "day " + *day : quoted(line);
}

// The number after the last ":" of a first line.
std::optional<uint32_t> namedCrc(std::string_view line) {
  auto colon = line.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(colon + 1);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
    digits.remove_suffix(1);
  if (digits.size() > 5) return std::nullopt;
  return platform::decimalValue<uint32_t>(digits);
}

}  // namespace

namespace {

// The table's way, eight bytes a step.
uint16_t tableCrc(const uint8_t* p, std::size_t n, uint16_t crc) {
  // The register's two bytes go into the first two of each block.
  for (; n >= kSlices; n -= kSlices, p += kSlices) {
    crc = static_cast<uint16_t>(kCrc[7][p[0] ^ (crc >> 8)] ^ kCrc[6][p[1] ^ (crc & 0xFF)] ^
                                kCrc[5][p[2]] ^ kCrc[4][p[3]] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^
                                kCrc[1][p[6]] ^ kCrc[0][p[7]]);
  }
  for (; n > 0; --n, ++p) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrc[0][(crc >> 8) ^ *p]);
  }
  return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSARY_CLMUL_CRC 1

// x^n mod the polynomial, for the folding steps below.
constexpr uint64_t powerMod(unsigned n) {
  uint32_t r = 1;  // x^0
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x10000 | kCrcPolynomial;
  }
  return r;
}

// With carry-less multiplication the text is folded sixteen bytes at a time, four such
// lanes side by side: a lane's 128 bits A stand for A times x^512 in the next step, and since
// only A's remainder counts, its two halves are multiplied by x^576 and x^512 modulo the
// polynomial (16-bit numbers) and added to the next block. What is left, a 128-bit number
// worth the same remainder, goes through the table like text. Some ten times the table's
// speed: a world list in a tenth of a millisecond.
#define TESSARY_FOLD_TARGET __attribute__((target("pclmul,ssse3")))

TESSARY_FOLD_TARGET __m128i reversedBytes() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// The first byte of a block is its polynomial's highest.
TESSARY_FOLD_TARGET __m128i loadBlock(const uint8_t* at) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reversedBytes());
}

// a's high half times k's high one, plus the low halves.
TESSARY_FOLD_TARGET __m128i fold(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

TESSARY_FOLD_TARGET uint16_t foldedCrc(const uint8_t* p, std::size_t n, uint16_t crc) {
  const __m128i by512 =
      _mm_set_epi64x(static_cast<long long>(powerMod(576)), static_cast<long long>(powerMod(512)));
  const __m128i by128 =
      _mm_set_epi64x(static_cast<long long>(powerMod(192)), static_cast<long long>(powerMod(128)));
  // A register carried in goes into the text's first two bytes.
  __m128i lane[4] = {loadBlock(p), loadBlock(p + 16), loadBlock(p + 32), loadBlock(p + 48)};
  lane[0] = _mm_xor_si128(lane[0], _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    for (std::size_t i = 0; i < 4; ++i) {
      lane[i] = _mm_xor_si128(fold(lane[i], by512), loadBlock(p + 16 * i));
    }
  }
  __m128i acc = lane[0];
  for (std::size_t i = 1; i < 4; ++i) acc = _mm_xor_si128(fold(acc, by128), lane[i]);
  for (; n >= 16; n -= 16, p += 16) acc = _mm_xor_si128(fold(acc, by128), loadBlock(p));
  alignas(16) uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(acc, reversedBytes()));
  return tableCrc(p, n, tableCrc(rest, sizeof rest, 0));
}

bool canFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return can;
}
#endif

// The first LF at or after from that no CR comes right before, npos when there is none.
// Lists mostly end their lines in CR LF, so this passes over whole lists at once: sixteen
// bytes at a time where the processor compares so many.
std::size_t bareLineFeed(std::string_view text, std::size_t from) {
  std::size_t at = from;
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const auto lf =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    if (lf == 0) continue;
    const auto cr =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const uint32_t crBefore = (cr << 1) | (at > 0 && text[at - 1] == '\r' ? 1U : 0U);
    const uint32_t bare = lf & ~crBefore;
    if (bare != 0) return at + static_cast<std::size_t>(__builtin_ctz(bare));
  }
#endif
  for (; at < text.size(); ++at) {
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) return at;
  }
  return std::string_view::npos;
}

}  // namespace

uint16_t nodelistCrc(std::string_view bytes, uint16_t crc) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
#if defined(TESSARY_CLMUL_CRC)
  if (bytes.size() >= 128 && canFold()) return foldedCrc(p, bytes.size(), crc);
#endif
  return tableCrc(p, bytes.size(), crc);
}

std::optional<ListCrc> listCrc(std::string_view list) {
  const std::size_t eof = list.find('\x1A');
  if (eof != std::string_view::npos) list = list.substr(0, eof);
  const std::size_t firstEnd = list.find('\n');
  std::string_view first = list.substr(0, firstEnd);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  const std::size_t colon = first.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = first.substr(colon + 1);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) {
    digits.remove_suffix(1);
  }
  if (digits.size() != 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  ListCrc result;
  result.named = std::string(digits);
  for (char c : digits) result.namedValue = result.namedValue * 10 + static_cast<uint32_t>(c - '0');
  if (firstEnd == std::string_view::npos) return result;
  // Every line counts with CR LF: where the file has them, its bytes are taken as they
  // stand, a run of lines at a time; only a bare LF breaks the run.
  const std::string_view rest = list.substr(firstEnd + 1);
  uint16_t crc = 0;
  std::size_t runStart = 0;
  for (std::size_t lf = bareLineFeed(rest, 0); lf != std::string_view::npos;
       lf = bareLineFeed(rest, lf + 1)) {
    crc = nodelistCrc(rest.substr(runStart, lf - runStart), crc);
    crc = nodelistCrc("\r\n", crc);
    runStart = lf + 1;
  }
  // A last line without a line end is taken as it is.
  crc = nodelistCrc(rest.substr(runStart), crc);
  result.text = crc;
  return result;
}

std::string_view firstLine(std::string_view text) {
  LineReader reader(text);
  std::string_view line;
  return reader.next(line) ? line : std::string_view{};
}

std::optional<std::string> dayNumberOf(std::string_view line) {
  constexpr std::string_view kDay = "day number";
  for (std::size_t at = 0; at + kDay.size() <= line.size(); ++at) {
    if (!platform::equalNoCase(line.substr(at, kDay.size()), kDay)) continue;
    std::size_t d = at + kDay.size();
    while (d < line.size() && line[d] == ' ') ++d;
    std::size_t end = d;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end - d == 0 || end - d > 3) return std::nullopt;
    std::string day(line.substr(d, end - d));
    return std::string(3 - day.size(), '0') + day;
  }
  return std::nullopt;
}

std::optional<uint32_t> dateOf(std::string_view line) {
  static constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
  for (std::size_t at = 0; at < line.size(); ++at) {
    for (uint32_t m = 0; m < 12; ++m) {
      std::string_view name = kMonths[m];
      if (line.size() - at < name.size() ||
          !platform::equalNoCase(line.substr(at, name.size()), name)) {
        continue;
      }
      // "December 27, 1996"
      std::size_t p = at + name.size();
      auto number = [&](std::size_t maxDigits, uint32_t& v) {
        std::size_t start = p;
        v = 0;
        while (p < line.size() && p - start < maxDigits && line[p] >= '0' && line[p] <= '9') {
          v = v * 10 + static_cast<uint32_t>(line[p++] - '0');
        }
        return p > start;
      };
      uint32_t day = 0, year = 0;
      if (p >= line.size() || line[p] != ' ') continue;
      ++p;
      if (!number(2, day) || day < 1 || day > 31) continue;
      if (p < line.size() && line[p] == ',') ++p;
      while (p < line.size() && line[p] == ' ') ++p;
      if (!number(4, year) || year < 1980) continue;
      return year * 10000 + (m + 1) * 100 + day;
    }
  }
  return std::nullopt;
}

bool looksLikeNodediff(std::string_view text) {
  LineReader reader(text);
  std::string_view line;
  if (!reader.next(line) || line.empty() || line[0] != ';') return false;
  return reader.next(line) && commandOf(line).has_value();
}

Result<std::string> applyNodediff(std::string_view list, std::string_view diff) {
  std::vector<std::string_view> old;
  {
    LineReader reader(list);
    std::string_view line;
    while (reader.next(line)) old.push_back(line);
  }
  LineReader reader(diff);
  std::string_view line;
  if (!reader.next(line)) {
    return Failure{"it is empty"};
  }
  std::string_view listFirst = old.empty() ? std::string_view{} : old[0];
  if (line != listFirst) {
    return Failure{"it updates the list of " + dayOrText(line) + ", not this one of " +
                   dayOrText(listFirst) + " (the first lines differ)"};
  }
  std::string out;
  out.reserve(list.size() + diff.size());
  std::size_t used = 0;  // old lines copied or deleted so far
  while (reader.next(line)) {
    int at = reader.number();
    auto command = commandOf(line);
    if (!command) {
      return Failure{"line " + std::to_string(at) + ": " + quoted(line) +
                     " is not a command (A, C or D and a count)"};
    }
    if (command->op == 'A') {
      for (uint32_t i = 0; i < command->count; ++i) {
        if (!reader.next(line)) {
          return Failure{"line " + std::to_string(at) + ": A" + std::to_string(command->count) +
                         " adds more lines than follow it (the file ends after " +
                         std::to_string(i) + ")"};
        }
        out.append(line);
        out.append("\r\n");
      }
      continue;
    }
    if (command->count > old.size() - used) {
      return Failure{"line " + std::to_string(at) + ": " + command->op +
                     std::to_string(command->count) + " runs past the end of the old list (" +
                     std::to_string(old.size() - used) + " of its " + std::to_string(old.size()) +
                     " lines are left)"};
    }
    if (command->op == 'C') {
      for (std::size_t i = used; i < used + command->count; ++i) {
        out.append(old[i]);
        out.append("\r\n");
      }
    }
    used += command->count;
  }
  auto firstEnd = out.find("\r\n");
  if (firstEnd == std::string::npos) {
    return Failure{"the updated list is empty"};
  }
  std::string_view newFirst = std::string_view(out).substr(0, firstEnd);
  auto named = namedCrc(newFirst);
  if (!named) {
    return Failure{"the updated list's first line names no CRC: " + quoted(newFirst)};
  }
  uint16_t crc = nodelistCrc(std::string_view(out).substr(firstEnd + 2));
  if (crc != *named) {
    return Failure{"the updated list's CRC is " + std::to_string(crc) +
                   ", but its first line names " + std::to_string(*named) +
                   ": the difference file is damaged or incomplete"};
  }
  out += kEndOfFile;
  return out;
}

}  // namespace compile
