#pragma once
// Where the history's earlier entries come from: the database being replaced, or a folder of
// older lists of the same network.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address.h"
#include "history.h"
#include "result.h"

namespace compile {

// The texts a database's entries are read from, as stored.
struct ListTexts {
  std::string nodelist, netList, pointList;
};

// The entries of a nodelist by address, read for the comparison alone: the address each line
// names, as the compile reads it, and the line's fields as they stand (a line the compile
// skips for its fields is compared all the same, on both sides).
std::vector<HistoryNode> scanNodelist(std::string_view text);

// The Zone entries alone of what scanNodelist gives: with nothing to compare, they are all a
// comparison of a list with itself needs (the networks its zones belong to).
std::vector<HistoryNode> zonesOfNodelist(std::string_view text);

// Address order, the first of an address listed twice alone.
void sortByAddress(std::vector<HistoryNode>& entries);

// The entries of a database's stored lists by address (the first of an address listed
// twice, as the index keeps it); each points into the texts. The old database and the new
// one are read alike, so only what changed in the lists differs. Lines before a private
// list's first Zone take home's zone, as they did in the compile.
std::vector<HistoryNode> entriesOfLists(std::string_view nodelist, std::string_view netList,
                                        std::string_view pointList, std::optional<Address> home);

// What the database in target held. Its warnings say what could not be used: a damaged
// HISTORY starts anew, stored lists that are gone leave this compile's changes untold. Fails
// when a file that is there cannot be read.
struct OldDatabase {
  bool comparable = false;  // lists read
  std::string body;         // of its HISTORY, checked
  ListTexts lists;
  std::vector<std::string> warnings;
};
Result<OldDatabase> readOldDatabase(const std::filesystem::path& target);

// The history of the lists in folders (plain or ZIP, any names) of network that are older than
// newest, in the order of their dates; last is the newest of them, for the comparison with the
// list compiled. A list that cannot be read is named in a warning and left out. Fails only
// when a folder cannot be read.
struct OlderLists {
  std::string body;
  ListTexts last;
  bool found = false;
};
Result<OlderLists> olderLists(const std::vector<std::string>& folders, const ListStamp& newest);

}  // namespace compile
