/*
 * Runs the compiler once over the bundled sample data with private, point, node and phone inputs,
 * then checks what that run printed and wrote. The exact note and the totals come first; after
 * that the node index is walked and its references are followed back into NODELIST.350.
 */
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "index_walk.h"

namespace compile_test {
namespace {

TEST_F(CompileTest, SampleCompilesWithoutWarningsAndHasWhatTheDemoShows) {
  const std::string s = std::string(TESSARY_SOURCE_DIR) + "/data/sample/";
  RunResult r =
      run({s + "NODELIST.350", "-o", path("sample").string(), "--private", s + "private.pvt",
           "--points", s + "points.lst", "--nodes", s + "nodes.txt", "--phone", s + "phone.ctl",
           "--country", "49", "--setup", "--home", "2:2410/100"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The sample control file keeps one statement of the mailer's own, to show the note.
  EXPECT_EQ(r.err,
            "note: phone.ctl: only DIAL and COST are read; skipped the other statements: "
            "ADDRESS\n");
  EXPECT_NE(r.out.find("zones 4,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stored in FDNODE.FDA 5, FDNET.PVT 7, FDPOINT.PVT 9"), std::string::npos)
      << r.out;

  TreeWalk nodes = walkIndex(readFile(path("sample") / "NODELIST.FDX"), 741, 23);
  ASSERT_EQ(nodes.problem, "");
  std::size_t bigNet = 0, longLines = 0;
  std::string raw = readFile(path("sample") / "NODELIST.350");
  for (const auto& e : nodes.entries) {
    if (be16(e, 9) == 2 && be16(e, 11) == 2410) ++bigNet;
    uint32_t ref = le32(e, 0);
    // A top byte of 0 makes the low 24 bits a byte offset into NODELIST.350, so only such
    // references are measured there. The length runs from that offset to the next carriage return.
    if (ref >> 24 == 0) {
      std::size_t end = raw.find('\r', ref);
      if (end - (ref & 0xFFFFFF) > 160) ++longLines;
    }
  }
  EXPECT_GT(bigNet, 400u);
  EXPECT_EQ(longLines, 2u);
  // An upper-cased CP437 letter in a user key.
  EXPECT_NE(readFile(path("sample") / "USERLIST.FDX").find("FENNHOLM J\x9aRGEN"),
            std::string::npos);
}

}  // namespace
}  // namespace compile_test
