/*
 * Checks how a 32-bit flag word becomes comma-separated names, with the revision choosing the name
 * table. One test feeds formatFlagWord a table of words, one decodes all bits through
 * FrontDoorNode, and the last cuts the output short.
 */
#include "nodelist/node_flags.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "nodelist/front_door_node.h"

namespace {

uint32_t bits(std::initializer_list<int> set) {
  uint32_t word = 0;
  // Bit numbers must stay within 0 to 31; unsigned 1u keeps bit 31 well defined. {0, 17} gives
  // 0x20001.
  for (int b : set) word |= 1u << b;
  return word;
}

struct FlagCase {
  uint16_t revision;
  uint32_t word;
  const char* expected;
};

TEST(NodeFlags, NamesFollowTheTableOfTheLayout) {
  const FlagCase cases[] = {
      {1, bits({0, 17}), "CM,XA"},
      {0, bits({0, 17}), "V42"},           // bit 0 means nothing in the older layout
      {0, bits({1, 3, 23}), "CM,LO,HST"},  // table order, not bit order
      {0, bits({25, 5, 12}), "MNP,UISDNA,PEP"},
      {1, bits({28, 13, 3}), "MN,X2C,V120H"},
      {0, 0, ""},
      {1, 0, ""},
      {0, bits({0, 13, 29, 30, 31}), ""},  // bits without a name
      {1, bits({9, 15, 16, 29, 30, 31}), ""},
      {7, bits({0}), "CM"},  // any revision but 0 is the newer layout
  };
  for (const FlagCase& c : cases) {
    std::array<char, 128> out{};
    std::size_t length = nodelist::formatFlagWord(c.word, c.revision, out);
    EXPECT_STREQ(out.data(), c.expected) << "revision " << c.revision << " word " << c.word;
    EXPECT_EQ(length, std::string(c.expected).size());
  }
}

TEST(NodeFlags, EveryFlagFitsTheDatabaseBuffer) {
  FrontDoorNode database;
  database.nldbRevision = 0;
  // Copied into a string because the next decodeFlags call overwrites the buffer.
  std::string older = database.decodeFlags(0xFFFFFFFFu);
  // With its terminator this needs 109 bytes, against 103 for the newer layout.
  EXPECT_EQ(older.size(), 108u);
  EXPECT_EQ(older.substr(0, 9), "CM,MO,LO,");
  EXPECT_EQ(older.substr(older.size() - 8), ",PEP,MAX");

  database.nldbRevision = 1;
  std::string newer = database.decodeFlags(0xFFFFFFFFu);
  EXPECT_EQ(newer.size(), 102u);
  EXPECT_EQ(newer.substr(newer.size() - 12), ",V120L,V120H");

  // The buffer is the database's: a second decoding replaces the first completely.
  EXPECT_STREQ(database.decodeFlags(bits({4})), "V32");
}

TEST(NodeFlags, ASmallBufferIsCutAndTerminated) {
  std::array<char, 6> out{};
  // Without this fill the zeroed array would hide a missing terminator.
  out.fill('#');
  // Six bytes hold five characters and the terminator, leaving no room for a third name.
  EXPECT_EQ(nodelist::formatFlagWord(bits({0, 1, 2}), 1, out), 5u);
  EXPECT_STREQ(out.data(), "CM,MO");
}

}  // namespace
