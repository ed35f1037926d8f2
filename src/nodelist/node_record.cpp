#include <algorithm>
#include <cstring>

#include "nodelist/front_door_node.h"
#include "nodelist/record_text.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace {

// Where FDNODE.FDA keeps a node's details; the record buffer has this layout whatever
// storage the record came from.
constexpr std::size_t costOffset = 17;
constexpr std::size_t flagsOffset = 19;
constexpr std::size_t speedOffset = 23;
constexpr std::size_t systemNameOffset = 24;
constexpr std::size_t phoneOffset = 55;
constexpr std::size_t locationOffset = 96;
constexpr std::size_t sysopOffset = 137;
constexpr std::size_t systemNameWidth = 30;
constexpr std::size_t phoneWidth = 40;
constexpr std::size_t locationWidth = 40;
constexpr std::size_t sysopWidth = 36;
// A text line holds at most 253 characters.
constexpr std::size_t lineReadSize = 254;
constexpr std::size_t lineLimit = 253;

int fileIndexOf(uint8_t storage) {
  switch (storage) {
    case FrontDoorNode::storageNodelist:
      return 0;
    case FrontDoorNode::storageNodeData:
      return 1;
    case FrontDoorNode::storageNetList:
      return 2;
    case FrontDoorNode::storagePointList:
      return 3;
    default:
      return -1;
  }
}

void setCost(std::array<uint8_t, FrontDoorNode::nodeRecordSize>& record, int16_t cost) {
  platform::writeLe16(record, costOffset, static_cast<uint16_t>(cost));
}

}  // namespace

void FrontDoorNode::clearRecord() {
  currentRecordRef = 0;
  lineBuffer.fill(0);
  nodeRecord->fill(0);
  // "No cost of its own": a cost of 0 would claim a free call over the phone table.
  setCost(*nodeRecord, noRecordCost);
  currentBaud = 0;
}

void FrontDoorNode::readRecord(uint32_t recordRef) {
  if (isClosed()) {
    setError(fdnError::databaseClosed);
    return;
  }
  if (recordRef == 0 || recordRef == 0xFFFFFFFFu) {
    clearRecord();
    return;
  }
  if (recordRef == currentRecordRef) return;

  int index = fileIndexOf(static_cast<uint8_t>(recordRef >> 24));
  if (index < 0) {
    setError(fdnError::badRecordRef);
    clearRecord();
    return;
  }
  FDNFile& file = dataFiles[static_cast<std::size_t>(index)];
  bool onDemand = dataFileOnDemand[static_cast<std::size_t>(index)] != 0;
  if (onDemand && !file.isOpen) file.open();
  if (!file.isOpen) {
    setError(static_cast<uint16_t>(fdnError::nodelistUnavailable + index));
    clearRecord();
    return;
  }

  uint32_t position = recordRef & 0xFFFFFFu;
  auto& record = *nodeRecord;
  bool loaded = false;
  if (index == 1) {
    uint64_t offset = static_cast<uint64_t>(position) * nodeRecordSize;
    loaded = offset <= INT32_MAX && file.seek(static_cast<int32_t>(offset), FDNFile::fromStart) &&
             file.read(record.data(), 1, nodeRecordSize, true);
    if (loaded) {
      lineBuffer.fill(0);
      nodelist::unpackLengthText(record, systemNameOffset, systemNameWidth);
      nodelist::unpackLengthText(record, locationOffset, locationWidth);
      nodelist::unpackLengthText(record, phoneOffset, phoneWidth);
      nodelist::unpackLengthText(record, sysopOffset, sysopWidth);
      currentBaud = nodelist::baudForSpeedCode(record[speedOffset], nldbRevision);
    }
  } else {
    // A short read (the last line of a file) must end at the bytes read, not at what the
    // previous line left in the buffer.
    lineBuffer.fill(0);
    loaded = file.seek(static_cast<int32_t>(position), FDNFile::fromStart) &&
             file.read(lineBuffer.data(), 1, lineReadSize, false);
    if (loaded) {
      lineBuffer[lineLimit] = 0;
      std::string_view line(lineBuffer.data());
      line = line.substr(0, line.find_first_of("\r\n"));
      lineBuffer[line.size()] = 0;

      record.fill(0);
      setCost(record, noRecordCost);
      auto field = [&](int number, std::size_t offset, std::size_t width) {
        nodelist::copyLineField(
            line, number,
            std::span<char>(reinterpret_cast<char*>(record.data() + offset), width + 1));
      };
      field(0, systemNameOffset, systemNameWidth);
      field(3, phoneOffset, phoneWidth);
      field(1, locationOffset, locationWidth);
      field(2, sysopOffset, sysopWidth);
      std::array<char, lineReadSize> baud{};
      nodelist::copyLineField(line, 4, baud);
      currentBaud = nodelist::leadingNumber(baud.data());
    }
  }

  // A record that cannot be read leaves nothing of the previous one behind, and is read
  // again on the next request.
  if (loaded)
    currentRecordRef = recordRef;
  else
    clearRecord();
  if (onDemand) file.close();
}

namespace {

const char* textAt(const std::array<uint8_t, FrontDoorNode::nodeRecordSize>& record,
                   std::size_t offset) {
  return reinterpret_cast<const char*>(record.data() + offset);
}

}  // namespace

bool FrontDoorNode::readRecordOpen(const FDNFind& cursor) {
  if (isClosed()) {
    setError(fdnError::databaseClosed);
    return false;
  }
  readRecord(cursor.recordRef);
  return true;
}

const char* FrontDoorNode::getSystemName(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  return textAt(*nodeRecord, systemNameOffset);
}

const char* FrontDoorNode::getLocation(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  return textAt(*nodeRecord, locationOffset);
}

const char* FrontDoorNode::getSysopName(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  return textAt(*nodeRecord, sysopOffset);
}

const char* FrontDoorNode::getPhone(FDNFind& cursor) {
  // The phone is asked for by the cost lookup too, which reports the closed database itself.
  if (isClosed()) return "";
  readRecord(cursor.recordRef);
  return textAt(*nodeRecord, phoneOffset);
}

uint32_t FrontDoorNode::getBaudRate(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return 0;
  return currentBaud;
}

const char* FrontDoorNode::getFlags(FDNFind& cursor) {
  if (!readRecordOpen(cursor)) return "";
  if ((cursor.recordRef >> 24) == storageNodeData)
    return decodeFlags(platform::readLe32(*nodeRecord, flagsOffset));
  std::string_view line(lineBuffer.data());
  std::string_view flags = nodelist::lineFlags(line);
  return lineBuffer.data() + (line.size() - flags.size());
}

// A cursor that never met a database has no details.
const char* FDNFind::systemName() { return database ? database->getSystemName(*this) : ""; }
const char* FDNFind::location() { return database ? database->getLocation(*this) : ""; }
const char* FDNFind::sysopName() { return database ? database->getSysopName(*this) : ""; }
const char* FDNFind::phone() { return database ? database->getPhone(*this) : ""; }
uint32_t FDNFind::baudRate() { return database ? database->getBaudRate(*this) : 0; }
const char* FDNFind::flags() { return database ? database->getFlags(*this) : ""; }
