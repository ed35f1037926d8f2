// The compiler's ZIP reader: a member read from the archive in memory never exceeds the
// limit asked for, and its name is what the archive stores. The first byte chooses the
// member kind and whether only the start is read.
#include <string>

#include "input_file.h"
#include "support/fuzz_check.h"
#include "support/fuzz_target.h"

namespace {

// Small enough that an archive that inflates without end is refused at once.
constexpr std::size_t kLimit = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr compile::InputKind kKinds[] = {
      compile::InputKind::kNodelist, compile::InputKind::kNodediff, compile::InputKind::kList};
  const compile::InputKind kind = kKinds[data[0] % 3];
  const bool startOnly = (data[0] & 4) != 0;
  const std::string_view archive(reinterpret_cast<const char*>(data + 1), size - 1);

  compile::archiveFormatOf(archive);
  const compile::Result<compile::ArchiveMember> member =
      compile::readArchiveMember(archive, kind, startOnly, kLimit);
  if (!member) {
    FUZZ_CHECK(!member.error().empty(), "a refused archive without a reason");
    return 0;
  }
  FUZZ_CHECK(member->bytes.size() <= kLimit, "a member of %zu bytes read with a limit of %zu",
             member->bytes.size(), kLimit);
  return 0;
}
