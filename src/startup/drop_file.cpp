#include "startup/drop_file.h"

#include <cerrno>
#include <charconv>

#include "nodelist/fdn_find.h"
#include "platform/files/files.h"

namespace {

constexpr char kLineEnd = '\r';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// Room for a whole file of the longest texts a record holds, so that the bytes of a lookup
// are put together in one allocation.
constexpr std::size_t kUsualSize = 512;

// A reader counts lines by their carriage returns: a control byte from a stored text (a CR
// in a system name, an escape in a translation) must not make or break a line.
void appendLine(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < kFirstPrintable || byte == kDelete ? ' ' : c);
  }
  out.push_back(kLineEnd);
}

void appendDecimal(std::string& out, uint32_t value) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

void appendNumber(std::string& out, uint32_t value) {
  appendDecimal(out, value);
  out.push_back(kLineEnd);
}

// "1", the address as one line, then its four parts a line each.
void appendAddress(std::string& out, const AKA& a) {
  out += "1\r";
  appendDecimal(out, a.zone);
  out.push_back(':');
  appendDecimal(out, a.net);
  out.push_back('/');
  appendDecimal(out, a.node);
  out.push_back('.');
  appendDecimal(out, a.point);
  out.push_back(kLineEnd);
  for (uint16_t part : {a.zone, a.net, a.node, a.point}) appendNumber(out, part);
}

// No cost is -1, which readers of the file know as 65535.
uint32_t costNumber(int16_t cost) { return static_cast<uint16_t>(cost); }

}  // namespace

std::string formatDropFile(const DropRecord* chosen) {
  if (!chosen) return "0\r";
  std::string out;
  out.reserve(kUsualSize);
  appendAddress(out, chosen->address);
  appendLine(out, chosen->systemName);
  appendLine(out, chosen->location);
  appendLine(out, chosen->sysopName);
  appendNumber(out, chosen->baudRate);
  appendNumber(out, costNumber(chosen->cost));
  appendLine(out, chosen->phone);
  appendLine(out, chosen->dialString);
  appendLine(out, chosen->flags);
  return out;
}

namespace {

// The bytes formatDropFile makes of the entry's fields, with no record between: the accessors
// share one record buffer, so each text goes into the bytes before the next call.
std::string formatChosen(FDNFind& chosen) {
  std::string out;
  out.reserve(kUsualSize);
  appendAddress(out, chosen.address());
  appendLine(out, chosen.systemName());
  appendLine(out, chosen.location());
  appendLine(out, chosen.sysopName());
  appendNumber(out, chosen.baudRate());
  nodelist::DialString dial{};
  appendNumber(out, costNumber(chosen.cost(&dial)));
  appendLine(out, chosen.phone());
  appendLine(out, dial.data());
  appendLine(out, chosen.flags());
  return out;
}

}  // namespace

bool writeDropFile(std::string_view fileName, FDNFind* chosen, std::string& err) {
  const std::string bytes = chosen ? formatChosen(*chosen) : formatDropFile(nullptr);

  platform::FileSystem& files = platform::fileSystem();
  auto report = [&](int error, std::string_view missingVariable) {
    err += "Unable to write drop file ";
    err += fileName;
    // ELOOP is how the open refuses a link planted under the name.
    err += ": " + (error == ELOOP ? std::string("Is a symbolic link, which is not written through")
                                  : platform::errorText(error));
    if (!missingVariable.empty()) err += " (set " + std::string(missingVariable) + ")";
    err += '\n';
    return false;
  };
  std::unique_ptr<platform::FileHandle> file = files.createTruncate(fileName);
  if (!file) {
    const platform::FileFailure& failure = files.lastFailure();
    return report(failure.error, failure.missingVariable);
  }
  if (!file->write(bytes.data(), bytes.size())) return report(file->error(), {});
  if (!file->close()) return report(file->error(), {});
  return true;
}
