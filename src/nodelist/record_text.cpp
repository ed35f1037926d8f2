#include "nodelist/record_text.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/ascii_case.h"
#include "platform/decimal.h"

namespace nodelist {
namespace {

constexpr std::array<uint32_t, 22> kOlderBauds{
    0,     0,     300,   0,     1200,  2400,  4800,  9600, 0, 0, 7200,
    12000, 14400, 16800, 19200, 38400, 57600, 64000, 0,    0, 0, 0};
constexpr std::array<uint32_t, 22> kNewerBauds{
    14400, 300,   1200,  2400,  4800,  9600,   14400,  16800, 19200, 21600, 28800,
    33600, 38400, 57600, 64000, 76800, 115200, 128000, 12000, 24000, 31200, 256000};

}  // namespace

uint32_t baudForSpeedCode(uint8_t code, uint16_t revision) {
  // Slot 0 stands for every code outside the table.
  std::size_t slot = code < kOlderBauds.size() ? code : 0;
  return revision == 0 ? kOlderBauds[slot] : kNewerBauds[slot];
}

void splitLineFields(std::string_view line, std::span<FieldSpan> out) {
  std::size_t start = 0;
  bool past = false;
  for (FieldSpan& field : out) {
    if (past) {
      field = FieldSpan{};
      continue;
    }
    const std::size_t comma = line.find(',', start);
    field.last = comma == std::string_view::npos;
    field.text = line.substr(start, field.last ? std::string_view::npos : comma - start);
    past = field.last;
    if (!past) start = comma + 1;
  }
}

void copyField(const FieldSpan& field, std::span<char> out) {
  if (out.empty()) return;
  const std::size_t length = std::min(field.text.size(), out.size() - 1);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = field.text[i];
    out[i] = (!field.last && c == '_') ? ' ' : c;
  }
  out[length] = '\0';
}

void copyLineField(std::string_view line, int field, std::span<char> out) {
  if (out.empty()) return;
  out[0] = '\0';
  std::size_t start = 0;
  for (int skipped = 0; skipped < field; ++skipped) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
  std::size_t comma = line.find(',', start);
  const bool last = comma == std::string_view::npos;
  copyField(FieldSpan{line.substr(start, last ? std::string_view::npos : comma - start), last},
            out);
}

uint32_t leadingNumber(std::string_view text) { return platform::leadingDecimal<uint32_t>(text); }

std::string_view lineFlags(std::string_view line) {
  std::size_t start = 0;
  for (int commas = 0; commas < 5; ++commas) {
    std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  return line.substr(start);
}

bool leadNamesEntry(std::string_view lead, bool fromFileStart, const AKA& address) {
  const auto lineEnd =
      std::find_if(lead.rbegin(), lead.rend(), [](char c) { return c == '\r' || c == '\n'; });
  if (lineEnd != lead.rend()) {
    lead.remove_prefix(static_cast<std::size_t>(lead.rend() - lineEnd));
  } else if (!fromFileStart) {
    return false;
  }
  if (lead.empty() || lead.back() != ',') return false;
  lead.remove_suffix(1);
  const std::size_t comma = lead.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view keyword = lead.substr(0, comma);
  const std::string_view number = lead.substr(comma + 1);
  if (number.empty() || number.size() > 5 ||
      number.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const uint32_t value = leadingNumber(number);

  using platform::equalNoCase;
  const bool netLine = equalNoCase(keyword, "Zone") || equalNoCase(keyword, "Region") ||
                       equalNoCase(keyword, "Host");
  const bool nodeLine = equalNoCase(keyword, "") || equalNoCase(keyword, "Hub") ||
                        equalNoCase(keyword, "Pvt") || equalNoCase(keyword, "Hold") ||
                        equalNoCase(keyword, "Down") || equalNoCase(keyword, "Point");
  if (address.point != 0) {
    return nodeLine && !equalNoCase(keyword, "Hub") && value == address.point;
  }
  if (netLine) return address.node == 0 && value == address.net;
  return nodeLine && !equalNoCase(keyword, "Point") && value == address.node;
}

void unpackLengthText(std::span<uint8_t> record, std::size_t offset, std::size_t width) {
  if (offset >= record.size()) return;
  std::size_t length = std::min<std::size_t>(record[offset], width);
  length = std::min(length, record.size() - offset - 1);
  for (std::size_t i = 0; i < length; ++i) record[offset + i] = record[offset + i + 1];
  record[offset + length] = 0;
}

}  // namespace nodelist
