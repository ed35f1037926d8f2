#include <cstdint>
#include <cstring>

#include "nodelist/format/index_file.h"
#include "nodelist/front_door_node.h"

namespace {

// Seeks to page × size and reads the page whole; anything less leaves a zeroed buffer,
// whose count 0 every caller takes for a bad page.
bool readWhole(FDNFile& file, uint8_t* buffer, uint32_t size, uint32_t number) {
  uint64_t offset = static_cast<uint64_t>(number) * size;
  if (offset <= INT32_MAX && file.seek(static_cast<int32_t>(offset), FDNFile::kFromStart) &&
      file.read(buffer, 1, static_cast<uint16_t>(size), true))
    return true;
  std::memset(buffer, 0, size);
  return false;
}

}  // namespace

bool FrontDoorNode::readNodePage(std::span<uint8_t, kNodePageSize> buffer, uint32_t page) {
  const uint8_t* bytes = nodePage(page, buffer);
  if (bytes == nullptr) return false;
  if (bytes != buffer.data()) std::memcpy(buffer.data(), bytes, kNodePageSize);
  return true;
}

const uint8_t* FrontDoorNode::nodePage(uint32_t page, std::span<uint8_t, kNodePageSize> scratch) {
  if (!(status & noNodeRootCache) && nodeRootPage && page == nodeRootPageNumber())
    return nodeRootPage->data();
  if (loadNodePage(scratch, page)) return scratch.data();
  const uint32_t generation = nodeIndexFile.windowGeneration();
  for (std::size_t i = 0; i < keptNodePages_.size(); ++i) {
    const KeptNodePage& k = keptNodePages_[i];
    if (k.kept && k.number == page && k.generation == generation) {
      lastKept_ = i;
      return k.bytes.data();
    }
  }
  if (!readWhole(nodeIndexFile, scratch.data(), kNodePageSize, page)) return nullptr;
  // The page used last stays: the parent, while the walk reads the next leaf.
  lastKept_ = (lastKept_ + 1) % keptNodePages_.size();
  KeptNodePage& k = keptNodePages_[lastKept_];
  k.number = page;
  k.generation = generation;
  k.kept = true;
  std::memcpy(k.bytes.data(), scratch.data(), kNodePageSize);
  storeNodePage(scratch, page);
  return scratch.data();
}

bool FrontDoorNode::readUserPage(std::span<uint8_t, kUserPageSize> buffer, uint32_t page) {
  if (!(status & noUserRootCache) && userRootPage && page == userRootPageNumber()) {
    std::memcpy(buffer.data(), userRootPage->data(), kUserPageSize);
    return true;
  }
  if (loadUserPage(buffer, page)) return true;
  if (!readWhole(userIndexFile, buffer.data(), kUserPageSize, page)) return false;
  storeUserPage(buffer, page);
  return true;
}

bool FrontDoorNode::readPhonePage(std::span<uint8_t, kPhonePageSize> buffer, uint32_t page) {
  if (!(status & noPhoneRootCache) && phoneRootPage && page == phoneRootPageNumber()) {
    std::memcpy(buffer.data(), phoneRootPage->data(), kPhonePageSize);
  } else if (page == 0 || !readWhole(phoneIndexFile, buffer.data(), kPhonePageSize, page)) {
    // Page 0 holds the header, never tree entries.
    std::memset(buffer.data(), 0, kPhonePageSize);
    return false;
  }
  const uint8_t count = buffer[nodelist::format::index_page::kCount.offset];
  if (count == 0 || count > kMaxPageEntries) {
    setError(fdn_error::kBadPhonePage);
    return false;
  }
  return true;
}

bool FrontDoorNode::readPhoneRecord(std::span<uint8_t, kPhoneRecordSize> buffer, uint32_t record) {
  return readWhole(phoneDataFile, buffer.data(), kPhoneRecordSize, record);
}
