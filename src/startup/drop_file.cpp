#include "startup/drop_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "nodelist/fdn_find.h"
#include "platform/files/files.h"

namespace {

constexpr char kLineEnd = '\r';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// A reader counts lines by their carriage returns: a control byte from a stored text (a CR
// in a system name, an escape in a translation) must not make or break a line.
void appendLine(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < kFirstPrintable || byte == kDelete ? ' ' : c);
  }
  out.push_back(kLineEnd);
}

void appendNumber(std::string& out, uint32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%" PRIu32, value);
  appendLine(out, digits);
}

}  // namespace

std::string formatDropFile(const DropRecord* chosen) {
  if (!chosen) return "0\r";
  const AKA& a = chosen->address;
  char head[64];
  std::snprintf(head, sizeof head, "1\r%u:%u/%u.%u\r", static_cast<unsigned>(a.zone),
                static_cast<unsigned>(a.net), static_cast<unsigned>(a.node),
                static_cast<unsigned>(a.point));
  std::string out = head;
  for (uint16_t part : {a.zone, a.net, a.node, a.point}) appendNumber(out, part);
  appendLine(out, chosen->systemName);
  appendLine(out, chosen->location);
  appendLine(out, chosen->sysopName);
  appendNumber(out, chosen->baudRate);
  // No cost is -1, which readers of the file know as 65535.
  appendNumber(out, static_cast<uint16_t>(chosen->cost));
  appendLine(out, chosen->phone);
  appendLine(out, chosen->dialString);
  appendLine(out, chosen->flags);
  return out;
}

DropRecord readDropRecord(FDNFind& chosen) {
  // The accessors share one record buffer: copy each text before the next call.
  DropRecord record;
  record.address = chosen.address();
  record.systemName = chosen.systemName();
  record.location = chosen.location();
  record.sysopName = chosen.sysopName();
  record.baudRate = chosen.baudRate();
  nodelist::DialString dial{};
  record.cost = chosen.cost(&dial);
  record.phone = chosen.phone();
  record.dialString = dial.data();
  record.flags = chosen.flags();
  return record;
}

bool writeDropFile(std::string_view fileName, FDNFind* chosen, std::string& err) {
  std::string bytes;
  if (chosen) {
    DropRecord record = readDropRecord(*chosen);
    bytes = formatDropFile(&record);
  } else {
    bytes = formatDropFile(nullptr);
  }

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
