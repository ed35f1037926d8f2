// The compiler's NODEDIFF reader: the input's two parts are a list and a difference file.
// An update that is applied is a list of CRLF lines ending in the end-of-file mark, made of
// the old list's lines and the diff's added lines only.
#include <string>

#include "nodediff.h"
#include "support/bundle.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::splitParts(data, size, 2);
  const std::string_view list = parts[0];
  const std::string_view diff = parts.size() > 1 ? parts[1] : std::string_view();

  for (std::string_view text : {list, diff}) {
    const std::string_view first = compile::firstLine(text);
    FUZZ_CHECK(first.size() <= text.size() && first.find('\n') == std::string_view::npos,
               "the first line runs past its line end");
    if (const auto date = compile::dateOf(first)) {
      const uint32_t month = *date / 100 % 100, day = *date % 100;
      FUZZ_CHECK(month >= 1 && month <= 12 && day >= 1 && day <= 31, "the first line's date is %u",
                 *date);
    }
    if (const auto number = compile::dayNumberOf(first))
      FUZZ_CHECK(number->size() == 3, "the day number is \"%s\"", number->c_str());
    compile::looksLikeNodediff(text);
  }

  const compile::Result<std::string> result = compile::applyNodediff(list, diff);
  if (!result) return 0;
  const std::string& updated = result.value();
  FUZZ_CHECK(!updated.empty() && updated.back() == '\x1A', "the update does not end in 0x1A");
  // Every line of the update is a line of the list or of the diff, each with a CR added.
  FUZZ_CHECK(updated.size() <= 2 * (list.size() + diff.size()) + 3,
             "an update of %zu bytes from a list of %zu and a diff of %zu", updated.size(),
             list.size(), diff.size());
  for (std::size_t i = 0; i < updated.size(); ++i) {
    if (updated[i] == '\n')
      FUZZ_CHECK(i > 0 && updated[i - 1] == '\r', "a line of the update ends in LF alone at %zu",
                 i);
  }
  return 0;
}
