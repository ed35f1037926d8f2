#include "nodediff.h"

#include <gtest/gtest.h>

#include <optional>

#include "compile_fixture.h"
#include "index_walk.h"

namespace compile_test {
namespace {

const std::string kBody355 =
    "Zone,2,Z,P,Zed_Zone,1,9600,\r\n"
    "Host,280,N,P,Hal_Host,1,9600,\r\n"
    ",1,One,P,Sy_One,1,9600,\r\n"
    ",2,Two,P,Sy_Two,1,9600,\r\n";
const std::string kBody362 =
    "Zone,2,Z,P,Zed_Zone,1,9600,\r\n"
    "Host,280,N,P,Hal_Host,1,9600,\r\n"
    ",1,One_Renamed,P,Sy_One,1,9600,\r\n"
    ",3,Three,P,Sy_Three,1,9600,\r\n";
const std::string kBody003 = kBody362 + ",4,Four,P,Sy_Four,1,9600,\r\n";

// A list whose first line names the CRC of the rest.
std::string listOf(const std::string& date, const std::string& day, const std::string& body) {
  return ";A Test list for " + date + " -- Day number " + day + " : " +
         std::to_string(compile::nodelistCrc(body)) + "\r\n" + body;
}
const std::string kList355 = listOf("Friday, December 20, 1996", "355", kBody355);
const std::string kList362 = listOf("Friday, December 27, 1996", "362", kBody362);
const std::string kList003 = listOf("Friday, January 3, 1997", "003", kBody003);

std::string line0(const std::string& list) { return list.substr(0, list.find("\r\n")); }

// Commands in either case, with or without a blank before the count or blanks after it.
const std::string kDiff362 = line0(kList355) + "\r\nD1\r\nA1\r\n" + line0(kList362) +
                             "\r\nC2 \t\r\nD1\r\nA1\r\n,1,One_Renamed,P,Sy_One,1,9600,\r\n"
                             "d1\r\nA 1\r\n,3,Three,P,Sy_Three,1,9600,\r\n\x1A";
const std::string kDiff003 = line0(kList362) + "\r\nD1\r\nA1\r\n" + line0(kList003) +
                             "\r\nC4\r\nA1\r\n,4,Four,P,Sy_Four,1,9600,\r\n";

std::string lfOnly(std::string s) {
  std::erase(s, '\r');
  return s;
}

// The CRC a bit at a time, as the polynomial defines it.
uint16_t crcByBits(std::string_view bytes, uint16_t crc = 0) {
  for (unsigned char c : bytes) {
    crc = static_cast<uint16_t>(crc ^ (c << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

// Long texts are folded many bytes at a time: every length around the steps of sixteen and
// sixty-four, a CRC carried in from earlier text, and whole world lists' worth of bytes.
TEST(Nodediff, CrcOfLongTextsIsTheOneOfTheirBits) {
  std::string text;
  for (uint32_t x = 12345; text.size() < 3 * 1024 * 1024 + 77;) {
    x = x * 1103515245 + 12345;
    text += static_cast<char>(x >> 23);
  }
  for (std::size_t size = 0; size <= 600; ++size) {
    const std::string_view piece = std::string_view(text).substr(size % 13, size);
    ASSERT_EQ(compile::nodelistCrc(piece), crcByBits(piece)) << size;
    ASSERT_EQ(compile::nodelistCrc(piece, 0xBEEF), crcByBits(piece, 0xBEEF)) << size;
  }
  EXPECT_EQ(compile::nodelistCrc(text), crcByBits(text));
  // Taken in two pieces, the second goes on from the first one's CRC.
  const std::string_view all = text;
  EXPECT_EQ(compile::nodelistCrc(all.substr(100000), compile::nodelistCrc(all.substr(0, 100000))),
            crcByBits(text));
}

TEST(Nodediff, CrcIsTheXmodemOneAndTheUpdatedListHasCrlfAndAnEndMark) {
  EXPECT_EQ(compile::nodelistCrc("123456789"), 0x31C3);
  for (bool lf : {false, true}) {
    SCOPED_TRACE(lf ? "LF line ends" : "CRLF line ends");
    const compile::Result<std::string> updated =
        compile::applyNodediff(lf ? lfOnly(kList355) : kList355, lf ? lfOnly(kDiff362) : kDiff362);
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(updated.value(), kList362 + "\x1A");
  }
  EXPECT_TRUE(compile::looksLikeNodediff(kDiff362));
  EXPECT_FALSE(compile::looksLikeNodediff(kList355));
  EXPECT_EQ(compile::dayNumberOf(line0(kList003)), "003");
  EXPECT_EQ(compile::dateOf(line0(kList003)), 19970103u);
  EXPECT_EQ(compile::dateOf(line0(kList362)), 19961227u);
}

// The date picks the newest list of a folder, the day number the stored extension: each is
// read at its limits, and not beyond them.
TEST(Nodediff, FirstLinesGiveTheirDateAndDayNumberWithinTheirLimits) {
  struct Case {
    const char* line;
    std::optional<uint32_t> date;
    std::optional<std::string> day;
  };
  const Case cases[] = {
      {";A FidoNet Nodelist for Friday, December 31, 1999 -- Day number 365 : 1", 19991231u, "365"},
      {";A Nodelist for Tuesday, January 1, 1980 -- Day number 1 : 1", 19800101u, "001"},
      {";A NODELIST FOR FRIDAY, MARCH 7, 1997 -- DAY NUMBER 66 : 1", 19970307u, "066"},
      {";A Nodelist for Friday, December 32, 1999 -- Day number 1234 : 1", std::nullopt,
       std::nullopt},
      {";A Nodelist for Monday, December 31, 1979 -- Day number : 1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(compile::dateOf(c.line), c.date);
    EXPECT_EQ(compile::dayNumberOf(c.line), c.day);
  }
}

TEST(Nodediff, DiffsThatDoNotFitAreRefusedWithWhatIsWrong) {
  const std::string first = line0(kList355) + "\r\n";
  std::string wrongCrc = kDiff362;
  wrongCrc.replace(wrongCrc.find("Three,P"), 5, "Thr3e");
  struct Case {
    std::string diff;
    const char* message;
  };
  const Case cases[] = {
      {kDiff003, "it updates the list of day 362, not this one of day 355"},
      {"", "it is empty"},
      {first + "C6\r\n",
       "line 2: C6 runs past the end of the old list (5 of its 5 lines are left)"},
      {first + "C2\r\nD4\r\n", "line 3: D4 runs past the end of the old list (3 of its 5"},
      {first + "A3\r\nx\r\n", "line 2: A3 adds more lines than follow it (the file ends after 1)"},
      {first + "C1\r\nX1\r\n", "line 3: \"X1\" is not a command"},
      {first + "C\r\n", "line 2: \"C\" is not a command"},
      {first + "C-1\r\n", "is not a command"},
      {first + "C1 2\r\n", "is not a command"},
      {first + "\r\nC5\r\n", "line 2: \"\" is not a command"},
      {wrongCrc, "the updated list's CRC is "},
      {first + "D1\r\nA1\r\n;A no sum here\r\nC4\r\n", "first line names no CRC"},
      {first + "D5\r\n", "the updated list is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diff);
    const compile::Result<std::string> updated = compile::applyNodediff(kList355, c.diff);
    EXPECT_FALSE(updated.ok());
    EXPECT_NE(updated.error().find(c.message), std::string::npos) << updated.error();
  }
}

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(CompileTest, DiffsAreAppliedInOrderAndTheUpdatedListIsStoredUnderItsNewDay) {
  std::string list = write("NODELIST.355", kList355);
  std::string d362 = write("NODEDIFF.362", kDiff362), d003 = write("NODEDIFF.003", kDiff003);
  RunResult r = run({list, "--diff", d362, "--diff", d003, "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(path("db/NODELIST.003")), kList003 + "\x1A");
  EXPECT_EQ(names(path("db")),
            (std::vector<std::string>{"HISTORY", "NETWORKS", "NODELIST.003", "NODELIST.FDX",
                                      "PHONE.FDA", "PHONE.FDX", "USERLIST.FDX"}));
  // Node 4 is only in the newest list, node 2 only in the oldest.
  TreeWalk w = walkIndex(read(path("db/NODELIST.FDX")), 741, 23);
  std::vector<uint16_t> nodes;
  for (const auto& e : w.entries) nodes.push_back(be16(e, 13));
  EXPECT_EQ(nodes, (std::vector<uint16_t>{0, 0, 1, 3, 4}));

  // Whatever is wrong, the database already there stays as it is.
  const std::string before = read(path("db/NODELIST.FDX"));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{list, "--diff", d003, "--diff", d362}, "NODEDIFF.003: it updates the list of day 362"},
      {{list, "--diff", write("bad.dif", line0(kList355) + "\r\nC9\r\n")},
       "bad.dif: line 2: C9 runs past"},
      {{list, "--diff", path("none.dif").string()}, "none.dif: No such file or directory"},
      // A difference file given as the list is named for what it is.
      {{d362}, "NODEDIFF.362 is a difference file (NODEDIFF), not a nodelist: give it with --diff"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", path("db").string(), "--quiet"});
    RunResult bad = run(args);
    EXPECT_EQ(bad.code, 1) << c.message;
    EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("unknown keyword"), std::string::npos) << bad.err;
    EXPECT_EQ(read(path("db/NODELIST.FDX")), before);
    EXPECT_TRUE(fs::exists(path("db/NODELIST.003")));
  }
}

}  // namespace
}  // namespace compile_test
