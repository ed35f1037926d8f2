#pragma once
// The nodelist database that the mailer compiles: three B-tree indexes (address, sysop
// name, phone prefix), the node record files and the phone cost table, opened read-only and
// let go while the mailer's semaphores say it is rebuilding them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/aka.h"
#include "nodelist/dial_string.h"
#include "nodelist/fdn_file.h"
#include "nodelist/fdn_find.h"
#include "nodelist/format/index_file.h"
#include "nodelist/format/record_file.h"
#include "nodelist/networks.h"
#include "nodelist/phone_cache.h"

// Error codes kept in FrontDoorNode::errorCode.
namespace fdn_error {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kNodeIndexOpen = 1;
inline constexpr uint16_t kUserIndexOpen = 2;
inline constexpr uint16_t kNodelistMissing = 3;
inline constexpr uint16_t kNodeDataOpen = 4;
inline constexpr uint16_t kNetListOpen = 5;
inline constexpr uint16_t kPointListOpen = 6;
inline constexpr uint16_t kNodeRootMemory = 7;
inline constexpr uint16_t kUserRootMemory = 8;
inline constexpr uint16_t kRecordMemory = 9;
inline constexpr uint16_t kWorkMemory = 10;
inline constexpr uint16_t kPhoneRootMemory = 11;
inline constexpr uint16_t kPhoneDataOpen = 12;
inline constexpr uint16_t kStaleCursor = 13;
inline constexpr uint16_t kPhoneIndexOpen = 14;
inline constexpr uint16_t kNoCountryCode = 15;
inline constexpr uint16_t kBusyNamesTaken = 16;
inline constexpr uint16_t kNoSemaphorePath = 17;
inline constexpr uint16_t kNodelistUnavailable = 18;
inline constexpr uint16_t kNodeDataUnavailable = 19;
inline constexpr uint16_t kNetListUnavailable = 20;
inline constexpr uint16_t kPointListUnavailable = 21;
inline constexpr uint16_t kBadRecordRef = 22;
inline constexpr uint16_t kBadNodePage = 23;
inline constexpr uint16_t kBadUserPage = 24;
inline constexpr uint16_t kBadPhonePage = 25;
inline constexpr uint16_t kNodeIndexHeader = 26;
inline constexpr uint16_t kUserIndexHeader = 27;
inline constexpr uint16_t kPhoneIndexHeader = 28;
inline constexpr uint16_t kDatabaseClosed = 29;
inline constexpr uint16_t kPhonePageRead = 30;
inline constexpr uint16_t kPhoneRecordRead = 31;
inline constexpr uint16_t kListChanged = 32;
}  // namespace fdn_error

class FrontDoorNode {
 public:
  // The sizes of nodelist/format/, in the types the page buffers and readers take.
  static constexpr uint32_t kNodePageSize = nodelist::format::node_entry::kPageSize;
  static constexpr uint32_t kUserPageSize = nodelist::format::user_entry::kPageSize;
  static constexpr uint32_t kPhonePageSize = nodelist::format::phone_entry::kPageSize;
  static constexpr uint32_t kPhoneRecordSize = nodelist::format::phone_record::kSize;
  static constexpr uint32_t kNodeRecordSize = nodelist::format::node_record::kSize;
  static constexpr uint32_t kNodeEntrySize = nodelist::format::node_entry::kSize;
  static constexpr uint32_t kUserEntrySize = nodelist::format::user_entry::kSize;
  static constexpr uint8_t kMaxPageEntries = nodelist::format::index_page::kMaxEntries;

  using NodePage = std::array<uint8_t, kNodePageSize>;
  using UserPage = std::array<uint8_t, kUserPageSize>;
  using PhonePage = std::array<uint8_t, kPhonePageSize>;
  using IndexKey = std::array<char, 16>;

  // Bits of status.
  static constexpr uint16_t perUseNodeIndex = 0x0001;
  static constexpr uint16_t perUseUserIndex = 0x0002;
  static constexpr uint16_t perUseNodelist = 0x0004;
  static constexpr uint16_t perUseNetList = 0x0008;
  static constexpr uint16_t perUsePointList = 0x0010;
  static constexpr uint16_t perUseNodeData = 0x0020;
  static constexpr uint16_t perUsePhoneData = 0x0040;
  static constexpr uint16_t perUsePhoneIndex = 0x0080;
  static constexpr uint16_t noNodeRootCache = 0x0100;
  static constexpr uint16_t noUserRootCache = 0x0200;
  static constexpr uint16_t noPhoneRootCache = 0x0400;
  static constexpr uint16_t noBusyFile = 0x1000;
  static constexpr uint16_t closed = 0x8000;

  // What checkSemaphores found and did; the values are those the freeze check has always
  // had.
  enum class FreezeCheck {
    kStillFrozen = 0,    // a semaphore is there and the database was closed already
    kUnchanged = 1,      // no semaphore, and the database is open
    kFrozenNow = 2,      // a semaphore appeared: the database is closed now
    kThawed = 3,         // the semaphores are gone and the database opened again
    kStillUnusable = 4,  // the semaphores are gone, but the database cannot be opened
  };

  // How an index search ended. An exact match is told by the outcome, not by the reference:
  // 0 and -1 are possible references.
  enum class SearchOutcome { kFound, kPlaced, kNone };
  struct SearchResult {
    SearchOutcome outcome = SearchOutcome::kNone;
    uint32_t recordRef = 0;
  };

  FrontDoorNode();
  FrontDoorNode(const char* nodelistDirectory, const char* semaphoreDirectory, int16_t task);
  FrontDoorNode(const char* nodelistDirectory, const char* semaphoreDirectory, uint16_t options,
                int16_t task);
  FrontDoorNode(const FrontDoorNode&) = delete;
  FrontDoorNode& operator=(const FrontDoorNode&) = delete;

  // Page-cache hooks: a nonzero load means the hook filled the buffer.
  virtual int loadNodePage(std::span<uint8_t, kNodePageSize> buffer, uint32_t page);
  virtual void storeNodePage(std::span<const uint8_t, kNodePageSize> buffer, uint32_t page);
  virtual int loadUserPage(std::span<uint8_t, kUserPageSize> buffer, uint32_t page);
  virtual void storeUserPage(std::span<const uint8_t, kUserPageSize> buffer, uint32_t page);
  virtual ~FrontDoorNode();
  virtual void beforeClose();
  virtual void beforeOpen();
  // Every error of the class goes through here.
  virtual uint16_t setError(uint16_t code);

  // Only while closed. Paths get a trailing backslash unless empty or ending in "\" or ":".
  void setNodelistPath(const char* path);
  void setSemaphorePath(const char* path);
  void setTaskNumber(int16_t task);

  // True when the database is open and usable; false with the object closed again and
  // errorCode saying why.
  bool open();
  // Closes every file and removes the busy file.
  void close();
  bool isClosed() const { return (status & closed) != 0; }
  uint16_t getError() const { return errorCode; }
  void clearError() { errorCode = 0; }
  // Closes the database while the mailer's semaphores are there, opens it once they are gone.
  FreezeCheck checkSemaphores();
  // Called when a semaphore appeared, just before the files are let go: what is still to be
  // read from them (a list's lines not drawn yet) is read then or not at all.
  std::function<void()> beforeFreezeClose;
  // The networks the database was compiled from, read at every open; empty when it names
  // none.
  const nodelist::NetworkTable& networks() const { return networks_; }
  // The semaphore that the last check found (FDNC.NOW, FDNLFREZ.ALL, FDNLFREZ.<task>); empty
  // when it found none.
  const std::string& frozenBy() const { return frozenBy_; }

  // Page readers. A page that cannot be read whole is zeroed (count 0: a bad page) and
  // gives false.
  bool readNodePage(std::span<uint8_t, kNodePageSize> buffer, uint32_t page);
  // The page without a copy where one is held (root, kept pages), else read into scratch;
  // null when it cannot be read (scratch then zeroed). Valid until the next page is read.
  const uint8_t* nodePage(uint32_t page, std::span<uint8_t, kNodePageSize> scratch);
  bool readUserPage(std::span<uint8_t, kUserPageSize> buffer, uint32_t page);
  bool readPhonePage(std::span<uint8_t, kPhonePageSize> buffer, uint32_t page);
  bool readPhoneRecord(std::span<uint8_t, kPhoneRecordSize> buffer, uint32_t record);

  // Address index.
  static IndexKey makeNodeKey(uint16_t zone, uint16_t net, uint16_t node, uint16_t point);
  static IndexKey makeEntryKey(uint16_t zone, uint16_t net, uint16_t node, uint16_t point);
  // 1 search key greater, -1 smaller, 0 equal; "_" ends the compared part, "," matches any.
  static int compareKeys(const IndexKey& search, const IndexKey& entry);
  SearchResult searchNodeIndex(const IndexKey& key, uint32_t startPage, FDNFind& cursor);
  int stepNodeCursor(FDNFind& cursor, const NodePage* pageRead = nullptr);
  int findAddress(FDNFind& cursor, const AKA& address);
  int findZones(FDNFind& cursor);
  int findNets(FDNFind& cursor, uint16_t zone);
  int findNodes(FDNFind& cursor, uint16_t zone, uint16_t net);
  int findPoints(FDNFind& cursor, uint16_t zone, uint16_t net, uint16_t node);
  int findNext(FDNFind& cursor);
  bool seekInternal(FDNFind& cursor, uint32_t reference);

  // User index.
  static uint8_t upcaseChar(uint8_t c);
  // Forgets the country table so that the next character above 127 asks DOS again.
  static void resetUpcaseTable();
  static IndexKey makeUserKey(const char* pattern);
  SearchResult searchUserIndex(const IndexKey& key, uint32_t startPage, FDNFind& cursor);
  int stepUserCursor(FDNFind& cursor);
  int findUser(FDNFind& cursor, const char* pattern);

  // Header fields.
  uint32_t nodeRootPageNumber() const;
  uint32_t userRootPageNumber() const;
  uint32_t phoneRootPageNumber() const;
  uint16_t ownCountryCode() const;
  void setOwnCountryCode(uint16_t code);

  // Text search: every entry of the address index whose system name, location, sysop or
  // flags hold the text, without regard to case, in address order. Each record file is read
  // once, front to back. 0 when something was found, 1 when nothing was (or on an error).
  struct TextMatch {
    AKA address;
    uint32_t recordRef = 0;
    std::string systemName;
    std::string location;
    std::string sysopName;
    // The same texts whole, as getWholeText gives them; the search looks at the cut ones.
    std::string wholeSystemName;
    std::string wholeLocation;
    std::string wholeSysopName;
    // As the address index lists the entry.
    int16_t entryStatus = 0;
    uint16_t hubNet = 0;
    uint16_t hubNode = 0;
  };
  int findText(std::string_view text, std::vector<TextMatch>& matches);
  // Places cursor on a match as a lookup of its address would, without a second descent:
  // its record, cost and flags can be read (not stepped) until the database closes.
  void placeOnMatch(FDNFind& cursor, const TextMatch& match);

  // Records, flags, phone
  // INTL and DOM record numbers, looked up afresh at every open.
  void lookUpDefaultPhoneRecords();
  // Storage byte of a record reference: raw nodelist, FDNODE.FDA, FDNET.PVT, FDPOINT.PVT.
  static constexpr uint8_t kStorageNodelist = nodelist::format::storage::kNodelist;
  static constexpr uint8_t kStorageNodeData = nodelist::format::storage::kNodeData;
  static constexpr uint8_t kStorageNetList = nodelist::format::storage::kNetList;
  static constexpr uint8_t kStoragePointList = nodelist::format::storage::kPointList;
  static constexpr int16_t kNoRecordCost = nodelist::format::node_record::kNoCost;
  // Reads the record of the entry at address; a line of a text file must name that entry,
  // else the record is empty and the file counts as changed (kListChanged).
  void readRecord(uint32_t recordRef, const AKA& address);
  // The record file found to be another than the one the index was built from (a new week's
  // list copied over it), since the last open; nullptr when none was.
  const FDNFile* changedFile() const;
  // "<file> has changed since the index was built; run tessary-compile", the file as the
  // host names it; empty when no file has changed.
  std::string changedFileMessage() const;
  // A record file changed (changedFile), or another file of the database is gone from the
  // folder held because a rebuild swapped in another database and removed this one.
  bool anyFileChanged() const { return changedFile_ != nullptr || !goneFile_.empty(); }
  // Another file of the database (HISTORY), opened for reading where its index files were:
  // in the folder held since the open, whatever has taken its name since. nullptr when it
  // cannot be opened; when the folder no longer bears its name, the file counts as changed
  // (anyFileChanged): it was there, and the database it belonged to is gone.
  std::unique_ptr<platform::FileHandle> openDatabaseFile(const char* name);
  // The first line of the stored nodelist NODELIST.<ext> (its date, day number and CRC),
  // without its line end; empty when it cannot be read.
  std::string nodelistFirstLine();
  // Reads the cursor's record; false when its line is not the entry's (the file changed).
  bool recordIsCurrent(FDNFind& cursor);
  // How many record reads found a changed file since the run began: a screen tells whether
  // what it read met one.
  uint32_t changedRecordReads() const { return changedRecordReads_; }
  void clearRecord();
  // Record files read through windows no wider than this (0: as wide as they grow).
  void limitRecordWindows(std::size_t widest) {
    for (FDNFile& file : dataFiles) file.limitWindow(widest);
  }
  const char* getSystemName(FDNFind& cursor);
  const char* getLocation(FDNFind& cursor);
  const char* getSysopName(FDNFind& cursor);
  // The texts cut to the record's widths above; these give a raw list line's field whole,
  // as far as the 253 characters read of a line. FDNODE.FDA holds no more than the widths.
  enum class RecordText { kSystemName, kLocation, kSysopName };
  std::string getWholeText(FDNFind& cursor, RecordText which);
  // The same into out, whose room is kept: a list reads hundreds of them.
  void getWholeText(FDNFind& cursor, RecordText which, std::string& out);
  const char* getPhone(FDNFind& cursor);
  uint32_t getBaudRate(FDNFind& cursor);
  const char* getFlags(FDNFind& cursor);
  const char* decodeFlags(uint32_t word);
  static int comparePhonePrefix(std::string_view phone, std::span<const uint8_t> key,
                                int limit = 21);
  // Cost of a call to the phone, -1 on failure; writes the dial string when one is given.
  int16_t lookupPhone(std::string_view phone, nodelist::DialString* dial, uint32_t rootPage);
  int16_t getCost(FDNFind& cursor, nodelist::DialString* dial);
  // Emptied at every open, so a thaw over rebuilt files never answers from the old ones.
  std::unique_ptr<nodelist::PhoneCache> phoneCache;

  // Fields, in the order of the database layout.
  std::array<uint16_t, 4> dataFileOnDemand{};
  int16_t busyNumber = -1;
  int16_t taskNumber = 0;
  uint16_t nldbRevision = 0;
  std::array<char, 255> lineBuffer{};
  std::array<char, 72> nodelistPath{};
  std::array<char, 72> semaphorePath{};
  uint32_t currentRecordRef = 0;
  uint32_t intlPhoneRecord = 0;
  uint32_t domPhoneRecord = 0;
  std::unique_ptr<NodePage> nodeRootPage;
  // The last two node pages read, as old as the index file's window: a walk along the leaves
  // goes up to the same parent at the end of each, and its window then holds the parent.
  struct KeptNodePage {
    uint32_t number = 0;
    uint32_t generation = 0;
    bool kept = false;
    NodePage bytes{};
  };
  std::array<KeptNodePage, 2> keptNodePages_;
  std::size_t lastKept_ = 0;
  std::unique_ptr<UserPage> userRootPage;
  std::unique_ptr<PhonePage> phoneRootPage;
  std::unique_ptr<std::array<uint8_t, kNodeRecordSize>> nodeRecord;
  uint32_t currentBaud = 0;
  std::array<uint8_t, nodelist::format::node_index_header::kInfo.size> nodelistInfo{};
  std::array<uint8_t, nodelist::format::index_header::kSize> nodeIndexHeader{};
  std::array<uint8_t, nodelist::format::index_header::kSize> userIndexHeader{};
  std::array<uint8_t, nodelist::format::index_header::kSize> phoneIndexHeader{};
  // Every flag of the older layout together is 108 characters.
  std::array<char, 128> flagsText{};
  FDNFile nodeIndexFile;
  FDNFile userIndexFile;
  FDNFile phoneIndexFile;
  FDNFile phoneDataFile;
  std::array<FDNFile, 4> dataFiles;
  uint16_t status = 0;
  uint16_t errorCode = 0;
  int16_t fdxHeaderByte = 0;
  std::array<char, 4> nodelistExtension{};
  nodelist::NetworkTable networks_;
  // False when the file could not be opened (most databases have none).
  bool readNetworks();
  // Stamp of the last successful open, unique in the run; cursors remember it to tell
  // that they are stale.
  uint32_t openCount = 0;
  // Entries that the pages of NODELIST.FDX and USERLIST.FDX can hold, from their sizes at
  // open: no listing of a sound index looks at more.
  uint32_t nodeIndexCapacity = 0;
  uint32_t userIndexCapacity = 0;

 private:
  void construct(const char* nodelistDirectory, const char* semaphoreDirectory, uint16_t options,
                 int16_t task);
  bool runOpenSequence();
  // One pass of the open sequence over the folder held: the error that makes the database
  // unusable, or 0; missed set when a file could not be had.
  uint16_t openFiles(bool& missed);
  void closeFiles();
  bool failOpen(uint16_t code);
  bool prepareFile(FDNFile& file, const char* name);
  // Opens a file that is opened per use; a file found to be another than at the open (or
  // gone) counts as changed, as a record that is not its entry's does.
  bool openForUse(FDNFile& file);
  void noteChangedFile(const FDNFile& file);
  bool semaphorePresent(const char* name);
  // FDNC.NOW is there: false only when a killed compile of this machine left it.
  bool compileFreezeInForce();
  void makeBusyFile();
  void deleteBusyFile();
  bool busyFileName(int number, std::array<char, 72>& name) const;
  bool openForSearch(FDNFile& file, uint16_t perUseBit, uint16_t openError);
  void closeAfterSearch(FDNFile& file, uint16_t perUseBit);
  // A file a search needs: opened on construction when its per-use option bit says it is
  // not kept open, and closed again on every way out of the search.
  class PerUseFile {
   public:
    PerUseFile(FrontDoorNode& database, FDNFile& file, uint16_t perUseBit, uint16_t openError)
        : database_(database),
          file_(file),
          perUseBit_(perUseBit),
          ready_(database.openForSearch(file, perUseBit, openError)) {}
    ~PerUseFile() {
      if (ready_) database_.closeAfterSearch(file_, perUseBit_);
    }
    PerUseFile(const PerUseFile&) = delete;
    PerUseFile& operator=(const PerUseFile&) = delete;
    // False when the file could not be opened; the database's error says why.
    bool ready() const { return ready_; }

   private:
    FrontDoorNode& database_;
    FDNFile& file_;
    uint16_t perUseBit_;
    bool ready_;
  };
  void refuseClosed(FDNFind& cursor);
  void stampCursor(FDNFind& cursor);
  bool isStale(const FDNFind& cursor) const;
  int findZonesFrom(FDNFind& cursor, uint16_t zone);
  int findNetsFrom(FDNFind& cursor, uint16_t zone, uint16_t net);
  int findNodesFrom(FDNFind& cursor, uint16_t zone, uint16_t net, uint32_t node);
  int findPointsFrom(FDNFind& cursor, uint16_t zone, uint16_t net, uint16_t node, uint32_t point);
  // Counts one more entry looked at by the cursor's listing; false, with the bad-page error,
  // once the listing has looked at more entries than the index can hold.
  bool takeListingEntry(FDNFind& cursor, uint16_t badPage);
  // Passes result on, unless it gives an entry slot the listing gave before: then 1, with
  // the cursor done and the bad-page error.
  int refuseRepeatedSlot(FDNFind& cursor, int result, uint16_t badPage);
  // After a net's entry, the entry of the same address that may follow it (a Region
  // numbered like its zone), else the next net.
  int nextNet(FDNFind& cursor);
  // A search that found its key in an inner page (work holds it) moves to an entry of the
  // same key just before it, if there is one: of two entries with one address (a Region
  // numbered like its zone) the first is meant. False on a page that cannot be read.
  bool firstOfTwins(FDNFind& cursor, NodePage& work);
  int nextNode(FDNFind& cursor);
  int nextPoint(FDNFind& cursor);
  int nextUser(FDNFind& cursor);
  struct IndexedRecord {
    AKA address;
    uint32_t recordRef;
    int16_t entryStatus;
    uint16_t hubNet;
    uint16_t hubNode;
  };
  // Every entry of the address index in key order; false when a page was bad.
  bool collectIndexEntries(std::vector<IndexedRecord>& out);
  // One step of a user listing, counted and checked for order; 1 (done set) at its end.
  int nextUserEntry(FDNFind& cursor);
  SearchResult searchNodeIndexOpen(const IndexKey& key, uint32_t startPage, FDNFind& cursor);
  int stepNodeCursorOpen(FDNFind& cursor, const NodePage* pageRead);
  bool seekUserEntry(FDNFind& cursor, uint32_t page, std::size_t entry);
  // Reads the cursor's record; false, with the error set, when the database is closed.
  bool readRecordOpen(const FDNFind& cursor);

  // A path too long for its field makes every file under it unopenable rather than cut.
  bool nodelistPathUnusable_ = false;
  bool semaphorePathUnusable_ = false;
  std::string frozenBy_;
  // The address the record in the buffers was read for: a text line is checked against it.
  AKA currentRecordAddress_;
  const FDNFile* changedFile_ = nullptr;
  // The DOS path of a file that openDatabaseFile missed in a folder swapped away.
  std::string goneFile_;
  // The database folder, held from the open: every file of the database is opened in it.
  std::shared_ptr<platform::Folder> folder_;
  // The folder the busy file was made in, when that was the database folder held: a swap
  // leaves it there, under another name or none.
  std::shared_ptr<platform::Folder> busyFolder_;
  uint32_t changedRecordReads_ = 0;
};
