#include <gtest/gtest.h>

#include "compile_fixture.h"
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
    std::size_t at = record * 49;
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
      "DIAL\r\n"
      "  0   00            ; domestic, international\r\n"
      "  49-30-  /\r\n"
      "  49-     0\r\n"
      "  1-      001-\r\n"
      "  000-    Internet\r\n"
      "  44-     00-44-/#99\r\n"
      "  33-\r\n"
      "  1-212-  001-212-  extra\r\n"
      "END\r\n"
      "COST\r\n"
      "  3 9\r\n"
      "  49-30-  5\r\n"
      "  1-212   7\r\n"
      "  86-756- 6\r\n"
      "  44-     banana\r\n"
      "END\r\n";
  const std::vector<Phone> want{
      {"000-", "Internet", -1},  {"1-", "001-", -1},     {"1-212", "=", 7},
      {"33-", "", -1},           {"44-", "00-44-/#99", -1}, {"49-", "0", -32768},
      {"49-30-", "/", 5},        {"86-756-", "=", 6},    {"DOM", "0", 3},
      {"INTL", "00", 9}};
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
    EXPECT_NE(last_.err.find("FDNODE.CTL:11: expected a prefix and a translation"),
              std::string::npos) << last_.err;
    EXPECT_NE(last_.err.find("FDNODE.CTL:18: bad cost \"banana\""), std::string::npos);
  }
}

}  // namespace
}  // namespace compile_test
