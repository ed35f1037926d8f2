#include <gtest/gtest.h>

#include "../support/zip_writer.h"
#include "compile_fixture.h"
#include "index_walk.h"
#include "input_file.h"
#include "nodediff.h"

namespace compile_test {
namespace {

using test_zip::zipOf;

// The number at the end of the first line is computed over the body alone, so the header can go in
// front without changing it. Lists made here share the Zone and Host lines and differ in the
// header and the node line, which lets a diff copy two lines and replace the others.
std::string listOf(const std::string& date, const std::string& day, const std::string& node) {
  std::string body = "Zone,2,Z,P,Zed_Zone,1,9600,\r\nHost,280,N,P,Hal_Host,1,9600,\r\n" + node;
  return ";A Test list for " + date + " -- Day number " + day + " : " +
         std::to_string(compile::nodelistCrc(body)) + "\r\n" + body;
}
const std::string kList362 =
    listOf("Friday, December 27, 1996", "362", ",362,Old,P,Sy_Old,1,9600,\r\n");
const std::string kList003 =
    listOf("Friday, January 3, 1997", "003", ",3,New,P,Sy_New,1,9600,\r\n");

// 741 and 23 are the page and entry sizes of the node index, and the node number starts at byte 13
// of an entry. Entries come in address order; Zone and Host lines give node 0, and a point repeats
// the node number of its boss.
std::vector<uint16_t> nodesOf(const fs::path& db) {
  TreeWalk w = walkIndex(readFile(db / "NODELIST.FDX"), 741, 23);
  std::vector<uint16_t> nodes;
  for (const auto& e : w.entries) nodes.push_back(be16(e, 13));
  return nodes;
}

TEST_F(CompileTest, ZipArchivesAreReadByContentAndTheMemberNamedLikeTheListIsTaken) {
  // Any name; the member named like a list is taken by its own name, whatever folder it
  // claims, and that name gives the extension.
  std::string list = write(
      "NODELIST.Z62", zipOf({{"README.TXT", "read me"}, {"../../escape/NODELIST.362", kList362}}));
  std::string diff = kList362.substr(0, kList362.find('\r')) + "\r\nD1\r\nA1\r\n" +
                     kList003.substr(0, kList003.find("\r\n")) + "\r\nC2\r\nD1\r\nA1\r\n" +
                     ",3,New,P,Sy_New,1,9600,\r\n";
  std::string points = "Boss,2:280/3\r\n,1,Pt,P,Po_Int,1,9600,\r\n";
  RunResult r = run({list, "-o", path("db").string(), "--quiet", "--home", "2:280/3", "--diff",
                     write("NODEDIFF.A03", zipOf({{"NODEDIFF.003", diff}}, false)), "--points",
                     write("POINTS.Z03", zipOf({{"anything.txt", points}}))});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read(path("db/NODELIST.003")), kList003 + "\x1A");
  EXPECT_EQ(read(path("db/FDPOINT.PVT")), points);
  EXPECT_EQ(nodesOf(path("db")), (std::vector<uint16_t>{0, 0, 3, 3}));

  // Without a diff the member's own day is kept.
  compile(read(list), {}, "nodelist.zip");
  EXPECT_EQ(read(path("db/NODELIST.362")), kList362);

  // The member's name heads every message about its lines, so it cannot drive the terminal.
  const std::string withShortLine =
      listOf("Friday, December 27, 1996", "362", ",362,Old,P,Sy_Old,1,9600,\r\n,7,Short\r\n");
  compile(zipOf({{"list\x1b[2J.362", withShortLine}}), {}, "nodelist.zip");
  EXPECT_NE(last_.err.find("list?[2J.362:5: 3 fields"), std::string::npos) << last_.err;
  EXPECT_EQ(last_.err.find('\x1b'), std::string::npos);
}

// Archives as other packers make them: the list before, between or after other members,
// in a folder of the archive with the folder's own entry, beside a name like a list's
// without a day number.
TEST_F(CompileTest, TheListIsTakenWhereverTheArchiveStoresIt) {
  const std::string points = "Boss,2:280/3\r\n,1,Pt,P,Po_Int,1,9600,\r\n";
  struct Case {
    const char* what;
    test_zip::Members list;
    test_zip::Members pointList;
  };
  const Case cases[] = {
      {"first",
       {{"NODELIST.362", kList362}, {"README.TXT", "read me"}, {"FILE_ID.DIZ", "list"}},
       {{"POINTS.TXT", points}}},
      {"between",
       {{"README.TXT", "read me"}, {"NODELIST.362", kList362}, {"FILE_ID.DIZ", "list"}},
       {{"POINTS.TXT", points}}},
      {"in a folder",
       {{"lists/", ""}, {"lists/NODELIST.362", kList362}, {"lists/NODELIST.TXT", "notes"}},
       {{"points/", ""}, {"points/POINTS.TXT", points}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool deflate : {true, false}) {
      RunResult r =
          run({write("NODELIST.ZIP", zipOf(c.list, deflate)), "-o", path("db").string(), "--quiet",
               "--home", "2:280/3", "--points", write("POINTS.ZIP", zipOf(c.pointList, deflate))});
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(read(path("db/NODELIST.362")), kList362);
      EXPECT_EQ(read(path("db/FDPOINT.PVT")), points);
      EXPECT_EQ(nodesOf(path("db")), (std::vector<uint16_t>{0, 0, 3, 362}));
    }
  }
  // A packer that can split archives marks one made in a single part with PK\7\8 in front.
  RunResult marked = run(
      {write("NODELIST.ZIP", std::string("PK\x07\x08", 4) + zipOf({{"NODELIST.362", kList362}})),
       "-o", path("db").string(), "--quiet"});
  ASSERT_EQ(marked.code, 0) << marked.err;
  EXPECT_EQ(read(path("db/NODELIST.362")), kList362);
}

TEST_F(CompileTest, ArchivesThatCannotBeUsedAreNamedWithTheReasonAndChangeNothing) {
  compile(kList362);
  const std::string before = read(path("db/NODELIST.FDX"));
  std::string good = zipOf({{"NODELIST.362", kList362}});
  struct Case {
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {good.substr(0, good.size() / 2), "damaged ZIP archive: \""},
      {zipOf({{"a.txt", "x"}, {"b.txt", "y"}}), "holds 2 files and none is named NODELIST.nnn"},
      {zipOf({{"NODELIST.362", kList362}, {"NODELIST.003", kList003}}),
       "holds 2 files named NODELIST.nnn"},
      {std::string("PK\x05\x06", 4) + std::string(18, '\0'), "holds no file"},
      {"\x60\xEA" + std::string(40, 'x'), "ARJ archives are not read, only ZIP"},
      {std::string("\x20\x00-lh5-", 7) + std::string(40, 'x'), "LHA archives are not read"},
      {"\x1A\x08NODELIST.362" + std::string(40, '\0'), "ARC archives are not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult r = run({write("NODELIST.ZIP", c.bytes), "-o", path("db").string(), "--quiet"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path("NODELIST.ZIP").string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(read(path("db/NODELIST.FDX")), before);
  }

  // A member that inflates past the cap is refused, however it is stored.
  for (bool deflate : {true, false}) {
    std::string big = zipOf({{"NODELIST.362", std::string(5000, 'a')}}, deflate);
    const compile::Result<compile::ArchiveMember> tooBig =
        compile::readArchiveMember(big, compile::InputKind::kNodelist, false, 4096);
    EXPECT_FALSE(tooBig.ok());
    EXPECT_NE(tooBig.error().find("\"NODELIST.362\" inflates beyond"), std::string::npos)
        << tooBig.error();
    const compile::Result<compile::ArchiveMember> fits =
        compile::readArchiveMember(big, compile::InputKind::kNodelist, false, 5000);
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->bytes.size(), 5000u);
  }
}

TEST_F(CompileTest, AFolderMeansTheListWithTheLatestDateInIt) {
  fs::create_directories(path("in"));
  write("in/NODELIST.362", kList362);
  // The year's turn: day 003 is newer than day 362, and an archive counts like a list:
  // one larger than the first kilobytes read of a plain list, its list not last in it.
  write("in/NODELIST.Z03",
        zipOf({{"NODELIST.003", kList003}, {"README.TXT", std::string(8000, 'r')}}, false));
  write("in/NODELIST.FDX", std::string(741, '\0'));
  write("in/NODELIST.999", "Zone,9,No_Date,P,S,1,9600,\r\n");
  write("in/NODEDIFF.004", listOf("Saturday, January 4, 1997", "004", ""));
  write("in/NODELIST.A05", "\x60\xEA" + std::string(40, 'x'));
  RunResult r = run({path("in").string(), "-o", path("db").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(
      r.out.find("Newest list in " + path("in").string() + ": " + path("in/NODELIST.Z03").string()),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("NODELIST.A05: ARJ archives are not read"), std::string::npos) << r.err;
  EXPECT_EQ(read(path("db/NODELIST.003")), kList003);
  EXPECT_EQ(nodesOf(path("db")), (std::vector<uint16_t>{0, 0, 3}));

  fs::create_directories(path("empty"));
  write("empty/notes.txt", "x");
  RunResult none = run({path("empty").string(), "-o", path("db").string(), "--quiet"});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("holds no list (NODELIST.*, NAME.nnn) whose first line names a date"),
            std::string::npos)
      << none.err;
}

}  // namespace
}  // namespace compile_test
