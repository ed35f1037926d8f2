#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "index_walk.h"
#include "user_key.h"

namespace compile_test {
namespace {

struct UserEntry {
  std::string key;
  uint16_t zone, net, node, point;
  uint32_t ref;
  int status;
};

std::vector<UserEntry> userEntries(const std::string& file, int pageEntries = 32) {
  TreeWalk w = walkIndex(file, 1061, 33);
  EXPECT_EQ(w.problem, "");
  EXPECT_LE(w.maxEntries, pageEntries);
  std::vector<UserEntry> v;
  for (const auto& e : w.entries) {
    v.push_back({e.substr(8, 16), be16(e, 24), be16(e, 26), be16(e, 28), be16(e, 30), le32(e, 0),
                 static_cast<int8_t>(e[32])});
  }
  return v;
}

TEST(UserKey, SurnameFirstUpperCasedAndPadded) {
  struct Case {
    const char* name;
    const char* key;
  };
  for (Case c : std::vector<Case>{{"John Doe", "DOE JOHN"},
                                  {"Anna van Berg", "BERG ANNA VAN"},
                                  {"  Solo  ", "SOLO"},
                                  {"Last_Field", "FIELD LAST"},
                                  {"Maximilian Throckmorton", "THROCKMORTON MA"},
                                  {"J\x81rgen M\x81ller", "M\x9aLLER J\x9aRGEN"},
                                  {"Doe,John_Q", "Q DOE JOHN"},
                                  {" _,_ ", ""},
                                  {"Ann  Bea Cy Dee Eve Fay", "FAY ANN BEA CY "}}) {
    compile::UserKey k = compile::userKey(c.name);
    std::string want = std::string("\x18") + c.key;
    want.resize(16, ' ');
    EXPECT_EQ(std::string(k.begin(), k.end()), want) << c.name;
  }
}

TEST_F(CompileTest, UserIndexKeepsEverySysopInKeyOrderWithTheNodesAddress) {
  const std::string text =
      "Zone,2,Z,P,Zed_Zonal,1,9600,\r\n"
      "Host,280,N,P,John_Doe,1,9600,\r\n"
      ",1,S1,P,Mary_Smith,1,9600,\r\n"
      ",2,S2,P,John_Doe,1,9600,\r\n"
      "Hold,3,S3,P,Jan_Smit,1,9600,\r\n"
      ",4,S4,P,J\x81rgen_M\x81ller,1,9600,\r\n"
      ",5,S5,P,,1,9600,\r\n"
      ",6,S6,P,John_Doe,1,9600,\r\n"
      // Blanks alone, written as underscores, are no name either.
      ",7,S7,P,___,1,9600,\r\n"
      // The browser ends a line at a CR: the sysop is what comes before it, or nothing.
      ",8,S8,P,Ca\rrl_Cut,1,9600,\r\n"
      ",9,S\r9,P,Nobody_Here,1,9600,\r\n";
  for (int pageEntries : {32, 2}) {
    SCOPED_TRACE(pageEntries);
    fs::path db = compile(text, {"--page-entries", std::to_string(pageEntries)});
    auto users = userEntries(read(db / "USERLIST.FDX"), pageEntries);
    std::vector<std::pair<std::string, uint16_t>> got;
    for (const auto& u : users) {
      std::string name = u.key.substr(1);
      name.erase(name.find_last_not_of(' ') + 1);
      got.emplace_back(name, u.node);
      EXPECT_EQ(u.key[0], '\x18');
    }
    // A blank sorts before letters, and the same name keeps address order.
    const std::vector<std::pair<std::string, uint16_t>> want{{"CA", 8},
                                                             {"DOE JOHN", 0},
                                                             {"DOE JOHN", 2},
                                                             {"DOE JOHN", 6},
                                                             {"M\x9aLLER J\x9aRGEN", 4},
                                                             {"SMIT JAN", 3},
                                                             {"SMITH MARY", 1},
                                                             {"ZONAL ZED", 0}};
    EXPECT_EQ(got, want);
    // Each entry carries its node's record and status.
    std::string raw = read(db / "NODELIST.123");
    for (const auto& u : users) {
      if (u.node == 3) {
        EXPECT_EQ(u.status, 6);
      }
      if (u.node != 0) {
        EXPECT_EQ(raw.substr(u.ref & 0xFFFFFF, 2), "S" + std::to_string(u.node));
      }
    }
  }
}

}  // namespace
}  // namespace compile_test
