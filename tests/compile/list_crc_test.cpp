// A list whose first line names a CRC is compiled only when its text has that CRC: a cut or
// damaged download must not become a database that silently lacks nodes.
#include <gtest/gtest.h>

#include <cstdio>

#include "compile_fixture.h"
#include "nodediff.h"

namespace compile_test {
namespace {

std::string body(int nodes) {
  std::string text = "Zone,2,Z,P,Zed_Zone,1,9600,\r\nHost,280,N,P,Hal_Host,1,9600,\r\n";
  for (int n = 1; n <= nodes; ++n) {
    text += "," + std::to_string(n) + ",Sys_" + std::to_string(n) + ",P,Sy_Op,1,9600,CM\r\n";
  }
  return text;
}

// The first line with the CRC of the text, five digits as lists write it.
std::string withCrc(const std::string& text, const char* name = "FSXNET") {
  char crc[8];
  std::snprintf(crc, sizeof crc, "%05u", static_cast<unsigned>(compile::nodelistCrc(text)));
  return std::string(";A ") + name +
         " Nodelist for Friday, August 21, 2026 -- Day number 233 : " + crc + "\r\n" + text;
}

std::string lfOnly(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

// Every third line end without its CR, as a list edited by hand may have them.
std::string lfSome(const std::string& s) {
  std::string out;
  int line = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' && ++line % 3 == 0) continue;
    out.push_back(s[i]);
  }
  return out;
}

TEST_F(CompileTest, AListIsCompiledOnlyWithTheCrcItsFirstLineNames) {
  const std::string good = withCrc(body(40));
  const std::string cut = good.substr(0, good.size() / 2);
  const uint16_t cutCrc = compile::nodelistCrc(cut.substr(cut.find('\n') + 1));
  struct Case {
    const char* what;
    std::string list;
    bool compiles;
  };
  const Case cases[] = {
      {"as distributed", good, true},
      {"with the end mark", good + "\x1A", true},
      {"with text after the end mark", good + "\x1A" + "garbage", true},
      {"converted to LF ends", lfOnly(good), true},
      {"some lines converted to LF ends", lfSome(good), true},
      {"the last line without its line end", withCrc(body(3) + ",9,Last,P,Op,1,9600,CM"), true},
      {"cut short", cut, false},
      {"one byte changed",
       [&] {
         std::string s = good;
         s[s.size() - 5] = 'X';
         return s;
       }(),
       false},
      {"a first line that names 99999", ";A List -- Day number 233 : 99999\r\n" + body(2), false},
      // Only five digits after the last colon are a CRC.
      {"four digits", ";A List -- Day number 233 : 1234\r\n" + body(2), true},
      {"no colon", ";A Private list\r\n" + body(2), true},
      {"a word after the colon", ";A List : soon\r\n" + body(2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("db"));
    const RunResult r = run({write("FSXNET.233", c.list), "-o", path("db").string(), "--quiet"});
    EXPECT_EQ(r.code, c.compiles ? 0 : 1) << r.err;
    EXPECT_EQ(fs::exists(path("db/NODELIST.FDX")), c.compiles);
    EXPECT_EQ(r.err.find("CRC") != std::string::npos, !c.compiles) << r.err;
  }

  // What the refusal says, and the database of last week stays as it was.
  compile(withCrc(body(2)), {}, "FSXNET.226");
  const std::string before = read(path("db/NODELIST.FDX"));
  RunResult r = run({write("FSXNET.233", cut), "-o", path("db").string(), "--quiet"});
  EXPECT_EQ(r.code, 1);
  char named[8];
  std::snprintf(named, sizeof named, "%05u",
                static_cast<unsigned>(compile::nodelistCrc(good.substr(good.find('\n') + 1))));
  EXPECT_EQ(r.err, "error: FSXNET.233: the CRC of the text is " + std::to_string(cutCrc) +
                       ", its first line says " + named +
                       ": the file is damaged or cut; --ignore-crc compiles it anyway\n");
  EXPECT_EQ(read(path("db/NODELIST.FDX")), before);

  // --ignore-crc compiles it, and still says what is wrong.
  r = run({write("FSXNET.233", cut), "-o", path("db").string(), "--quiet", "--ignore-crc"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("FSXNET.233: the CRC of the text is " + std::to_string(cutCrc) +
                       ", its first line says " + named + ": compiled anyway (--ignore-crc)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(read(path("db/NODELIST.FDX")), before);
}

// The CRC is worked out while the list is read into the nodes; what it finds is still said
// first, before anything about the list's lines or what came after, and a bad one still stops
// the compile with nothing else said.
TEST_F(CompileTest, TheCrcVerdictComesBeforeAnythingSaidAfterTheListWasRead) {
  // Large enough for its CRC to be worked out on a thread of its own.
  const std::string withShortLine = body(8000) + ",9999,Short,P\r\n";
  const std::string good = withCrc(withShortLine);
  const std::string cut = good.substr(0, good.size() - 40);
  const std::string cutCrc = std::to_string(compile::nodelistCrc(cut.substr(cut.find('\n') + 1)));
  char named[8];
  std::snprintf(named, sizeof named, "%05u",
                static_cast<unsigned>(compile::nodelistCrc(withShortLine)));
  const std::string refused = "error: FSXNET.233: the CRC of the text is " + cutCrc +
                              ", its first line says " + named +
                              ": the file is damaged or cut; --ignore-crc compiles it anyway\n";
  const std::string cutList = write("FSXNET.233", cut);
  const std::string goodList = write("NODELIST.233", withCrc(body(3) + ",5,Short,P\r\n"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string err;  // all of it, or its start when startOnly
    bool startOnly;
  };
  const Case cases[] = {
      {"its own short line is not reported", {cutList}, 1, refused, false},
      {"a second list that cannot be read is not reported",
       {cutList, path("missing.233").string()},
       1,
       refused,
       false},
      {"a --name that fits no list is not reported",
       {cutList, "--name", "OTHER.233=Other"},
       1,
       refused,
       false},
      {"nor the short line of a first list before it", {goodList, cutList}, 1, refused, false},
      {"compiled anyway, a second list missing: the warning before the error",
       {cutList, "--ignore-crc", path("missing.233").string()},
       1,
       "warning: FSXNET.233: the CRC of the text is " + cutCrc + ", its first line says " + named +
           ": compiled anyway (--ignore-crc)\nerror: cannot open",
       true},
      {"compiled anyway: the warning before the line's",
       {cutList, "--ignore-crc"},
       0,
       "warning: FSXNET.233: the CRC of the text is " + cutCrc + ", its first line says " + named +
           ": compiled anyway (--ignore-crc)\nFSXNET.233:",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("db"));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", path("db").string(), "--quiet"});
    const RunResult r = run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.startOnly) {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(fs::exists(path("db/NODELIST.FDX")), c.code == 0);
  }
}

TEST_F(CompileTest, PrivateAndPointListsAreCheckedWhenTheyNameACrc) {
  const std::string list = withCrc(body(3));
  const std::string privateGood =
      withCrc("Host,299,P,P,Pat_Private,1,9600,\r\n,1,A,P,B,1,9600,\r\n");
  const std::string pointsGood = withCrc("Boss,2:280/1\r\n,1,Pt,P,Po_Int,1,9600,\r\n");
  struct Case {
    const char* what;
    std::string privateList, points;
    const char* refused;  // the file named, nullptr when it compiles
  };
  const Case cases[] = {
      {"both sound", privateGood, pointsGood, nullptr},
      {"without a CRC", ";S Private\r\nHost,299,P,P,Pat,1,9600,\r\n", "Boss,2:280/1\r\n", nullptr},
      {"a private list cut", privateGood.substr(0, privateGood.size() - 10), pointsGood,
       "private.txt"},
      {"a point list cut", privateGood, pointsGood.substr(0, pointsGood.size() - 4), "points.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("db"));
    const RunResult r =
        run({write("NODELIST.233", list), "-o", path("db").string(), "--quiet", "--private",
             write("private.txt", c.privateList), "--points", write("points.txt", c.points)});
    EXPECT_EQ(r.code, c.refused ? 1 : 0) << r.err;
    if (c.refused) {
      EXPECT_NE(r.err.find(std::string(c.refused) + ": the CRC of the text is "), std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(path("db")));
    }
  }
}

}  // namespace
}  // namespace compile_test
