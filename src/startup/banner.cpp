#include "startup/banner.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/std_output.h"

namespace {

constexpr std::array<std::string_view, 7> kBannerPieces = {
    "\nFrontdoor ", kProductName, " ", kProductVersion, " - nodelist browser\n", makerNotice, "\n"};

constexpr std::size_t bannerSize() {
  std::size_t size = 0;
  for (std::string_view piece : kBannerPieces) size += piece.size();
  return size;
}

}  // namespace

std::string bannerText() {
  std::string text;
  for (std::string_view piece : kBannerPieces) text += piece;
  return text;
}

void printBanner() {
  // Straight to the descriptor, past stdio: its first write would look up what stdout is and
  // take a buffer, for three lines at the very end of a run. What stdio holds goes first.
  std::array<char, bannerSize()> text;
  std::size_t size = 0;
  for (std::string_view piece : kBannerPieces) {
    std::memcpy(text.data() + size, piece.data(), piece.size());
    size += piece.size();
  }
  std::fflush(stdout);
  // As with stdio, a banner that cannot be written is not worth a word.
  int error = 0;
  platform::writeStandardOutput(
      {text.data(), size}, [] { return false; }, error);
}
