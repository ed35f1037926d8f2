#include "phone_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "compile_fixture.h"
#include "diagnostics.h"
#include "index_walk.h"

namespace compile_test {
namespace {

const char* const kNodelist = "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n";

struct Phone {
  std::string key, translation;
  int cost;
};

std::vector<Phone> phones(const fs::path& db, int pageEntries = 32) {
  std::string fdx = readFile(db / "PHONE.FDX");
  std::string fda = readFile(db / "PHONE.FDA");
  EXPECT_EQ(fda.size() % 49, 0u);
  EXPECT_EQ(fda.substr(0, 49), std::string(49, '\0'));  // record 0 means none
  TreeWalk w = walkIndex(fdx, 933, 29);
  EXPECT_EQ(w.problem, "");
  EXPECT_LE(w.maxEntries, pageEntries);
  std::vector<Phone> v;
  for (const auto& e : w.entries) {
    uint32_t record = le32(e, 0);
    EXPECT_GT(record, 0u);
    EXPECT_LT(record * 49, fda.size());
    std::size_t at = std::size_t{record} * 49;
    auto keyLength = static_cast<uint8_t>(e[8]);
    auto textLength = static_cast<uint8_t>(fda[at + 4]);
    EXPECT_LE(keyLength, 20);
    EXPECT_LE(textLength, 40);
    v.push_back({e.substr(9, keyLength), fda.substr(at + 5, textLength),
                 static_cast<int16_t>(le16(fda, at + 45))});
  }
  return v;
}

TEST_F(CompileTest, WithoutATablePhoneIndexHoldsJustDomAndIntl) {
  auto got = phones(compile(kNodelist));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, "DOM");
  EXPECT_EQ(got[1].key, "INTL");
  EXPECT_EQ(got[0].translation, "");
  EXPECT_EQ(got[1].cost, 0);
}

TEST_F(CompileTest, PhoneTableBecomesPrefixEntriesInByteOrder) {
  std::string table =
      "; mailer control file\r\n"
      "NODELIST C:\\NL\r\n"
      "Dial  0   00        ; domestic, international\r\n"
      "  49-30-  /\r\n"
      "  49-     0\r\n"
      "  1-      001-\r\n"
      "  000-    Internet\r\n"
      "  44-     00-44-/#99\r\n"
      "  33-               ; a prefix alone: removed\r\n"
      "  1-212-  001-212-  extra\r\n"
      "end\r\n"
      "Zone 2\r\n"
      "COST\t3\t9\r\n"
      "  49-30-  5\r\n"
      "  1-212   7\r\n"
      "  86-756- 6\r\n"
      "  44-     banana\r\n"
      "END\r\n"
      "NODELIST D:\\X\r\n"
      // A DOS editor's end mark: nothing after it is read.
      "\x1A"
      "DIAL 9 99\r\n";
  const std::vector<Phone> want{
      {"000-", "Internet", -1},  {"1-", "001-", -1},   {"1-212", "=", 7},  {"33-", "", -1},
      {"44-", "00-44-/#99", -1}, {"49-", "0", -32768}, {"49-30-", "/", 5}, {"86-756-", "=", 6},
      {"DOM", "0", 3},           {"INTL", "00", 9}};
  for (int pageEntries : {32, 2}) {
    SCOPED_TRACE(pageEntries);
    fs::path db = compile(kNodelist, {"--phone", write("FDNODE.CTL", table), "--country", "49",
                                      "--page-entries", std::to_string(pageEntries)});
    auto got = phones(db, pageEntries);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].key, want[i].key);
      EXPECT_EQ(got[i].translation, want[i].translation) << want[i].key;
      EXPECT_EQ(got[i].cost, want[i].cost) << want[i].key;
    }
    EXPECT_NE(last_.err.find("FDNODE.CTL:10: expected a prefix and a translation"),
              std::string::npos)
        << last_.err;
    EXPECT_NE(last_.err.find("FDNODE.CTL:17: bad cost \"banana\""), std::string::npos);
    // The rest of the control file is named once, in a note that is no warning.
    EXPECT_NE(last_.err.find("note: FDNODE.CTL: only DIAL and COST are read; skipped the other"
                             " statements: NODELIST, ZONE\n"),
              std::string::npos)
        << last_.err;
    EXPECT_EQ(last_.err.find(":2: "), std::string::npos) << last_.err;
  }
}

TEST_F(CompileTest, PhoneTableDefaultsThatAreMissingAreWarnedAbout) {
  struct Case {
    const char* table;
    const char* dom;
    const char* intl;
    int domCost, intlCost;
    const char* message;  // empty: no warning
  };
  const Case cases[] = {
      {"DIAL / 00/\nEND\nCOST 35 350\nEND\n", "/", "00/", 35, 350, ""},
      {"DIAL\nEND\nCOST 1 2\nEND\n", "", "", 1, 2, "t:1: DIAL gives no defaults"},
      {"DIAL 0 00\nEND\nCOST 4\nEND\n", "0", "00", 4, 0,
       "t:3: COST gives no international default: cost 0"},
      {"DIAL 0 00\nEND\ncost\nEND\n", "0", "00", 0, 0, "t:3: COST gives no defaults"},
      {"DIAL 0 00 000\nEND\n", "0", "00", 0, 0, "t:1: DIAL takes two defaults; the rest ignored"},
      {"DIAL 0 00\n49- 1\n", "0", "00", 0, 0, "t:1: DIAL section has no END\n"},
      {"DIAL 0 00\nCOST 1 2\nEND\n", "0", "00", 1, 2, "t:1: DIAL section has no END before line 2"},
      {"COST x 2\nEND\n", "", "", 0, 2, "t:1: bad cost \"x\"; 0 taken"},
      {"DIAL 1 2\nEND\nDIAL 3 4\nEND\n", "1", "2", 0, 0, "t:3: DIAL given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::ostringstream err;
    compile::Diagnostics d(err);
    auto got = compile::parsePhoneTable(c.table, "t", 49, d);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].key, "INTL");
    EXPECT_EQ(got[0].translation, c.intl);
    EXPECT_EQ(got[0].cost, c.intlCost);
    EXPECT_EQ(got[1].key, "DOM");
    EXPECT_EQ(got[1].translation, c.dom);
    EXPECT_EQ(got[1].cost, c.domCost);
    if (*c.message == '\0') {
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
  }
}

// A prefix of 20 characters and translations of 40 fill their fields; one more is refused.
TEST(PhoneTable, PrefixesAndTranslationsAtTheirWidthsAreKept) {
  const std::string prefix20 = "49-" + std::string(17, '1');
  const std::string text40(40, '7');
  const std::string table = "DIAL " + text40 + " " + std::string(40, '8') + "\n" + prefix20 + " " +
                            text40 + "\n" + prefix20 + "2 x\n" + "49-3 " + text40 + "9\nEND\n";
  std::ostringstream err;
  compile::Diagnostics d(err);
  auto got = compile::parsePhoneTable(table, "t", 49, d);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].translation, std::string(40, '8'));
  EXPECT_EQ(got[1].translation, text40);
  EXPECT_EQ(got[2].key, prefix20);
  EXPECT_EQ(got[2].translation, text40);
  const std::string said = err.str();
  EXPECT_EQ(said.find("t:1:"), std::string::npos) << said;
  EXPECT_EQ(said.find("t:2:"), std::string::npos) << said;
  EXPECT_NE(said.find("t:3: prefix longer than 20 characters"), std::string::npos) << said;
  EXPECT_NE(said.find("t:4: translation longer than 40 characters"), std::string::npos) << said;
}

TEST_F(CompileTest, PhoneTableWithoutCountryWarnsThatNothingIsDomestic) {
  compile(kNodelist, {"--phone", write("FDNODE.CTL", "DIAL 0 00\nEND\n")});
  EXPECT_NE(last_.err.find("--phone without --country"), std::string::npos) << last_.err;
  compile(kNodelist, {"--phone", write("FDNODE.CTL", "DIAL 0 00\nEND\n"), "--country", "49"});
  EXPECT_EQ(last_.err, "");
}

// The key a lookup stops on: the first key met on the way down that the number begins
// with, scanning each page from its last entry; leaves are scanned whole.
std::string landsOn(const std::string& fdx, const std::string& phone) {
  auto begins = [&](const std::string& entry) {
    auto n = static_cast<uint8_t>(entry[8]);
    return phone.compare(0, n, entry, 9, n) == 0;
  };
  uint32_t page = le32(fdx, 8);
  while (page != 0) {
    std::size_t base = std::size_t{page} * 933;
    int count = static_cast<uint8_t>(fdx.at(base));
    uint32_t left = le32(fdx, base + 1), next = left;
    for (int j = count - 1; j >= 0; --j) {
      std::string entry = fdx.substr(base + 5 + static_cast<std::size_t>(j) * 29, 29);
      if (begins(entry)) return entry.substr(9, static_cast<uint8_t>(entry[8]));
      if (left != 0 && phone > entry.substr(9, static_cast<uint8_t>(entry[8]))) {
        next = le32(entry, 4);
        break;
      }
    }
    page = left == 0 ? 0 : next;
  }
  return {};
}

TEST_F(CompileTest, KeysThatTheIntlOrDomSearchWouldFindAreRefused) {
  std::string table =
      "DIAL 0 00\nD 1\nIN 2\nDOMESTIC 3\nINTL 4\nintl 5\nIT 6\nEND\n"
      "COST 1 2\nINTL-9 7\nEND\n";
  auto got = phones(compile(kNodelist, {"--phone", write("FDNODE.CTL", table)}));
  std::vector<std::string> keys;
  keys.reserve(got.size());
  for (const Phone& p : got) keys.push_back(p.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"DOM", "INTL", "IT", "intl"}));
  for (const char* m : {"FDNODE.CTL:2: prefix D would be taken", "FDNODE.CTL:3: prefix IN ",
                        "FDNODE.CTL:4: prefix DOMESTIC ", "FDNODE.CTL:5: INTL and DOM are set",
                        "FDNODE.CTL:10: prefix INTL-9 "}) {
    EXPECT_NE(last_.err.find(m), std::string::npos) << m << "\n" << last_.err;
  }
}

TEST_F(CompileTest, APrefixSharesItsLeafWithTheLongerPrefixesItBegins) {
  std::vector<std::string> keys;
  for (int country = 20; country < 70; ++country) keys.push_back(std::to_string(country) + "-");
  for (const char* k :
       {"3-", "3-1-", "3-2-", "45-1-", "5-", "5-5-", "5-5-5-", "8-", "8-1-", "8-9-"}) {
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t first : {0u, 7u, 19u}) {
    std::string table = "DIAL 0 00\n";
    for (std::size_t i = first; i < keys.size(); ++i) table += keys[i] + " 9/\n";
    table += "END\n";
    for (int pageEntries : {8, 16, 32}) {
      SCOPED_TRACE("from " + std::to_string(first) + ", " + std::to_string(pageEntries));
      fs::path db = compile(kNodelist, {"--phone", write("FDNODE.CTL", table), "--page-entries",
                                        std::to_string(pageEntries)});
      std::string fdx = readFile(db / "PHONE.FDX");
      TreeWalk walk = walkIndex(fdx, 933, 29);
      ASSERT_EQ(walk.problem, "");
      EXPECT_LE(walk.maxEntries, pageEntries);
      EXPECT_EQ(walk.leafDepths.size(), 1u);
      // Numbers that sort before and after every longer prefix of theirs.
      for (std::size_t i = first; i < keys.size(); ++i) {
        EXPECT_EQ(landsOn(fdx, keys[i] + "#"), keys[i]);
        EXPECT_EQ(landsOn(fdx, keys[i] + "~"), keys[i]);
      }
      EXPECT_EQ(last_.err.find("cannot share a leaf"), std::string::npos) << last_.err;
    }
  }
  // Three related prefixes cannot always share a leaf of three entries: said, not hidden.
  std::string tight = "DIAL 0 00\n";
  for (const auto& k : keys) tight += k + " 9/\n";
  compile(kNodelist, {"--phone", write("FDNODE.CTL", tight + "END\n"), "--page-entries", "3"});
  EXPECT_NE(last_.err.find("- cannot share a leaf page"), std::string::npos) << last_.err;
}

}  // namespace
}  // namespace compile_test
