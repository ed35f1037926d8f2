#pragma once
// The parts of a database that a fuzz target keeps fixed around the file it fuzzes, and the
// checks every target that reads the database shares.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "memory_files.h"
#include "nodelist/aka.h"
#include "nodelist/front_door_node.h"

namespace fuzz {

// Raw nodelist extension the fixed address indexes name.
inline constexpr const char* kNodelistExtension = "350";
inline constexpr uint16_t kOwnCountry = 49;

struct FixedEntry {
  AKA address;
  uint32_t recordRef = 0;
};

// NODELIST.FDX with the entries in one leaf (at most 32, in address order), or with no tree
// at all when there are none. layout 1 is the newer database layout, 0 the older.
Bytes nodeIndexWith(const std::vector<FixedEntry>& entries, int layout = 1);
// USERLIST.FDX and PHONE.FDX holding only their header (root page 0).
Bytes emptyUserIndex();
Bytes emptyPhoneIndex();

// Opens the database over the memory files, without a busy file; options as for
// FrontDoorNode (per-use bits).
std::unique_ptr<FrontDoorNode> openMemoryDatabase(uint16_t options = 0);

// Pages after the header that a file of this size holds, and the most entries they can.
std::size_t pageCount(std::size_t fileSize, std::size_t pageSize);
std::size_t entryCapacity(std::size_t fileSize, std::size_t pageSize);

// Runs a listing from an entry that find placed until it is done, at most limit entries;
// aborts when the listing goes past the limit.
template <typename Step>
std::vector<AKA> runListing(FDNFind& cursor, std::size_t limit, const char* what, Step step);

// Writes the drop file for the cursor's entry into the memory files and checks it: "1" and
// 13 more lines, each ended by a CR, and no other byte below 0x20 nor 0x7F in it.
void checkDropFile(MemoryFileSystem& files, FDNFind& cursor);
// The entry's JSON object (as --json prints it) must be one valid JSON object.
void checkJsonEntry(FDNFind& cursor);
// Each line of the --json listing of text must be the object a lookup of its entry alone
// gives: what a listing keeps from one entry to the next must never change an entry's own.
void checkJsonListing(FrontDoorNode& database, const char* text);

// Throws the check failure for a text the drop file or the screen would show.
void checkPrintable(std::string_view text, const char* what);

}  // namespace fuzz

#include "database_files_inl.h"
