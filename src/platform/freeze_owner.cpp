#include "platform/freeze_owner.h"

#include "platform/process.h"

namespace platform {
namespace {

// The first words of the semaphore we write; the process and machine follow.
constexpr std::string_view kOwnText =
    "tessary-compile freezes the nodelist while it replaces the database; process ";

}  // namespace

std::string freezeOwnerText(const std::string& token) {
  return std::string(kOwnText) + std::to_string(processId()) + " on " + hostName() + "; " + token +
         "\r\n";
}

std::optional<FreezeOwner> freezeOwnerOf(std::string_view text) {
  if (text.size() > kFreezeOwnerTextLimit) return std::nullopt;
  if (text.substr(0, kOwnText.size()) != kOwnText) return std::nullopt;
  text.remove_prefix(kOwnText.size());
  FreezeOwner m;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
    m.pid = m.pid * 10 + (text[digits] - '0');
    ++digits;
  }
  text.remove_prefix(digits);
  constexpr std::string_view kOn = " on ";
  if (digits == 0 || text.substr(0, kOn.size()) != kOn) return std::nullopt;
  text.remove_prefix(kOn.size());
  const std::size_t end = text.find("; ");
  if (end == std::string_view::npos) return std::nullopt;
  m.host = std::string(text.substr(0, end));
  return m;
}

bool madeByAGoneCompile(std::string_view text) {
  const std::optional<FreezeOwner> owner = freezeOwnerOf(text);
  return owner && !owner->host.empty() && owner->host == hostName() && processGone(owner->pid);
}

}  // namespace platform
