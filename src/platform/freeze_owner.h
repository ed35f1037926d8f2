#pragma once
// The text tessary-compile writes into the FDNC.NOW it makes: who made it (process and
// machine) and a token of that one compile. A later compile reads it to take over a
// semaphore of a killed run; a browser, to tell such a leftover from a freeze in force.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Longer than any text we write; a bigger file is not ours.
inline constexpr std::size_t kFreezeOwnerTextLimit = 512;

struct FreezeOwner {
  long pid = 0;
  std::string host;
};

// Our text, for this process on this machine, with token.
std::string freezeOwnerText(const std::string& token);
// Who made an FDNC.NOW of ours; nothing for any other text.
std::optional<FreezeOwner> freezeOwnerOf(std::string_view text);
// True only for a text of ours whose maker ran on this machine and runs no longer.
bool madeByAGoneCompile(std::string_view text);

}  // namespace platform
