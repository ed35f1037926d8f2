// HISTORY: what each rebuild changed, kept across rebuilds, built from a folder of older lists,
// and started anew when what is there is not ours or was cut.
#include <gtest/gtest.h>

#include "../support/zip_writer.h"
#include "compile_fixture.h"
#include "nodediff.h"

namespace compile_test {
namespace {

std::string listOf(const std::string& date, const std::string& day, const std::string& body) {
  return ";A FidoNet Nodelist for " + date + " -- Day number " + day + " : " +
         std::to_string(compile::nodelistCrc(body)) + "\r\n" + body;
}

// A week of changes as real lists have them: a node gone, one new, one up again after being
// Down, one going Down, a sysop and a flag changing, net 281 renumbered to 282.
const std::string kWeek1 =
    "Zone,2,Europe,P,Zed_Zonal,1,9600,CM\r\n"
    "Host,280,Net_280,P,Hal_Host,1,9600,CM\r\n"
    ",1,One,P,Sy_One,1,9600,CM\r\n"
    ",2,Two,P,Sy_Two,1,9600,CM\r\n"
    "Down,3,Three,P,Sy_Three,1,9600,CM\r\n"
    ",4,Four,P,Sy_Four,1,9600,CM\r\n"
    ",5,Five,P,Old_Sysop,1,9600,CM\r\n"
    "Host,281,Net_281,Q,Hal_Two,1,9600,CM\r\n"
    ",1,Alpha,Q,Sy_Alpha,1,9600,CM\r\n";
const std::string kWeek2 =
    "Zone,2,Europe,P,Zed_Zonal,1,9600,CM\r\n"
    "Host,280,Net_280,P,Hal_Host,1,9600,CM\r\n"
    ",1,One,P,Sy_One,1,9600,CM\r\n"
    ",3,Three,P,Sy_Three,1,9600,CM\r\n"
    "Down,4,Four,P,Sy_Four,1,9600,CM\r\n"
    ",5,Five,P,New_Sysop,1,9600,CM,V34\r\n"
    ",6,Six,P,Sy_Six,1,9600,CM\r\n"
    "Host,282,Net_281,Q,Hal_Two,1,9600,CM\r\n"
    ",1,Alpha,Q,Sy_Alpha,1,9600,CM\r\n";
// Four is up again.
const std::string kWeek3 =
    "Zone,2,Europe,P,Zed_Zonal,1,9600,CM\r\n"
    "Host,280,Net_280,P,Hal_Host,1,9600,CM\r\n"
    ",1,One,P,Sy_One,1,9600,CM\r\n"
    ",3,Three,P,Sy_Three,1,9600,CM\r\n"
    ",4,Four,P,Sy_Four,1,9600,CM\r\n"
    ",5,Five,P,New_Sysop,1,9600,CM,V34\r\n"
    ",6,Six,P,Sy_Six,1,9600,CM\r\n"
    "Host,282,Net_281,Q,Hal_Two,1,9600,CM\r\n"
    ",1,Alpha,Q,Sy_Alpha,1,9600,CM\r\n";

const std::string kList355 = listOf("Friday, December 20, 1996", "355", kWeek1);
const std::string kList362 = listOf("Friday, December 27, 1996", "362", kWeek2);
const std::string kList003 = listOf("Friday, January 3, 1997", "003", kWeek3);

std::string line0(const std::string& list) { return list.substr(0, list.find("\r\n")); }

const std::string kStart355 = "=\t1996-12-20\t355\tFidoNet\n";
const std::string kChanges362 =
    "=\t1996-12-27\t362\tFidoNet\n"
    "-\t1996-12-27\t362\tFidoNet\t2:280/2\tsystem\tTwo\tlocation\tP\tsysop\tSy Two\tphone\t1"
    "\tbaud\t9600\tflags\tCM\n"
    "~\t1996-12-27\t362\tFidoNet\t2:280/3\tstatus\tDown\t\n"
    "~\t1996-12-27\t362\tFidoNet\t2:280/4\tstatus\t\tDown\n"
    "~\t1996-12-27\t362\tFidoNet\t2:280/5\tsysop\tOld Sysop\tNew Sysop\tflags\tCM\tCM,V34\n"
    "+\t1996-12-27\t362\tFidoNet\t2:280/6\tsystem\tSix\tlocation\tP\tsysop\tSy Six\tphone\t1"
    "\tbaud\t9600\tflags\tCM\n"
    "-\t1996-12-27\t362\tFidoNet\t2:281/0\tstatus\tHost\tsystem\tNet 281\tlocation\tQ\tsysop"
    "\tHal Two\tphone\t1\tbaud\t9600\tflags\tCM\n"
    "-\t1996-12-27\t362\tFidoNet\t2:281/1\tsystem\tAlpha\tlocation\tQ\tsysop\tSy Alpha\tphone"
    "\t1\tbaud\t9600\tflags\tCM\n"
    "+\t1996-12-27\t362\tFidoNet\t2:282/0\tstatus\tHost\tsystem\tNet 281\tlocation\tQ\tsysop"
    "\tHal Two\tphone\t1\tbaud\t9600\tflags\tCM\n"
    "+\t1996-12-27\t362\tFidoNet\t2:282/1\tsystem\tAlpha\tlocation\tQ\tsysop\tSy Alpha\tphone"
    "\t1\tbaud\t9600\tflags\tCM\n";
const std::string kChanges003 =
    "=\t1997-01-03\t003\tFidoNet\n"
    "~\t1997-01-03\t003\tFidoNet\t2:280/4\tstatus\tDown\t\n";

std::string historyOf(const std::string& body) { return "TESSARY HISTORY 1\n" + body + "END\n"; }

class History : public CompileTest {
 protected:
  RunResult rebuild(const std::string& list, const std::string& name,
                    std::vector<std::string> extra = {}) {
    std::vector<std::string> args{write(name, list), "-o", path("db").string(), "--no-wait"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r;
  }
  std::string history() const { return read(path("db/HISTORY")); }
};

TEST_F(History, RebuildsAndANodediffAppendWhatChangedAndTheSummarySaysIt) {
  const RunResult first = rebuild(kList355, "NODELIST.355");
  EXPECT_EQ(history(), historyOf(kStart355));
  EXPECT_NE(first.out.find("HISTORY starts with FidoNet day 355"), std::string::npos) << first.out;

  const RunResult second = rebuild(kList362, "NODELIST.362");
  EXPECT_EQ(history(), historyOf(kStart355 + kChanges362));
  EXPECT_NE(second.out.find("FidoNet day 362: 3 added, 3 removed, 3 changed"), std::string::npos)
      << second.out;

  // The same list again changes nothing, and adds no list.
  rebuild(kList362, "NODELIST.362");
  EXPECT_EQ(history(), historyOf(kStart355 + kChanges362));

  // Next week's difference file, applied to the list the database holds.
  const std::string diff = line0(kList362) + "\r\nD1\r\nA1\r\n" + line0(kList003) +
                           "\r\nC4\r\nD1\r\nA1\r\n,4,Four,P,Sy_Four,1,9600,CM\r\nC4\r\n";
  const std::string stored = read(path("db/NODELIST.362"));
  const RunResult third = rebuild(stored, "old.362", {"--diff", write("NODEDIFF.003", diff)});
  EXPECT_EQ(history(), historyOf(kStart355 + kChanges362 + kChanges003));
  EXPECT_NE(third.out.find("FidoNet day 003: 0 added, 0 removed, 1 changed"), std::string::npos)
      << third.out;

  // At most the newest two lists' worth stays.
  rebuild(kList355, "NODELIST.355", {"--history-keep", "2"});
  const std::string kept = history();
  EXPECT_EQ(kept.find("\t362\t"), std::string::npos) << kept;
  EXPECT_EQ(kept.rfind(kChanges003, 0 + 18), 18u) << kept;
  EXPECT_NE(kept.find("=\t1996-12-20\t355\tFidoNet\n+\t1996-12-20\t355\tFidoNet\t2:280/2\t"),
            std::string::npos)
      << kept;
}

TEST_F(History, EachNetworkGetsItsOwnListsAndOneUpdatedAloneAddsOnlyItsChanges) {
  auto fsx = [](const std::string& date, const std::string& day, const std::string& sysop) {
    return ";A fsxNet Nodelist for " + date + " -- Day number " + day + " : 0\r\n" +
           "Zone,21,fsxNet_ZC,Somewhere,Zed,-Unpublished-,300,CM\r\n"
           "Region,21,Region_21,Somewhere,Rex,-Unpublished-,300,CM,REC\r\n"
           "Host,1,Net_1,City,Hal,-Unpublished-,300,CM\r\n"
           ",101,Foo_BBS,City," +
           sysop + ",-Unpublished-,300,CM,IBN\r\n";
  };
  const std::string fido = write("NODELIST.355", kList355);
  auto both = [&](const std::string& fsxList, const std::string& name) {
    return run({fido, write(name, fsxList), "-o", path("db").string(), "--no-wait"});
  };
  RunResult r = both(fsx("Friday, August 21, 2026", "233", "Old_Op"), "FSXNET.233");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(history(), historyOf("=\t1996-12-20\t355\tFidoNet\n=\t2026-08-21\t233\tfsxNet\n"));
  r = both(fsx("Friday, August 28, 2026", "240", "New_Op"), "FSXNET.240");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(history(), historyOf("=\t1996-12-20\t355\tFidoNet\n=\t2026-08-21\t233\tfsxNet\n"
                                 "=\t2026-08-28\t240\tfsxNet\n"
                                 "~\t2026-08-28\t240\tfsxNet\t21:1/101\tsysop\tOld Op\tNew Op\n"));
  EXPECT_NE(r.out.find("fsxNet day 240: 0 added, 0 removed, 1 changed"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("FidoNet day 355:"), std::string::npos) << r.out;
}

TEST_F(History, EntriesTheIndexSkipsForAZoneClashAreNoChange) {
  // A second network that lists zone 2 too: its entries there are skipped at every compile,
  // and must not count as removed at each.
  const std::string clash =
      ";A ClashNet Nodelist for Friday, December 20, 1996 -- Day number 355 : 0\r\n"
      "Zone,2,Clash_Zone,X,Cy,1,300,CM\r\nHost,999,Clash_Net,X,Cy,1,300,CM\r\n"
      ",1,Clash_Node,X,Cy,1,300,CM\r\n";
  const std::string other = write("CLASH.355", clash);
  RunResult r =
      run({write("NODELIST.355", kList355), other, "-o", path("db").string(), "--no-wait"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = run({write("NODELIST.362", kList362), other, "-o", path("db").string(), "--no-wait"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(history(), historyOf(kStart355 + kChanges362));
}

TEST_F(History, ADamagedHistoryStartsAnewWithAWarningAndTheWeeksChangesStillCount) {
  const std::string good = historyOf(kStart355);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"cut in a line", good.substr(0, good.size() - 9)},
      {"cut after a line", good.substr(0, good.size() - 4)},
      {"a garbage line", "TESSARY HISTORY 1\n" + kStart355 + "x\x01garbage\nEND\n"},
      {"a change before its list", "TESSARY HISTORY 1\n" + kChanges362.substr(25) + "END\n"},
      {"no header", kStart355 + "END\n"},
      {"binary", std::string("\0\xFF\x1A\n", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path("db"));
    rebuild(kList355, "NODELIST.355");
    write("db/HISTORY", c.text);
    const RunResult r = rebuild(kList362, "NODELIST.362");
    EXPECT_NE(r.err.find("HISTORY is damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it starts anew"), std::string::npos) << r.err;
    EXPECT_EQ(history(), historyOf(kChanges362));
  }
}

TEST_F(History, AFolderOfOlderListsAcrossTheYearsTurnGivesThePastInDateOrder) {
  // Five weekly lists; by name NODELIST.001 and .008 come first, by date last.
  auto week = [](const std::string& date, const std::string& day, const std::string& extra) {
    return listOf(
        date, day,
        "Zone,2,Europe,P,Zed_Zonal,1,9600,CM\r\nHost,280,Net,P,Hal,1,9600,CM\r\n" + extra);
  };
  std::filesystem::create_directories(path("old"));
  write("old/NODELIST.345", week("Friday, December 11, 2026", "345", ",1,A,P,S_A,1,9600,\r\n"));
  write("old/NODELIST.352",
        week("Friday, December 18, 2026", "352", ",1,A,P,S_A,1,9600,\r\n,2,B,P,S_B,1,9600,\r\n"));
  write("old/NODELIST.Z59",
        test_zip::zipOf({{"NODELIST.359",
                          week("Friday, December 25, 2026", "359", ",2,B,P,S_B,1,9600,\r\n")}}));
  write("old/NODELIST.001", week("Friday, January 1, 2027", "001", ",2,B,P,New_B,1,9600,\r\n"));
  write("old/NODELIST.008",
        week("Friday, January 8, 2027", "008", ",2,B,P,New_B,1,9600,\r\n,3,C,P,S_C,1,9600,\r\n"));
  write("old/NODELIST.Z99", std::string("PK\x03\x04", 4) + "not really an archive");
  write("old/NODEDIFF.008", line0(week("Friday, January 8, 2027", "008", "")) + "\r\nC3\r\n");
  write("old/README", "lists of our net\n");

  // Without a NODELIST the newest of them is compiled.
  const RunResult r = run({"--history", path("old").string(), "-o", path("db").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("NODELIST.Z99"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("FidoNet day 008: 1 added, 0 removed, 0 changed"), std::string::npos)
      << r.out;
  const std::string h = history();
  const std::string lists[] = {"=\t2026-12-11\t345\t", "=\t2026-12-18\t352\t",
                               "=\t2026-12-25\t359\t", "=\t2027-01-01\t001\t",
                               "=\t2027-01-08\t008\t"};
  std::size_t at = 0;
  for (const std::string& list : lists) {
    const std::size_t found = h.find(list, at);
    ASSERT_NE(found, std::string::npos) << list << " after " << at << " in\n" << h;
    at = found;
  }
  EXPECT_NE(h.find("+\t2026-12-18\t352\tFidoNet\t2:280/2\t"), std::string::npos) << h;
  EXPECT_NE(h.find("-\t2026-12-25\t359\tFidoNet\t2:280/1\t"), std::string::npos) << h;
  EXPECT_NE(h.find("~\t2027-01-01\t001\tFidoNet\t2:280/2\tsysop\tS B\tNew B\n"), std::string::npos)
      << h;
  EXPECT_NE(h.find("+\t2027-01-08\t008\tFidoNet\t2:280/3\t"), std::string::npos) << h;
  EXPECT_EQ(h.find("\t2:280/2\tsysop", h.find("\t001\t") + 100), std::string::npos) << h;
}

}  // namespace
}  // namespace compile_test
