#pragma once
// Names for the rows of a parameterised table, so that a failure names its row and
// `ctest -R` picks one (without a generator GoogleTest names a row by its memory bytes).
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace test_names {

// The row's index, then its text: letters and digits as they are, every run of other bytes
// one '_'. The index keeps apart rows whose texts differ only in those bytes ("smith ",
// "  smith"); GoogleTest takes nothing but letters, digits and '_'.
inline std::string caseName(size_t index, std::string_view text) {
  std::string name = std::to_string(index);
  bool gap = true;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// The name generator of a table whose rows give their text in one member:
// INSTANTIATE_TEST_SUITE_P(Table, Suite, Values(...), test_names::ByMember<&Row::text>{}).
template <auto Member>
struct ByMember {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return caseName(info.index, info.param.*Member);
  }
};

// Rows that are numbers of one thing: "<what><number>", as PerPage32.
inline auto numbered(std::string what) {
  return [what = std::move(what)](const ::testing::TestParamInfo<int>& info) {
    return what + std::to_string(info.param);
  };
}

}  // namespace test_names
