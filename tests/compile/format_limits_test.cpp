// What the database cannot address is refused whole, in one line, with the old database
// left as it was: never entries dropped with exit 0, never a record read back as another.
#include <gtest/gtest.h>

#include <sstream>

#include "compile_fixture.h"
#include "list_parser.h"
#include "node_data_file.h"

namespace compile_test {
namespace {

const char* const kHead = "Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n";

// A comment line that takes the list past what 24-bit record offsets address.
std::string pastTheLimit() {
  return ";" + std::string(compile::kMaxRecordOffset + 1, 'c') + "\r\n";
}

class FormatLimitTest : public CompileTest {
 protected:
  RunResult runWith(std::vector<std::string> args, std::size_t nodeRecordLimit) const {
    args.insert(args.begin(), "tessary-compile");
    std::ostringstream out, err;
    CompilerHooks hooks;
    hooks.pause = [](int) {};
    hooks.nodeRecordLimit = nodeRecordLimit;
    RunResult r;
    r.code = runCompiler(args, out, err, hooks);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
};

TEST_F(FormatLimitTest, WhatTheFormatCannotAddressIsRefusedInOneLine) {
  struct Case {
    const char* what;
    std::string nodelist;
    std::string privateList;  // empty: none
    std::string nodes;        // empty: none
    std::size_t nodeRecordLimit;
    const char* says;  // empty: compiles
  };
  const std::string nodes3 =
      "2:280/1|A|B|C|1|9600||\n2:280/2|A|B|C|1|9600||\n2:280/3|A|B|C|1|9600||\n";
  const std::vector<Case> cases{
      {"comments past 16 MiB after the last entry", kHead + pastTheLimit(), "", "", 0, ""},
      {"an entry past 16 MiB of the nodelist", kHead + pastTheLimit() + ",7,S,P,Sev,49-3,9600,\r\n",
       "", "", 0, "NODELIST.123:4: this entry and every one after it lie past the first 16 MiB"},
      {"an entry past 16 MiB of FDNET.PVT", kHead,
       "Zone,3,Z,P,Zed,49-2,9600,\r\n" + pastTheLimit() + ",7,S,P,Sev,49-3,9600,\r\n", "", 0,
       "private.lst:3: this entry and every one after it lie past the first 16 MiB (16777216 "
       "bytes) of FDNET.PVT"},
      {"FDNODE.FDA just full", kHead, "", nodes3, 3, ""},
      {"one record more than FDNODE.FDA holds", kHead, "", nodes3, 2,
       "nodes.txt:3: FDNODE.FDA holds at most 2 records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("db"));
    compile("Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\n");
    const std::string oldIndex = read(path("db/NODELIST.FDX"));
    std::vector<std::string> args{write("NODELIST.123", c.nodelist), "-o", path("db").string(),
                                  "--quiet"};
    if (!c.privateList.empty()) {
      args.insert(args.end(), {"--private", write("private.lst", c.privateList)});
    }
    if (!c.nodes.empty()) args.insert(args.end(), {"--nodes", write("nodes.txt", c.nodes)});
    const RunResult r = runWith(args, c.nodeRecordLimit);
    if (*c.says == '\0') {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(read(path("db/NODELIST.FDX")) != oldIndex);
      continue;
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(read(path("db/NODELIST.FDX")) == oldIndex);
  }
}

// The default limit is where the reader stops: a record must start within 2 GiB, and its
// number fit in 24 bits.
TEST(FormatLimits, FdnodeFdaHoldsWhatTheReaderAddresses) {
  const std::size_t last = compile::kMaxNodeRecords - 1;
  EXPECT_LE(last * compile::kNodeRecordSize, std::size_t{INT32_MAX});
  EXPECT_GT((last + 1) * compile::kNodeRecordSize, std::size_t{INT32_MAX});
  EXPECT_LE(last, std::size_t{compile::kMaxRecordOffset});
}

}  // namespace
}  // namespace compile_test
