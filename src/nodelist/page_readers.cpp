#include <cstdint>
#include <cstring>

#include "nodelist/front_door_node.h"

namespace {

// Seeks to page × size and reads the page whole; anything less leaves a zeroed buffer,
// whose count 0 every caller takes for a bad page.
bool readWhole(FDNFile& file, uint8_t* buffer, uint32_t size, uint32_t number) {
  uint64_t offset = static_cast<uint64_t>(number) * size;
  if (offset <= INT32_MAX && file.seek(static_cast<int32_t>(offset), FDNFile::fromStart) &&
      file.read(buffer, 1, static_cast<uint16_t>(size), true))
    return true;
  std::memset(buffer, 0, size);
  return false;
}

}  // namespace

int FrontDoorNode::readNodePage(std::span<uint8_t, nodePageSize> buffer, uint32_t page) {
  if (!(status & noNodeRootCache) && nodeRootPage && page == nodeRootPageNumber()) {
    std::memcpy(buffer.data(), nodeRootPage->data(), nodePageSize);
    return 1;
  }
  if (loadNodePage(buffer, page)) return 1;
  if (!readWhole(nodeIndexFile, buffer.data(), nodePageSize, page)) return 0;
  storeNodePage(buffer, page);
  return 1;
}

int FrontDoorNode::readUserPage(std::span<uint8_t, userPageSize> buffer, uint32_t page) {
  if (!(status & noUserRootCache) && userRootPage && page == userRootPageNumber()) {
    std::memcpy(buffer.data(), userRootPage->data(), userPageSize);
    return 1;
  }
  if (loadUserPage(buffer, page)) return 1;
  if (!readWhole(userIndexFile, buffer.data(), userPageSize, page)) return 0;
  storeUserPage(buffer, page);
  return 1;
}

int FrontDoorNode::readPhonePage(std::span<uint8_t, phonePageSize> buffer, uint32_t page) {
  if (!(status & noPhoneRootCache) && phoneRootPage && page == phoneRootPageNumber()) {
    std::memcpy(buffer.data(), phoneRootPage->data(), phonePageSize);
  } else if (page == 0 || !readWhole(phoneIndexFile, buffer.data(), phonePageSize, page)) {
    // Page 0 holds the header, never tree entries.
    std::memset(buffer.data(), 0, phonePageSize);
    return 0;
  }
  if (buffer[0] == 0 || buffer[0] > maxPageEntries) {
    setError(fdnError::badPhonePage);
    return 0;
  }
  return 1;
}

int FrontDoorNode::readPhoneRecord(std::span<uint8_t, phoneRecordSize> buffer, uint32_t record) {
  return readWhole(phoneDataFile, buffer.data(), phoneRecordSize, record) ? 1 : 0;
}
