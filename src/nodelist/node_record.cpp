#include <algorithm>
#include <cstring>

#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"
#include "nodelist/record_text.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/files/files.h"

namespace {

namespace node_record = nodelist::format::node_record;
namespace text_line = nodelist::format::text_line;
using nodelist::format::RecordRef;

void setCost(std::array<uint8_t, FrontDoorNode::kNodeRecordSize>& record, int16_t cost) {
  platform::writeLe16(record, node_record::kCost.offset, static_cast<uint16_t>(cost));
}

}  // namespace

void FrontDoorNode::clearRecord() {
  currentRecordRef = 0;
  lineBuffer.fill(0);
  nodeRecord->fill(0);
  // "No cost of its own": a cost of 0 would claim a free call over the phone table.
  setCost(*nodeRecord, kNoRecordCost);
  currentBaud = 0;
}

const FDNFile* FrontDoorNode::changedFile() const { return changedFile_; }

std::string FrontDoorNode::changedFileMessage() const {
  const FDNFile* file = changedFile();
  if (file == nullptr && goneFile_.empty()) return {};
  const std::string dosPath = file != nullptr ? std::string(file->path.data()) : goneFile_;
  const platform::HostPath host = platform::toHostPath(dosPath);
  return (host.ok ? host.path : dosPath) +
         " has changed since the index was built; run tessary-compile";
}

std::string FrontDoorNode::nodelistFirstLine() {
  if (isClosed()) return {};
  FDNFile& file = dataFiles[0];
  const bool onDemand = dataFileOnDemand[0] != 0;
  if (onDemand) openForUse(file);
  if (!file.isOpen) return {};
  std::array<char, text_line::kReadSize> bytes{};
  int64_t got = 0;
  if (file.seek(0, FDNFile::kFromStart)) got = file.readUpTo(bytes.data(), bytes.size());
  if (onDemand) file.close();
  std::string line(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  return line.substr(0, line.find_first_of(std::string_view("\r\n\0\x1A", 4)));
}

bool FrontDoorNode::recordIsCurrent(FDNFind& cursor) {
  const uint32_t before = changedRecordReads_;
  readRecordOpen(cursor);
  return changedRecordReads_ == before;
}

void FrontDoorNode::readRecord(uint32_t recordRef, const AKA& address) {
  if (isClosed()) {
    setError(fdn_error::kDatabaseClosed);
    return;
  }
  const RecordRef ref(recordRef);
  if (ref.none()) {
    clearRecord();
    return;
  }
  if (recordRef == currentRecordRef && address == currentRecordAddress_) return;

  int index = nodelist::format::storage::fileIndex(ref.storage());
  if (index < 0) {
    setError(fdn_error::kBadRecordRef);
    clearRecord();
    return;
  }
  FDNFile& file = dataFiles[static_cast<std::size_t>(index)];
  bool onDemand = dataFileOnDemand[static_cast<std::size_t>(index)] != 0;
  if (onDemand && !openForUse(file)) {
    // A file gone or replaced since the open has been noted as changed already.
    if (!file.changedSinceFirstOpen())
      setError(static_cast<uint16_t>(fdn_error::kNodelistUnavailable + index));
    clearRecord();
    return;
  }
  if (!file.isOpen) {
    setError(static_cast<uint16_t>(fdn_error::kNodelistUnavailable + index));
    clearRecord();
    return;
  }

  uint32_t position = ref.offset();
  auto& record = *nodeRecord;
  bool loaded = false;
  if (ref.storage() == kStorageNodeData) {
    uint64_t offset = static_cast<uint64_t>(position) * kNodeRecordSize;
    loaded = offset <= INT32_MAX && file.seek(static_cast<int32_t>(offset), FDNFile::kFromStart) &&
             file.read(record.data(), 1, kNodeRecordSize, true);
    if (loaded) {
      lineBuffer.fill(0);
      nodelist::unpackLengthText(record, node_record::kSystemName);
      nodelist::unpackLengthText(record, node_record::kLocation);
      nodelist::unpackLengthText(record, node_record::kPhone);
      nodelist::unpackLengthText(record, node_record::kSysop);
      currentBaud = nodelist::baudForSpeedCode(record[node_record::kSpeed.offset], nldbRevision);
    }
  } else {
    // A short read (the last line of a file) must end at the bytes read, not at what the
    // previous line left in the buffer. The line's start is read too: a list copied over the
    // one the index was built from has other lines at the same offsets.
    constexpr uint32_t kLead = static_cast<uint32_t>(nodelist::kLineLeadSize);
    const uint32_t leadStart = position > kLead ? position - kLead : 0;
    const uint32_t leadSize = position - leadStart;
    std::array<char, nodelist::kLineLeadSize + text_line::kReadSize> bytes{};
    lineBuffer.fill(0);
    loaded =
        file.seek(static_cast<int32_t>(leadStart), FDNFile::kFromStart) &&
        file.read(bytes.data(), 1, static_cast<uint16_t>(leadSize + text_line::kReadSize), false);
    const std::string_view lead(bytes.data(), leadSize);
    if (loaded && !nodelist::leadNamesEntry(lead, leadStart == 0, address)) {
      loaded = false;
      noteChangedFile(file);
    }
    if (loaded) {
      std::memcpy(lineBuffer.data(), bytes.data() + leadSize, text_line::kReadSize);
      lineBuffer[text_line::kLimit] = 0;
      // The line ends at its CR or LF, or where the bytes read do.
      std::size_t end = 0;
      while (lineBuffer[end] != 0 && lineBuffer[end] != '\r' && lineBuffer[end] != '\n') ++end;
      lineBuffer[end] = 0;
      const std::string_view line(lineBuffer.data(), end);

      record.fill(0);
      setCost(record, kNoRecordCost);
      // System name, location, sysop, phone, speed: the line is taken apart once.
      std::array<nodelist::FieldSpan, 5> fields;
      nodelist::splitLineFields(line, fields);
      // Each text takes its field whole: up to size - 1 characters and the terminator.
      auto field = [&](int number, const nodelist::format::Field& text) {
        nodelist::copyField(
            fields[static_cast<std::size_t>(number)],
            std::span<char>(reinterpret_cast<char*>(record.data() + text.offset), text.size));
      };
      field(0, node_record::kSystemName);
      field(3, node_record::kPhone);
      field(1, node_record::kLocation);
      field(2, node_record::kSysop);
      std::array<char, text_line::kReadSize> baud{};
      nodelist::copyField(fields[4], baud);
      currentBaud = nodelist::leadingNumber(baud.data());
    }
  }

  // A record that cannot be read leaves nothing of the previous one behind, and is read
  // again on the next request.
  if (loaded) {
    currentRecordRef = recordRef;
    currentRecordAddress_ = address;
  } else {
    clearRecord();
  }
  if (onDemand) file.close();
}

namespace {

const char* textAt(const std::array<uint8_t, FrontDoorNode::kNodeRecordSize>& record,
                   const nodelist::format::Field& text) {
  return reinterpret_cast<const char*>(record.data() + text.offset);
}

}  // namespace

bool FrontDoorNode::readRecordOpen(const FDNFind& cursor) {
  if (isClosed()) {
    setError(fdn_error::kDatabaseClosed);
    return false;
  }
  readRecord(cursor.recordRef, cursor.address());
  return true;
}

const char* FrontDoorNode::getSystemName(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  return textAt(*nodeRecord, node_record::kSystemName);
}

const char* FrontDoorNode::getLocation(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  return textAt(*nodeRecord, node_record::kLocation);
}

const char* FrontDoorNode::getSysopName(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  return textAt(*nodeRecord, node_record::kSysop);
}

std::string FrontDoorNode::getWholeText(FDNFind& cursor, RecordText which) {
  std::string text;
  getWholeText(cursor, which, text);
  return text;
}

void FrontDoorNode::getWholeText(FDNFind& cursor, RecordText which, std::string& out) {
  out.clear();
  if (!readRecordOpen(cursor)) return;
  const nodelist::format::Field& text = which == RecordText::kSystemName ? node_record::kSystemName
                                        : which == RecordText::kLocation ? node_record::kLocation
                                                                         : node_record::kSysop;
  if (RecordRef(cursor.recordRef).storage() == kStorageNodeData) {
    out.assign(textAt(*nodeRecord, text));
    return;
  }
  // A record that could not be read left an empty line: nothing to give.
  const int number = which == RecordText::kSystemName ? 0 : which == RecordText::kLocation ? 1 : 2;
  std::array<nodelist::FieldSpan, 3> fields;
  nodelist::splitLineFields(std::string_view(lineBuffer.data()), fields);
  std::array<char, text_line::kReadSize> whole;
  nodelist::copyField(fields[static_cast<std::size_t>(number)], whole);
  out.assign(whole.data());
}

const char* FrontDoorNode::getPhone(FDNFind& cursor) {
  // The phone is asked for by the cost lookup too, which reports the closed database itself.
  if (isClosed()) return "";
  readRecord(cursor.recordRef, cursor.address());
  return textAt(*nodeRecord, node_record::kPhone);
}

uint32_t FrontDoorNode::getBaudRate(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return 0;
  return currentBaud;
}

const char* FrontDoorNode::getFlags(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  if (RecordRef(cursor.recordRef).storage() == kStorageNodeData)
    return decodeFlags(platform::readLe32(*nodeRecord, node_record::kFlags.offset));
  std::string_view line(lineBuffer.data());
  std::string_view flags = nodelist::lineFlags(line);
  return lineBuffer.data() + (line.size() - flags.size());
}

// A cursor that never met a database has no details.
const char* FDNFind::systemName() { return database ? database->getSystemName(*this) : ""; }
const char* FDNFind::location() { return database ? database->getLocation(*this) : ""; }
const char* FDNFind::sysopName() { return database ? database->getSysopName(*this) : ""; }
std::string FDNFind::wholeSystemName() {
  return database ? database->getWholeText(*this, FrontDoorNode::RecordText::kSystemName) : "";
}
std::string FDNFind::wholeLocation() {
  return database ? database->getWholeText(*this, FrontDoorNode::RecordText::kLocation) : "";
}
std::string FDNFind::wholeSysopName() {
  return database ? database->getWholeText(*this, FrontDoorNode::RecordText::kSysopName) : "";
}
void FDNFind::wholeSystemName(std::string& out) {
  if (database) return database->getWholeText(*this, FrontDoorNode::RecordText::kSystemName, out);
  out.clear();
}
void FDNFind::wholeSysopName(std::string& out) {
  if (database) return database->getWholeText(*this, FrontDoorNode::RecordText::kSysopName, out);
  out.clear();
}
const char* FDNFind::phone() { return database ? database->getPhone(*this) : ""; }
uint32_t FDNFind::baudRate() { return database ? database->getBaudRate(*this) : 0; }
const char* FDNFind::flags() { return database ? database->getFlags(*this) : ""; }
