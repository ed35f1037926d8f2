// The browser's reader of HISTORY against the compiler's check of it: both take the same
// files as whole and refuse the same ones as damaged, and a whole one gives every list and
// change it holds.
#include "nodelist/history_file.h"

#include <algorithm>
#include <string>

#include "history.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nodelist::History read = nodelist::parseHistory(text);
  const compile::Result<std::string> checked = compile::historyBody(text);
  FUZZ_CHECK(read.damage.empty() == checked.ok(), "the browser finds \"%s\", the compiler \"%s\"",
             read.damage.c_str(), checked.ok() ? "" : checked.error().c_str());
  if (!read.damage.empty()) {
    FUZZ_CHECK(read.lists.empty() && read.changes.empty(), "a damaged history still gave lines");
    return 0;
  }
  const std::string& body = checked.value();
  const auto lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  FUZZ_CHECK(read.lists.size() + read.changes.size() == lines, "%zu lines read of %zu",
             read.lists.size() + read.changes.size(), lines);
  for (const nodelist::HistoryChange& c : read.changes) {
    FUZZ_CHECK(c.list < read.lists.size(), "a change of list %zu of %zu", c.list,
               read.lists.size());
    FUZZ_CHECK(read.lists[c.list].network.find('\n') == std::string::npos, "a network with a LF");
  }
  (void)nodelist::newestLists(read);
  for (const nodelist::HistoryList& l : read.lists) (void)nodelist::listText(l);
  return 0;
}
