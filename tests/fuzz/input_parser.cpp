// The terminal input parser: the same bytes fed whole and in pieces must give the same
// events. The first byte is the number of cuts, the next bytes their piece lengths.

#include "platform/terminal/input_parser.h"

#include <string_view>
#include <vector>

#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

bool same(const platform::InputEvent& a, const platform::InputEvent& b) {
  return a.kind == b.kind && a.key == b.key && a.button == b.button && a.col == b.col &&
         a.row == b.row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t cuts = std::min<std::size_t>(data[0] % 16, size - 1);
  const uint8_t* lengths = data + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + cuts), size - 1 - cuts);

  const std::vector<platform::InputEvent> whole = platform::InputParser::parseAll(bytes);

  platform::InputParser parser;
  std::vector<platform::InputEvent> pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; i < cuts && at < bytes.size(); ++i) {
    std::size_t end = std::min<std::size_t>(at + lengths[i], bytes.size());
    // Alt+key is Esc and the key in one read; an Esc that ends a read and a key that starts
    // the next are two keys. Such a cut moves past the key; cuts inside a sequence stay.
    while (end > at && end < bytes.size() && bytes[end - 1] == '\x1b' && bytes[end] != '[' &&
           bytes[end] != 'O')
      ++end;
    parser.feed(bytes.substr(at, end - at), pieces);
    at = end;
  }
  parser.feed(bytes.substr(at), pieces);
  parser.flush(pieces);
  FUZZ_CHECK(!parser.pending(), "bytes are still pending after the flush");

  FUZZ_CHECK(whole.size() == pieces.size(), "whole gives %zu events, in pieces %zu", whole.size(),
             pieces.size());
  for (std::size_t i = 0; i < whole.size(); ++i)
    FUZZ_CHECK(same(whole[i], pieces[i]), "event %zu differs: key 0x%04x whole, 0x%04x in pieces",
               i, whole[i].key, pieces[i].key);
  return 0;
}
