#pragma once
// Databases compiled at test time from small nodelist texts, and the tools to damage them.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "nodelist/aka.h"
#include "nodelist/format/index_file.h"

namespace test_db {

// A fresh, empty folder for this test (removed first if an earlier run left it).
std::filesystem::path scratchFolder(const std::string& name);

// The text of tests/nodelist/lists/<name>.
std::string listText(const std::string& name);

// Compiles listText into folder/db with the extra compiler options; fails the test (and
// returns an empty path) when the compiler does not exit 0.
std::filesystem::path compile(const std::filesystem::path& folder, const std::string& text,
                              const std::vector<std::string>& options = {});

// The folder as a directory text for the database ("/abs/dir/").
std::string dosDirectory(const std::filesystem::path& folder);

std::vector<uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Byte offset of the NODELIST.FDX entry holding address; -1 when there is none.
long findNodeEntry(const std::vector<uint8_t>& fdx, const AKA& address);
// Rewrites the address of an entry found by findNodeEntry.
void setNodeEntryAddress(std::vector<uint8_t>& fdx, long entryOffset, const AKA& address);

// Zone 2, net 280 with nodes 1 to nodes and points 1 to points of 2:280/1, every sysop
// J_Smith: big enough for full pages on three levels.
std::string bigNet(int nodes, int points);

// Child pages shared by two parents: no path from the root loops, so the page-path check
// passes, but an in-order walk meets the shared subtrees again.
enum class Sharing {
  kLastWithPrevious,  // each internal page's last entry leads where the one before it does
  kAllWithLeftmost,   // every entry of an internal page leads into its leftmost child
};
void shareChildren(std::vector<uint8_t>& index, std::size_t pageSize, std::size_t entrySize,
                   Sharing how);

// Rewrites the root and the next levels - 1 pages into a chain of full pages, each of 32
// copies of the entry at templateEntry whose children all lead to the next page: a few pages
// that an in-order walk turns into 33^(levels - 1) * 32 entries.
void chainOfFullPages(std::vector<uint8_t>& index, std::size_t pageSize, std::size_t entrySize,
                      std::size_t templateEntry, int levels);

// Entries that the pages after the header page can hold.
std::size_t capacity(const std::vector<uint8_t>& index, std::size_t pageSize);

uint32_t le32(const std::vector<uint8_t>& bytes, std::size_t offset);
void putLe32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);

// The page and entry sizes of a compiled index file.
struct IndexShape {
  std::size_t page;
  std::size_t entry;
};
inline constexpr IndexShape kNodeIndexShape{nodelist::format::node_entry::kPageSize,
                                            nodelist::format::node_entry::kSize};
inline constexpr IndexShape kUserIndexShape{nodelist::format::user_entry::kPageSize,
                                            nodelist::format::user_entry::kSize};

// One way of damaging the tree pages of an index file whose root page is root.
struct PageDamage {
  const char* name;
  void (*apply)(std::vector<uint8_t>& fdx, uint32_t root, IndexShape shape);
};
// What every search of an index must survive: a truncated file, counts of 0 and 255 below the
// root, leaves that point back to the root or on to each other (a tree deeper than a cursor
// can follow), an internal root whose entries name no children.
std::span<const PageDamage> pageDamages();

}  // namespace test_db
