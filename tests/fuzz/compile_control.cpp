// The compiler's control-file parser (DIAL and COST sections): whatever the text, the table
// has its INTL and DOM entries once each, first, and every other key is a distinct prefix
// that fits its field and cannot be taken for either word.
#include <set>
#include <sstream>

#include "phone_table.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ostringstream messages;
  compile::Diagnostics diagnostics(messages);
  const std::vector<compile::PhoneEntry> table =
      compile::parsePhoneTable(text, "phone.ctl", 49, diagnostics);

  FUZZ_CHECK(table.size() >= 2 && table[0].key == "INTL" && table[1].key == "DOM",
             "the table does not start with INTL and DOM");
  std::set<std::string> keys;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const compile::PhoneEntry& e = table[i];
    FUZZ_CHECK(e.key.size() <= compile::kPhoneKeyWidth && !e.key.empty(),
               "entry %zu has a key of %zu characters", i, e.key.size());
    FUZZ_CHECK(e.translation.size() <= compile::kTranslationWidth,
               "the translation of %s has %zu characters", e.key.c_str(), e.translation.size());
    FUZZ_CHECK(keys.insert(e.key).second, "%s is in the table twice", e.key.c_str());
    FUZZ_CHECK(compile::phoneRecordBytes(e).size() == compile::kPhoneRecordSize,
               "the record of %s is not %zu bytes", e.key.c_str(), compile::kPhoneRecordSize);
    if (i < 2) continue;
    // The browser's prefix search compares bytes, case and all.
    for (std::string_view word : {"INTL", "DOM"})
      FUZZ_CHECK(
          e.key.compare(0, word.size(), word) != 0 && word.compare(0, e.key.size(), e.key) != 0,
          "the key %s would be found by a search for %.*s", e.key.c_str(),
          static_cast<int>(word.size()), word.data());
  }
  return 0;
}
