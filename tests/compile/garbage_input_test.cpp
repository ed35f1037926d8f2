#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "../support/zip_writer.h"
#include "input_file.h"
#include "list_parser.h"
#include "node_data_file.h"
#include "nodediff.h"
#include "phone_table.h"

namespace compile {
namespace {

// Lines shaped like list, nodes-file and phone-table lines, with random fields, numbers out
// of range, stray separators and end marks, so that most lines get some way in.
std::string noise(std::mt19937& rng, int lines) {
  static const char* const words[] = {
      "",     "Zone", "Region", "Host",  "Hub",     "Pvt",       "Hold", "Down", "Point",   "Boss",
      "DIAL", "COST", "END",    "Bogus", "2:280/1", "2:280/1.5", "0",    "49-",  "Internet"};
  static const std::string chars = ",,:/._|-;# 0123456789ABCxyz\x81\xff";
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  std::string s;
  for (int l = 0; l < lines; ++l) {
    s += words[pick(std::size(words))];
    s += pick(3) == 0 ? '|' : (pick(4) == 0 ? ' ' : ',');
    s += std::to_string(pick(4) == 0 ? pick(200000) : pick(300));
    for (std::size_t f = pick(10); f > 0; --f) {
      s += pick(3) == 0 ? '|' : ',';
      for (std::size_t c = pick(pick(8) == 0 ? 300 : 12); c > 0; --c)
        s += chars[pick(chars.size())];
    }
    s += pick(2) == 0 ? "\r\n" : "\n";
    if (pick(400) == 0) s += '\x1a';
  }
  return s;
}

TEST(GarbageInput, ParsersSkipWhatTheyCannotUseAndKeepOffsetsOnNameFields) {
  std::mt19937 rng(4711);
  std::size_t indexed = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = "Zone,2,Z,P,S,1,9600,\nHost,5,H,P,S,1,9600,\n" + noise(rng, 60);
    std::ostringstream err;
    Diagnostics d(err);
    std::vector<ListEntry> entries;
    parseList({"noise", text, 0, std::nullopt, round % 2 == 1}, d, entries);
    indexed += entries.size() > 2 ? entries.size() - 2 : 0;
    for (const ListEntry& e : entries) {
      ASSERT_GT(e.offset, 0u);
      ASSERT_LE(e.offset, text.size());
      ASSERT_EQ(text[e.offset - 1], ',');
      ASSERT_LE(e.sysop.size(), 253u);
    }
    std::vector<NodeRecord> records;
    parseNodeDataFile(text, "noise", round % 2, d, records);
    for (const NodeRecord& r : records) ASSERT_EQ(nodeRecordBytes(r).size(), kNodeRecordSize);
    for (const PhoneEntry& p : parsePhoneTable(text, "noise", 49, d)) {
      ASSERT_LE(p.key.size(), kPhoneKeyWidth);
      ASSERT_LE(p.translation.size(), kTranslationWidth);
    }
  }
  // The noise must reach past the first checks now and then, or it tests nothing.
  EXPECT_GT(indexed, 0u);
}

TEST(GarbageInput, DamagedArchivesAndDiffsAreRefusedWithAReason) {
  std::mt19937 rng(815);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const std::string list = ";A list : 1\r\n" + noise(rng, 200);
  const std::string zip = test_zip::zipOf({{"NODELIST.001", list}, {"README", "r"}});
  ASSERT_FALSE(zip.empty());
  constexpr std::size_t kLimit = 1 << 14;
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bytes = zip;
    if (round % 3 == 0) {
      bytes.resize(pick(bytes.size()));
    } else {
      for (std::size_t n = 1 + pick(8); n > 0; --n) bytes[pick(bytes.size())] ^= '\x55';
    }
    const Result<ArchiveMember> member =
        readArchiveMember(bytes, InputKind::kNodelist, round % 2 == 0, kLimit);
    if (member) {
      ASSERT_LE(member->bytes.size(), kLimit);
    } else {
      ASSERT_FALSE(member.error().empty());
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);

  static const char* const commands[] = {"A", "C", "D", "c", "X", "A "};
  for (int round = 0; round < 300; ++round) {
    std::string diff(firstLine(list));
    diff += "\r\n";
    for (std::size_t n = pick(12); n > 0; --n) {
      diff += std::string(commands[pick(std::size(commands))]) + std::to_string(pick(40)) + "\r\n";
      if (pick(3) == 0) diff += noise(rng, 1);
    }
    const Result<std::string> updated = applyNodediff(list, diff);
    if (updated) {
      ASSERT_EQ(updated->back(), '\x1A');
    } else {
      ASSERT_FALSE(updated.error().empty());
    }
  }
}

TEST(GarbageInput, EchoedInputIsCutAndHasNoControlBytes) {
  const std::string junk = std::string(100000, '\x1b') + "[2J";
  const std::string longDigits(100000, '7');
  struct Case {
    const char* what;
    std::function<void(Diagnostics&)> run;
  };
  const Case cases[] = {
      {"keyword",
       [&](Diagnostics& d) {
         std::vector<ListEntry> e;
         parseList({"l", "Zone,2,Z,P,S,1,9600\n" + junk + ",1,x\n", 0, std::nullopt, false}, d, e);
       }},
      {"number",
       [&](Diagnostics& d) {
         std::vector<ListEntry> e;
         parseList({"l", "Zone,2,Z,P,S,1,9600\n," + longDigits + ",x\n", 0, std::nullopt, false}, d,
                   e);
       }},
      {"boss",
       [&](Diagnostics& d) {
         std::vector<ListEntry> e;
         parseList({"l", "Boss," + junk + "\n", 0, std::nullopt, true}, d, e);
       }},
      {"nodes address",
       [&](Diagnostics& d) {
         std::vector<NodeRecord> r;
         parseNodeDataFile(junk + "|a|b|c|d|9600||\n", "n", 1, d, r);
       }},
      {"phone cost",
       [&](Diagnostics& d) { parsePhoneTable("COST 1 2\n49- " + junk + "\nEND\n", "p", 49, d); }},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    Diagnostics d(err);
    c.run(d);
    std::string text = err.str();
    EXPECT_EQ(d.warnings(), 1) << c.what << ": " << text.substr(0, 200);
    EXPECT_LT(text.size(), 200u) << c.what;
    for (char ch : text) {
      auto u = static_cast<unsigned char>(ch);
      ASSERT_TRUE(u >= 0x20 || ch == '\n') << c.what << ": control byte " << int{u};
    }
  }
}

}  // namespace
}  // namespace compile
