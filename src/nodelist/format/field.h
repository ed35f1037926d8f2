#pragma once
// A field of a fixed on-disk layout: where it starts and how many bytes it takes. Every
// layout in this folder is a table of these, so a number is written in one place only.
#include <cstddef>

namespace nodelist::format {

struct Field {
  std::size_t offset;
  std::size_t size;

  constexpr std::size_t end() const { return offset + size; }
};

// True when the fields follow each other in the order given, none overlapping the next.
template <typename... Fields>
constexpr bool inOrder(const Field& first, const Fields&... rest) {
  const Field* fields[] = {&first, &rest...};
  for (std::size_t i = 1; i < sizeof...(rest) + 1; ++i)
    if (fields[i - 1]->end() > fields[i]->offset) return false;
  return true;
}

}  // namespace nodelist::format
