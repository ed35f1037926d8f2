/*
 * Turns the text of a HISTORY into lists and changes, and words them for display. Control runs
 * from the folder overload of readHistory to the file handle overload, which loads the bytes and
 * passes them to parseHistory. That walks the lines in order: a header, list lines each followed
 * by their own changes, then an end mark. Each change keeps an index into the lists, so the two
 * vectors belong together. A single bad line discards everything read so far, leaving only the
 * damage text.
 */
#include "nodelist/history_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "platform/files/files.h"

namespace nodelist {
namespace {

constexpr std::string_view kHeader = "TESSARY HISTORY 1";
constexpr std::string_view kEnd = "END";
// A change naming a field outside this table makes the whole history unreadable, so a new field
// must be added here before files carry it. Names are matched exactly, case included.
constexpr std::array<std::string_view, 8> kFields{"status", "system", "location", "sysop",
                                                  "phone",  "baud",   "flags",    "hub"};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value with its escapes undone; false for a control byte or an escape we never write.
bool unescape(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Unsigned, because where char is signed a byte above 0x7F would be negative and be refused as
    // a control byte. Such bytes pass through unchanged.
    const auto u = static_cast<unsigned char>(in[i]);
    if (u < 0x20 || u == 0x7F) return false;
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'x': {
        // Here i stands on the x, so both digits must lie inside the value. In \x41, i is 1 and i
        // + 2 is 3, the last index of four; the result is the byte 0x41.
        if (i + 2 >= in.size()) return false;
        const int high = hexValue(in[i + 1]), low = hexValue(in[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Guards the std::stoul calls, which would throw on an empty string and would accept a sign or
// leading blanks.
bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1996-12-27" as 19961227; "-" as 0.
bool readDate(std::string_view s, uint32_t& date) {
  date = 0;
  if (s == "-") return true;
  // Only the shape is checked: 1996-99-99 passes, and dateText copes with it later.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  const std::string_view y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return false;
  date = static_cast<uint32_t>(std::stoul(std::string(y)) * 10000 +
                               std::stoul(std::string(m)) * 100 + std::stoul(std::string(d)));
  return true;
}

bool readNumber(std::string_view s, uint16_t& value) {
  // Five digits are enough for 65535, and the cap keeps std::stoul from overflowing. Leading zeros
  // count towards the five.
  if (!digits(s) || s.size() > 5) return false;
  const unsigned long v = std::stoul(std::string(s));
  if (v > 65535) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

// "Z:N/F" or "Z:N/F.P".
bool readAddress(std::string_view s, AKA& a) {
  const std::size_t colon = s.find(':'), slash = s.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return false;
  }
  // For 2:5020/400.7 the colon is at 1, the slash at 6 and the dot at 10, so the node is the 3
  // characters from 7. Without a dot the count is npos, which takes the rest, and the point stays
  // 0.
  const std::size_t dot = s.find('.', slash);
  a.point = 0;
  return readNumber(s.substr(0, colon), a.zone) &&
         readNumber(s.substr(colon + 1, slash - colon - 1), a.net) &&
         readNumber(s.substr(slash + 1, dot == std::string_view::npos ? dot : dot - slash - 1),
                    a.node) &&
         (dot == std::string_view::npos || readNumber(s.substr(dot + 1), a.point));
}

// The parts are views into the line and live only as long as its text. Two tabs in a row give an
// empty part, which is how an empty value arrives; a tab inside a value is escaped, so splitting
// comes before unescaping.
void splitTabs(std::string_view line, std::vector<std::string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      parts.push_back(line.substr(start));
      return;
    }
    parts.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

}  // namespace

std::string HistoryChange::lastValue(std::string_view field) const {
  for (const HistoryValue& v : values) {
    // A removed entry has only its before value; the other kinds give the after value. The first
    // match wins.
    if (v.field == field) return kind == '-' ? v.before : v.after;
  }
  return {};
}

std::string HistoryChange::fieldNames() const {
  std::string names;
  for (const HistoryValue& v : values) {
    if (!names.empty()) names += ", ";
    names += v.field;
  }
  return names;
}

History parseHistory(std::string_view text) {
  History h;
  h.present = true;
  std::vector<std::string_view> parts;
  std::string value;
  std::size_t at = 0;
  int number = 0;
  bool ended = false;
  auto fail = [&h](int line, const std::string& what) {
    h.lists.clear();
    h.changes.clear();
    h.damage = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
    return h;
  };
  while (at < text.size()) {
    ++number;
    const std::size_t eol = text.find('\n', at);
    // Every line needs its newline, the end mark included. A carriage return would stay part of
    // the line, so the header would not match.
    if (eol == std::string_view::npos) return fail(number, "cut off");
    const std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    if (number == 1) {
      if (line != kHeader) return fail(1, "not the start of a history");
      continue;
    }
    if (ended) return fail(number, "after the end");
    if (line == kEnd) {
      ended = true;
      continue;
    }
    splitTabs(line, parts);
    if (parts.size() < 4 || parts[0].size() != 1) return fail(number, "not a line of a history");
    HistoryList list;
    if (!readDate(parts[1], list.date)) return fail(number, "no date");
    if (parts[2] != "---" && (parts[2].size() != 3 || !digits(parts[2]))) {
      return fail(number, "no day number");
    }
    if (parts[2] != "---") list.day = std::string(parts[2]);
    if (!unescape(parts[3], list.network) || list.network.empty()) {
      return fail(number, "no network");
    }
    const char kind = parts[0][0];
    if (kind == '=') {
      if (parts.size() != 4) return fail(number, "a list line with more fields");
      h.lists.push_back(std::move(list));
      continue;
    }
    if (kind != '+' && kind != '-' && kind != '~') return fail(number, "an unknown kind of line");
    // A change repeats the date, day and network of its list, and these must equal the latest list
    // line. This is what makes the index of the last list right for it.
    if (h.lists.empty() || h.lists.back().network != list.network ||
        h.lists.back().date != list.date || h.lists.back().day != list.day) {
      return fail(number, "a change outside its list");
    }
    HistoryChange change;
    change.kind = kind;
    change.list = h.lists.size() - 1;
    if (parts.size() < 5 || !readAddress(parts[4], change.address)) {
      return fail(number, "no address");
    }
    // A changed field takes three parts (name, before, after), an added or removed one two (name,
    // value). With five leading parts, a changed line with one field has 8 parts and an added one
    // 7. An added or removed entry may carry no fields, a changed one must have at least one.
    const std::size_t group = kind == '~' ? 3 : 2;
    if ((parts.size() - 5) % group != 0 || (kind == '~' && parts.size() == 5)) {
      return fail(number, "a field without its values");
    }
    for (std::size_t i = 5; i < parts.size(); i += group) {
      if (std::find(kFields.begin(), kFields.end(), parts[i]) == kFields.end()) {
        return fail(number, "an unknown field");
      }
      HistoryValue v;
      v.field = std::string(parts[i]);
      std::string& first = kind == '+' ? v.after : v.before;
      if (!unescape(parts[i + 1], first)) return fail(number, "a value that cannot be read");
      if (kind == '~' && !unescape(parts[i + 2], v.after)) {
        return fail(number, "a value that cannot be read");
      }
      change.values.push_back(std::move(v));
    }
    h.changes.push_back(std::move(change));
  }
  if (number == 0) return fail(0, "empty");
  if (!ended) return fail(0, "its end is missing: it was cut");
  return h;
}

History readHistory(const std::string& nodelistFolder) {
  return readHistory(platform::fileSystem().openRead(nodelistFolder + "HISTORY"));
}

History readHistory(std::unique_ptr<platform::FileHandle> file) {
  History h;
  if (file == nullptr) return h;  // none kept: the database was compiled without one
  const int64_t size = file->size();
  if (size < 0 || static_cast<uint64_t>(size) > kHistoryLimit) {
    h.present = true;
    h.damage = size < 0 ? "cannot be read" : "too big to be a history";
    return h;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until the buffer is full. If it stops early
  // the text is trimmed to what came, and parseHistory reports the missing end.
  while (got < text.size()) {
    const long n = file->read(text.data() + got, text.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return parseHistory(text);
}

std::vector<std::size_t> newestLists(const History& history) {
  std::vector<std::size_t> newest;
  // Newest means last in the file; dates are not compared. For networks A, B, A the walk back
  // collects 2 and 1, and the reversal returns 1, 2, in file order.
  for (std::size_t i = history.lists.size(); i-- > 0;) {
    const std::string& network = history.lists[i].network;
    const bool seen = std::any_of(newest.begin(), newest.end(), [&](std::size_t n) {
      return history.lists[n].network == network;
    });
    if (!seen) newest.push_back(i);
  }
  std::reverse(newest.begin(), newest.end());
  return newest;
}

std::string dateText(uint32_t date) {
  if (date == 0) return "no date";
  static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Sakamoto's rule for the day of the week.
  static constexpr int kMonthShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y0 = static_cast<int>(date / 10000), m = static_cast<int>(date / 100 % 100),
            d = static_cast<int>(date % 100);
  char out[40];
  // Keeps the month inside kMonthShift; a date out of range is shown without a weekday.
  if (m < 1 || m > 12 || d < 1 || d > 31) {
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y0, m, d);
    return out;
  }
  // January and February count with the year before, so that a leap day falls at the end of the
  // counted year. For 19961227 the sum is 1996 + 499 - 19 + 4 + 4 + 27 = 2511, and 2511 % 7 is 5,
  // Friday.
  const int y = m < 3 ? y0 - 1 : y0;
  const int weekday = (y + y / 4 - y / 100 + y / 400 + kMonthShift[m - 1] + d) % 7;
  std::snprintf(out, sizeof out, "%s %04d-%02d-%02d", kDays[weekday], y0, m, d);
  return out;
}

// Leaves out what the list did not name. Network NET with day 362 and date 19961227 gives "NET day
// 362, Friday 1996-12-27"; with neither it is just "NET".
std::string listText(const HistoryList& list) {
  std::string text = list.network;
  if (!list.day.empty()) text += " day " + list.day;
  if (list.date != 0) text += ", " + dateText(list.date);
  return text;
}

}  // namespace nodelist
