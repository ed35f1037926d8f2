#include "nodelist/front_door_node.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "nodelist/format/index_file.h"
#include "nodelist/format/networks_file.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/files/files.h"
#include "platform/freeze_owner.h"

namespace {

namespace index_header = nodelist::format::index_header;
namespace node_index_header = nodelist::format::node_index_header;

// Places in nodelistInfo, the copy of the header's information block.
constexpr std::size_t kRevisionInInfo =
    node_index_header::kRevision.offset - node_index_header::kInfo.offset;
constexpr std::size_t kCountryInInfo =
    node_index_header::kOwnCountry.offset - node_index_header::kInfo.offset;
constexpr std::size_t kValueInInfo =
    node_index_header::kInfoValue.offset - node_index_header::kInfo.offset;

constexpr std::size_t kTextField = 72;

// Copies path into field with a backslash appended unless it is empty or ends in "\" or
// ":"; false when the result would not leave room for a file name in 71 characters.
bool storeDirectory(const char* path, std::array<char, kTextField>& field) {
  field.fill(0);
  std::size_t length = path ? std::strlen(path) : 0;
  bool separator = length && path[length - 1] != '\\' && path[length - 1] != ':';
  // 70 characters plus an added backslash make 71 and fit; 71 plus a backslash are refused, and
  // the field stays empty.
  if (length + (separator ? 1 : 0) >= kTextField) return false;
  if (length) std::memcpy(field.data(), path, length);
  if (separator) field[length] = '\\';
  return true;
}

// DOS keeps three characters of an extension: a task number of four or five digits names
// its semaphore by the first three.
std::string dosName(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos || name.size() - dot - 1 <= 3) return name;
  // "FDNLFREZ.1234" has its dot at index 8, so 12 characters are kept: "FDNLFREZ.123".
  return name.substr(0, dot + 4);
}

// Shared by every database of the run: a database made later in the storage of one that
// is gone must not take the stamps that cursors of the old one still carry.
uint32_t openSerial = 0;

}  // namespace

// The closed option makes construct stop before the open sequence, so no file is touched until
// open is called.
FrontDoorNode::FrontDoorNode() { construct("", "", closed, 0); }

FrontDoorNode::FrontDoorNode(const char* nodelistDirectory, const char* semaphoreDirectory,
                             int16_t task) {
  construct(nodelistDirectory, semaphoreDirectory, 0, task);
}

FrontDoorNode::FrontDoorNode(const char* nodelistDirectory, const char* semaphoreDirectory,
                             uint16_t options, int16_t task) {
  construct(nodelistDirectory, semaphoreDirectory, options, task);
}

FrontDoorNode::~FrontDoorNode() { close(); }

// Losing the memory for a root page is survivable: the matching no-cache bit is set, and the open
// sequence then never dereferences the null pointer. The record buffer has no such fallback, so
// without it the object stays closed.
void FrontDoorNode::construct(const char* nodelistDirectory, const char* semaphoreDirectory,
                              uint16_t options, int16_t task) {
  status = options;
  taskNumber = task;
  nodelistPathUnusable_ = !storeDirectory(nodelistDirectory, nodelistPath);
  semaphorePathUnusable_ = !storeDirectory(semaphoreDirectory, semaphorePath);
  setOwnCountryCode(0);
  errorCode = 0;
  if (!(status & noNodeRootCache)) {
    nodeRootPage.reset(new (std::nothrow) NodePage{});
    if (!nodeRootPage) {
      status |= noNodeRootCache;
      setError(fdn_error::kNodeRootMemory);
    }
  }
  if (!(status & noUserRootCache)) {
    userRootPage.reset(new (std::nothrow) UserPage{});
    if (!userRootPage) {
      status |= noUserRootCache;
      setError(fdn_error::kUserRootMemory);
    }
  }
  if (!(status & noPhoneRootCache)) {
    phoneRootPage.reset(new (std::nothrow) PhonePage{});
    if (!phoneRootPage) {
      status |= noPhoneRootCache;
      setError(fdn_error::kPhoneRootMemory);
    }
  }
  nodeRecord.reset(new (std::nothrow) std::array<uint8_t, kNodeRecordSize>{});
  if (!nodeRecord) {
    setError(fdn_error::kRecordMemory);
    status |= closed;
    return;
  }
  if (!(status & closed)) runOpenSequence();
}

int FrontDoorNode::loadNodePage(std::span<uint8_t, kNodePageSize>, uint32_t) { return 0; }
void FrontDoorNode::storeNodePage(std::span<const uint8_t, kNodePageSize>, uint32_t) {}
int FrontDoorNode::loadUserPage(std::span<uint8_t, kUserPageSize>, uint32_t) { return 0; }
void FrontDoorNode::storeUserPage(std::span<const uint8_t, kUserPageSize>, uint32_t) {}
void FrontDoorNode::beforeClose() {}
void FrontDoorNode::beforeOpen() {}

uint16_t FrontDoorNode::setError(uint16_t code) {
  errorCode = code;
  return code;
}

void FrontDoorNode::setNodelistPath(const char* path) {
  // Paths change only while closed, because the open files were named from the old directory.
  if (!isClosed()) return;
  nodelistPathUnusable_ = !storeDirectory(path, nodelistPath);
}

void FrontDoorNode::setSemaphorePath(const char* path) {
  if (!isClosed() || !path || !*path) return;
  // makeBusyFile sets this bit when it finds no path, so a new path must clear it for the next
  // open to make a busy file again. A null or empty path leaves the old one in place.
  status &= static_cast<uint16_t>(~noBusyFile);
  semaphorePathUnusable_ = !storeDirectory(path, semaphorePath);
}

void FrontDoorNode::setTaskNumber(int16_t task) {
  // The number is part of the busy file's name; changed while open, deleteBusyFile would look for
  // a different file.
  if (isClosed()) taskNumber = task;
}

uint32_t FrontDoorNode::nodeRootPageNumber() const {
  return platform::readLe32(nodeIndexHeader, index_header::kRootPage.offset);
}
uint32_t FrontDoorNode::userRootPageNumber() const {
  return platform::readLe32(userIndexHeader, index_header::kRootPage.offset);
}
uint32_t FrontDoorNode::phoneRootPageNumber() const {
  return platform::readLe32(phoneIndexHeader, index_header::kRootPage.offset);
}

uint16_t FrontDoorNode::ownCountryCode() const {
  return platform::readLe16(nodelistInfo, kCountryInInfo);
}

void FrontDoorNode::setOwnCountryCode(uint16_t code) {
  platform::writeLe16(nodelistInfo, kCountryInInfo, code);
}

bool FrontDoorNode::open() {
  // A second open would make a second busy file and leak the first.
  if (!isClosed()) close();
  beforeOpen();
  status &= static_cast<uint16_t>(~closed);
  return runOpenSequence();
}

bool FrontDoorNode::failOpen(uint16_t code) {
  setError(code);
  close();
  return false;
}

bool FrontDoorNode::prepareFile(FDNFile& file, const char* name) {
  if (file.isOpen) return true;
  // Put together in place: a heap string for each of a dozen names costs more than the name.
  std::array<char, kTextField + 1> full{};
  const std::size_t folderLength = std::strlen(nodelistPath.data());
  const std::size_t nameLength = std::strlen(name);
  if (nodelistPathUnusable_ || folderLength + nameLength == 0 ||
      folderLength + nameLength >= full.size()) {
    file.setPath("");
    return false;
  }
  std::memcpy(full.data(), nodelistPath.data(), folderLength);
  std::memcpy(full.data() + folderLength, name, nameLength);
  if (!file.setPath(full.data())) {
    file.setPath("");
    return false;
  }
  // The path stays for messages; the file is opened in the folder held.
  if (folder_) file.setFolder(folder_, name);
  return true;
}

std::unique_ptr<platform::FileHandle> FrontDoorNode::openDatabaseFile(const char* name) {
  platform::FileSystem& fs = platform::fileSystem();
  if (folder_) {
    std::unique_ptr<platform::FileHandle> file = fs.openReadIn(*folder_, name);
    if (file == nullptr && fs.folderReplaced(*folder_)) goneFile_ = folder_->dosPath() + name;
    return file;
  }
  if (nodelistPathUnusable_) return nullptr;
  return fs.openRead(std::string(nodelistPath.data()) + name);
}

bool FrontDoorNode::openForUse(FDNFile& file) {
  if (file.isOpen || file.open()) return true;
  if (file.changedSinceFirstOpen()) noteChangedFile(file);
  return false;
}

void FrontDoorNode::noteChangedFile(const FDNFile& file) {
  changedFile_ = &file;
  ++changedRecordReads_;
  setError(fdn_error::kListChanged);
}

namespace {

// Reads the header's root page into the held copy; a page that cannot be read whole or
// holds no usable count is a bad page.
// Entries that the tree pages of an index file can hold: every page after the header page.
uint32_t indexCapacity(FDNFile& file, uint32_t pageSize) {
  const int64_t bytes = file.size();
  // Fewer than two whole pages means a header without any tree page. A file of 10 pages counts 9
  // times kMaxPageEntries.
  if (bytes < 2 * static_cast<int64_t>(pageSize)) return 0;
  const int64_t entries = (bytes / pageSize - 1) * FrontDoorNode::kMaxPageEntries;
  return entries > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(entries);
}

// Page n begins at n * Size, so page 0 is the header and cannot be a root. Byte 0 of a page is its
// entry count. A failed read leaves the copy zeroed, whereas a count out of range leaves the bytes
// as read.
template <std::size_t Size>
bool readRootCopy(FDNFile& file, uint32_t root, std::array<uint8_t, Size>& copy) {
  copy.fill(0);
  uint64_t offset = static_cast<uint64_t>(root) * Size;
  // FDNFile::seek takes a signed 32-bit offset, so a root beyond that reach is refused before the
  // cast.
  if (root == 0 || offset > INT32_MAX) return false;
  if (!file.seek(static_cast<int32_t>(offset), FDNFile::kFromStart) ||
      !file.read(copy.data(), 1, static_cast<uint16_t>(Size), true)) {
    copy.fill(0);
    return false;
  }
  return copy[0] != 0 && copy[0] <= FrontDoorNode::kMaxPageEntries;
}

}  // namespace

bool FrontDoorNode::runOpenSequence() {
  platform::FileSystem& fs = platform::fileSystem();
  folder_ = nodelistPathUnusable_ ? nullptr : fs.openFolder(nodelistPath.data());
  if (!(status & noBusyFile)) makeBusyFile();
  const uint16_t errorBefore = errorCode;
  // A compile swaps a whole new folder in under the name, and may take the old one away
  // while its files are being opened here: a pass that missed a file over a folder replaced
  // meanwhile is made again over the new one. Three passes outlast any rebuild but one in a
  // loop.
  constexpr int kPasses = 3;
  for (int pass = 1;; ++pass) {
    if (pass > 1) folder_ = fs.openFolder(nodelistPath.data());
    bool missed = false;
    const uint16_t fatal = openFiles(missed);
    const bool again =
        (fatal != 0 || missed) && folder_ && pass < kPasses && fs.folderReplaced(*folder_);
    if (!again) return fatal != 0 ? failOpen(fatal) : true;
    closeFiles();
    errorCode = errorBefore;
  }
}

uint16_t FrontDoorNode::openFiles(bool& missed) {
  dataFileOnDemand.fill(1);

  prepareFile(nodeIndexFile, "NODELIST.FDX");
  if (!nodeIndexFile.open()) return fdn_error::kNodeIndexOpen;
  std::array<uint8_t, node_index_header::kReadSize> head{};
  if (!nodeIndexFile.read(head.data(), 1, static_cast<uint16_t>(head.size()), true))
    return fdn_error::kNodeIndexHeader;
  std::memcpy(nodeIndexHeader.data(), head.data(), nodeIndexHeader.size());
  if (platform::readLe32(head, index_header::kPageSize.offset) != kNodePageSize ||
      head[node_index_header::kFormat.offset] != node_index_header::kFormatValue)
    return fdn_error::kNodeIndexHeader;

  std::array<uint8_t, node_index_header::kInfo.size> info{};
  if (!nodeIndexFile.seek(static_cast<int32_t>(node_index_header::kInfo.offset),
                          FDNFile::kFromStart) ||
      !nodeIndexFile.read(info.data(), 1, static_cast<uint16_t>(info.size()), true))
    return fdn_error::kNodeIndexHeader;
  uint16_t previousCountry = ownCountryCode();
  nodelistInfo = info;
  if (platform::readLe16(info, kRevisionInInfo) != node_index_header::kRevisionNewer) {
    nldbRevision = 0;
    setOwnCountryCode(previousCountry);
    std::memset(nodelistInfo.data() + kValueInInfo, 0, node_index_header::kInfoValue.size);
  } else {
    nldbRevision = 1;
  }

  nodeIndexCapacity = indexCapacity(nodeIndexFile, kNodePageSize);
  if (!(status & noNodeRootCache) &&
      !readRootCopy(nodeIndexFile, nodeRootPageNumber(), *nodeRootPage))
    setError(fdn_error::kBadNodePage);

  // The stored length may claim more than the three characters there is room for.
  const std::size_t extensionLength = std::min<std::size_t>(
      head[node_index_header::kExtension.offset], node_index_header::kExtensionChars);
  nodelistExtension.fill(0);
  std::memcpy(nodelistExtension.data(), head.data() + node_index_header::kExtension.offset + 1,
              extensionLength);
  fdxHeaderByte =
      static_cast<int16_t>(platform::readS8(head, node_index_header::kHeaderByte.offset));
  if (status & perUseNodeIndex) nodeIndexFile.close();

  prepareFile(userIndexFile, "USERLIST.FDX");
  if (!userIndexFile.open()) return fdn_error::kUserIndexOpen;
  if (!userIndexFile.seek(0, FDNFile::kFromStart) ||
      !userIndexFile.read(userIndexHeader.data(), 1, index_header::kSize, true) ||
      platform::readLe32(userIndexHeader, index_header::kPageSize.offset) != kUserPageSize)
    return fdn_error::kUserIndexHeader;
  userIndexCapacity = indexCapacity(userIndexFile, kUserPageSize);
  if (!(status & noUserRootCache) &&
      !readRootCopy(userIndexFile, userRootPageNumber(), *userRootPage))
    setError(fdn_error::kBadUserPage);
  if (status & perUseUserIndex) userIndexFile.close();

  prepareFile(phoneIndexFile, "PHONE.FDX");
  if (!phoneIndexFile.open()) return fdn_error::kPhoneIndexOpen;
  if (!phoneIndexFile.seek(0, FDNFile::kFromStart) ||
      !phoneIndexFile.read(phoneIndexHeader.data(), 1, index_header::kSize, true) ||
      platform::readLe32(phoneIndexHeader, index_header::kPageSize.offset) != kPhonePageSize)
    return fdn_error::kPhoneIndexHeader;
  if (!(status & noPhoneRootCache) &&
      !readRootCopy(phoneIndexFile, phoneRootPageNumber(), *phoneRootPage))
    setError(fdn_error::kBadPhonePage);
  if (status & perUsePhoneIndex) phoneIndexFile.close();

  std::string rawName = std::string("NODELIST.") + nodelistExtension.data();
  prepareFile(dataFiles[0], rawName.c_str());
  prepareFile(dataFiles[1], "FDNODE.FDA");
  prepareFile(dataFiles[2], "FDNET.PVT");
  prepareFile(dataFiles[3], "FDPOINT.PVT");
  prepareFile(phoneDataFile, "PHONE.FDA");

  // A file opened per use is looked at now: each later open must find the same one.
  auto notePerUse = [&](FDNFile& file) { missed = !file.noteIdentity() || missed; };
  if (status & perUseNodelist) notePerUse(dataFiles[0]);
  if (!(status & perUseNodelist)) {
    if (dataFiles[0].open()) {
      dataFileOnDemand[0] = 0;
    } else {
      missed = true;
      bool numeric = true;
      for (int i = 0; i < 3; ++i)
        numeric = numeric && nodelistExtension[i] >= '0' && nodelistExtension[i] <= '9';
      if (numeric) return fdn_error::kNodelistUnavailable;
      setError(fdn_error::kNodelistMissing);
    }
  }
  struct DataFile {
    uint16_t perUseBit;
    uint16_t failure;
  };
  static constexpr DataFile kData[] = {{perUseNodeData, fdn_error::kNodeDataOpen},
                                       {perUseNetList, fdn_error::kNetListOpen},
                                       {perUsePointList, fdn_error::kPointListOpen}};
  for (std::size_t i = 0; i < 3; ++i) {
    FDNFile& file = dataFiles[i + 1];
    if (status & kData[i].perUseBit) {
      notePerUse(file);
    } else if (file.open()) {
      dataFileOnDemand[i + 1] = 0;
    } else {
      missed = true;
      setError(kData[i].failure);
    }
  }
  if (status & perUsePhoneData) {
    notePerUse(phoneDataFile);
  } else if (!phoneDataFile.open()) {
    missed = true;
    setError(fdn_error::kPhoneDataOpen);
  }

  lookUpDefaultPhoneRecords();
  missed = !readNetworks() || missed;
  currentRecordRef = 0;
  changedFile_ = nullptr;
  goneFile_.clear();
  openCount = ++openSerial;
  return 0;
}

bool FrontDoorNode::readNetworks() {
  namespace networks_file = nodelist::format::networks_file;
  networks_ = {};
  FDNFile file;
  if (!prepareFile(file, networks_file::kName) || !file.open()) return false;
  // Read whole in one go where its size is known; past the most a table can hold, the rest
  // counts for nothing.
  const int64_t size = file.size();
  const bool sized = size >= 0;
  std::string text(
      sized ? std::min<std::size_t>(static_cast<uint64_t>(size), networks_file::kMaxBytes)
            : std::size_t{4096},
      '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const int64_t n = file.readUpTo(text.data() + got, text.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    // A short read is the end: asking again would only be told so.
    if (got < text.size() || sized || got >= networks_file::kMaxBytes) break;
    text.resize(std::min(text.size() * 2, networks_file::kMaxBytes));
  }
  text.resize(got);
  file.close();
  networks_ = nodelist::NetworkTable::parse(text);
  return true;
}

void FrontDoorNode::closeFiles() {
  for (FDNFile* file : {&nodeIndexFile, &userIndexFile, &phoneIndexFile, &phoneDataFile}) {
    file->close();
    file->forgetFolder();
  }
  for (FDNFile& file : dataFiles) {
    file.close();
    file.forgetFolder();
  }
  folder_.reset();
}

void FrontDoorNode::close() {
  beforeClose();
  closeFiles();
  deleteBusyFile();
  status |= closed;
}

bool FrontDoorNode::busyFileName(int number, std::array<char, 72>& name) const {
  // Made by hand: the C library's formatting costs more than the rest of a lookup's open.
  name.fill(0);
  char* const end = name.data() + name.size() - 1;
  const std::size_t folderLength = std::strlen(semaphorePath.data());
  constexpr std::string_view kStem = "FDNODE";
  if (semaphorePathUnusable_ || folderLength + kStem.size() >= name.size() - 1) return false;
  char* at = std::copy_n(semaphorePath.data(), folderLength, name.data());
  at = std::copy(kStem.begin(), kStem.end(), at);
  std::to_chars_result made = std::to_chars(at, end, static_cast<unsigned>(number), 16);
  if (made.ec != std::errc() || made.ptr == end) return false;
  *made.ptr = '.';
  at = made.ptr + 1;
  if (taskNumber != 0) {
    made = std::to_chars(at, end, static_cast<unsigned>(static_cast<uint16_t>(taskNumber)));
    if (made.ec != std::errc()) return false;
    at = made.ptr;
  } else {
    constexpr std::string_view kShared = "BSY";
    if (end - at < static_cast<std::ptrdiff_t>(kShared.size())) return false;
    at = std::copy(kShared.begin(), kShared.end(), at);
  }
  *at = 0;
  return true;
}

void FrontDoorNode::makeBusyFile() {
  busyNumber = -1;
  if (semaphorePath[0] == 0) {
    setError(fdn_error::kNoSemaphorePath);
    status |= noBusyFile;
    return;
  }
  platform::FileSystem& fs = platform::fileSystem();
  // In the database folder, the busy file goes in the folder held for the open: the one whose
  // files this browser reads.
  const bool inDatabase = folder_ && std::strcmp(semaphorePath.data(), nodelistPath.data()) == 0;
  const std::size_t folderLength = std::strlen(semaphorePath.data());
  std::array<char, 72> name{};
  for (int n = 0; n < 256; ++n) {
    if (!busyFileName(n, name)) return;
    // Exclusive create: two browsers starting together can never take the same number.
    if (inDatabase ? fs.createExclusiveIn(*folder_, name.data() + folderLength)
                   : fs.createExclusive(name.data())) {
      busyNumber = static_cast<int16_t>(n);
      if (inDatabase) busyFolder_ = folder_;
      return;
    }
    if (fs.lastFailure().error != EEXIST) return;
  }
  setError(fdn_error::kBusyNamesTaken);
}

void FrontDoorNode::deleteBusyFile() {
  if ((status & noBusyFile) || busyNumber == -1) return;
  std::array<char, 72> name{};
  platform::FileSystem& fs = platform::fileSystem();
  if (busyFileName(busyNumber, name)) {
    // A folder swapped in since has the copy a compile carried over, found by name; ours
    // stays in the folder it was made in, which the swap took away from the name.
    if (busyFolder_ && fs.folderReplaced(*busyFolder_))
      fs.removeIn(*busyFolder_, name.data() + std::strlen(semaphorePath.data()));
    fs.remove(name.data());
  }
  busyFolder_.reset();
  // Whether or not it was still there, the number is no longer ours.
  busyNumber = -1;
}

bool FrontDoorNode::semaphorePresent(const char* name) {
  if (semaphorePathUnusable_) return false;
  platform::FileSystem& fs = platform::fileSystem();
  std::string full(name);
  std::string cut = dosName(full);
  // The second search runs only when cutting changed the name; FDNC.NOW is looked for once.
  return fs.findFile(semaphorePath.data(), full) ||
         (cut != full && fs.findFile(semaphorePath.data(), cut));
}

// An FDNC.NOW left by a tessary-compile of this machine that was killed freezes nobody: the
// database beside it is whole (the old one or the new), and the next compile takes it over.
bool FrontDoorNode::compileFreezeInForce() {
  const std::string name = std::string(semaphorePath.data()) + "FDNC.NOW";
  std::unique_ptr<platform::FileHandle> file = platform::fileSystem().openRead(name);
  if (file == nullptr) return true;
  std::string text(platform::kFreezeOwnerTextLimit + 1, '\0');
  const long got = file->read(text.data(), text.size());
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return !platform::madeByAGoneCompile(text);
}

FrontDoorNode::FreezeCheck FrontDoorNode::checkSemaphores() {
  char taskSemaphore[24] = "FDNLFREZ.";
  *std::to_chars(taskSemaphore + 9, taskSemaphore + sizeof taskSemaphore - 1,
                 static_cast<unsigned>(static_cast<uint16_t>(taskNumber)))
       .ptr = 0;
  // The mailer may have changed its folders since the last look: look afresh. What this
  // look sees serves the open after a thaw.
  platform::forgetDirectoryListings();
  // Bytes kept from the files are as old as this look, too.
  for (FDNFile* file : {&nodeIndexFile, &userIndexFile, &phoneIndexFile, &phoneDataFile})
    file->forgetWindow();
  for (FDNFile& file : dataFiles) file.forgetWindow();
  frozenBy_.clear();
  for (const char* name : {"FDNC.NOW", "FDNLFREZ.ALL", static_cast<const char*>(taskSemaphore)}) {
    if (semaphorePresent(name) && (std::strcmp(name, "FDNC.NOW") != 0 || compileFreezeInForce())) {
      frozenBy_ = name;
      break;
    }
  }
  if (!frozenBy_.empty()) {
    if (isClosed()) return FreezeCheck::kStillFrozen;
    if (beforeFreezeClose) beforeFreezeClose();
    close();
    return FreezeCheck::kFrozenNow;
  }
  if (!isClosed()) return FreezeCheck::kUnchanged;
  return open() ? FreezeCheck::kThawed : FreezeCheck::kStillUnusable;
}
