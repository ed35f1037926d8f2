// The compiler's reading of an existing HISTORY before it appends to it: whatever it accepts
// it must write back unchanged (so a rebuild never turns a good history into a damaged one),
// and what it writes it must accept again.
#include <string>

#include "history.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const compile::Result<std::string> body = compile::historyBody(text);
  if (!body) return 0;
  const std::string again = compile::historyFile(body.value(), 1000000);
  FUZZ_CHECK(again == text, "a history read and written again changed (%zu bytes, then %zu)",
             text.size(), again.size());
  for (std::size_t keep : {1u, 2u}) {
    const std::string kept = compile::historyFile(body.value(), keep);
    FUZZ_CHECK(compile::historyBody(kept).ok(), "keeping %zu lists made a history it refuses",
               keep);
  }
  (void)compile::lastListOf(body.value(), "FidoNet");
  return 0;
}
