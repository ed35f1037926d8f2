#include "browser/flag_reading.h"

#include <gtest/gtest.h>

#include "../support/case_name.h"
#include "browser/fd_tessary.h"

namespace browser {
namespace {

struct MeaningCase {
  const char* flag;
  const char* meaning;
};

class FlagMeaningText : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(FlagMeaningText, ExplainsOneFlag) {
  const auto rows = explainFlags(GetParam().flag);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].flag, GetParam().flag);
  EXPECT_EQ(rows[0].meaning, GetParam().meaning) << GetParam().flag;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlagMeaningText,
    ::testing::Values(
        MeaningCase{"CM", "accepts mail 24 hours a day"},
        MeaningCase{"icm", "accepts mail 24 hours a day over the Internet only"},
        MeaningCase{"XB", "Bark file and update requests, WaZOO file requests"},
        MeaningCase{"V32B", "modem: V.32bis"}, MeaningCase{"TAX", "online 0:00 to 23:00 UTC"},
        MeaningCase{"TbX", "online 1:30 to 23:00 UTC"},
        MeaningCase{"Txa", "online 23:30 to 0:30 UTC"},
        MeaningCase{"TZA", "not a standard flag"},  // Z is no hour
        MeaningCase{"TRACE", "not a standard flag"},
        MeaningCase{"#09", "takes part in zone mail hour 09:00 UTC"},
        MeaningCase{"!02", "takes part in zone mail hour 02:00 UTC, no modem bell"},
        MeaningCase{"IBN", "BinkP over the Internet, port 24554 (default)"},
        MeaningCase{"IBN:24555", "BinkP over the Internet, port 24555"},
        MeaningCase{"IBN:f1.example.net",
                    "BinkP over the Internet at the host given, port 24554 (default)"},
        MeaningCase{"ITN:bbs.example.net:2323", "telnet at the host given, port 2323"},
        MeaningCase{"IFC:99999", "EMSI over raw TCP (ifcico), port not readable"},
        MeaningCase{"IVM", "VModem, port 3141 (default)"},
        MeaningCase{"INA:f1.example.net", "default host of the Internet flags without a host"},
        MeaningCase{"INA", "default host of the Internet flags without a host (none given)"},
        MeaningCase{"IEM:sysop@example.net", "e-mail address of the system"},
        MeaningCase{"UNEC", "user flag NEC: net echomail coordinator"},
        // Joined to the U like UNEC, an unknown user flag is still a user flag.
        MeaningCase{"UFAX", "user flag FAX"},
        MeaningCase{"INA:hub.example.org:24556",
                    "default host of the Internet flags without a host, and port 24556 of "
                    "those without a port"},
        MeaningCase{"GUUCP", "gateway to another network"},
        MeaningCase{"INO4", "accepts no incoming IPv4 connections: reach it over IPv6 only"},
        MeaningCase{"IBN:2001:db8::3",
                    "BinkP over the Internet at the host given, port 24554 (default)"},
        MeaningCase{"NEWTHING", "not a standard flag"}),
    test_names::ByMember<&MeaningCase::flag>{});

TEST(FlagRows, EveryFlagInOrderAndUserFlagsAfterU) {
  const auto rows = explainFlags("CM, XA,,U,ENC,FOO");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].flag, "CM");
  EXPECT_EQ(rows[1].flag, "XA");  // blanks around a flag and empty flags are dropped
  EXPECT_EQ(rows[2].meaning, "the flags after it are user flags");
  EXPECT_EQ(rows[3].meaning, "user flag: accepts encrypted mail");
  EXPECT_EQ(rows[4].meaning, "user flag");
  EXPECT_TRUE(explainFlags("").empty());
}

TEST(FlagRows, AFlagWithoutAPortSaysWhenINAGivesOne) {
  // The row must name the port its way in uses, not the protocol's default.
  const auto rows = explainFlags("IBN,INA:hub.example.org:24556,ITN:2323,IFC:other.example.org");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].meaning, "BinkP over the Internet, port 24556 (from INA)");
  EXPECT_EQ(rows[2].meaning, "telnet, port 2323");
  EXPECT_EQ(rows[3].meaning, "EMSI over raw TCP (ifcico) at the host given, port 60179 (default)");
}

struct WaysCase {
  const char* flags;
  const char* systemName;
  const char* phone;
  std::vector<std::string> ways;  // "protocol host:port"
};

class Ways : public ::testing::TestWithParam<WaysCase> {};

TEST_P(Ways, ProtocolHostAndPort) {
  const WaysCase& c = GetParam();
  std::vector<std::string> got;
  for (const InternetWay& w : internetWays(c.flags, c.systemName, c.phone)) {
    got.push_back(w.protocol + " " + hostPortText(w.host, w.port));
  }
  EXPECT_EQ(got, c.ways) << c.flags;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ways,
    ::testing::Values(
        WaysCase{"CM,IBN,INA:f1.n5020.z2.binkp.net",
                 "Some BBS",
                 "-Unpublished-",
                 {"binkp f1.n5020.z2.binkp.net:24554"}},
        // A port alone takes INA's host; every INA host is a way in.
        WaysCase{"IBN:24556,INA:a.example.net,INA:b.example.net",
                 "x",
                 "",
                 {"binkp a.example.net:24556", "binkp b.example.net:24556"}},
        WaysCase{"INA:a.example.net,IBN:c.example.org:24555,ITN:60177,IFC",
                 "x",
                 "",
                 {"binkp c.example.org:24555", "telnet a.example.net:60177",
                  "ifcico a.example.net:60179"}},
        WaysCase{"IBN:[2001:db8::1]:24555,IVM:[2001:db8::2]",
                 "x",
                 "",
                 {"binkp [2001:db8::1]:24555", "vmodem [2001:db8::2]:3141"}},
        // No INA: a system name that is a host name, else a phone that is an address.
        WaysCase{"IBN,IFT",
                 "bbs.example-one.net",
                 "000-10-0-0-5",
                 {"binkp bbs.example-one.net:24554", "ftp bbs.example-one.net:21"}},
        WaysCase{"ITN", "Some BBS", "000-192-168-1-1", {"telnet 192.168.1.1:23"}},
        WaysCase{"ITN", "Some BBS", "000-192-168-1-300", {}},
        WaysCase{"IBN", "Some BBS", "7-495-555-1234", {}},
        WaysCase{"IBN:0,IBN:host.example.net:x", "a.example.net", "", {}},
        WaysCase{"CM,XA,IBN,IBN", "a.example.net", "", {"binkp a.example.net:24554"}},
        // INA written with a port: its host, and its port where a flag gives none.
        WaysCase{"CM,INA:hub.example.org:24556,IBN,ITN:2323,IFC:other.example.org",
                 "x",
                 "",
                 {"binkp hub.example.org:24556", "telnet hub.example.org:2323",
                  "ifcico other.example.org:60179"}},
        WaysCase{"INA:[2001:db8::7]:24555,IBN", "x", "", {"binkp [2001:db8::7]:24555"}},
        // A bare IPv6 address is a host without a port; written with its port it is in
        // brackets, so that a program can take it.
        WaysCase{"IBN:2001:db8::3", "x", "", {"binkp [2001:db8::3]:24554"}},
        WaysCase{"INA:2001:db8::3,IBN:24556,ITN",
                 "x",
                 "",
                 {"binkp [2001:db8::3]:24556", "telnet [2001:db8::3]:23"}},
        WaysCase{"IBN:[2001:db8::9],INO4", "x", "", {"binkp [2001:db8::9]:24554"}},
        // An INA port nobody can dial leaves the host with the default port.
        WaysCase{"INA:bbs.example.org:IBN,IBN", "x", "", {"binkp bbs.example.org:24554"}}),
    test_names::ByMember<&WaysCase::flags>{});

}  // namespace
}  // namespace browser

namespace browser {
namespace {

TEST(FlagsWindowLines, WaysFirstThenFlagsWithMeaningsWrappedUnderTheirColumn) {
  const auto lines = FDTessary::flagsWindowLines(
      "CM,IBN:bbs.example.net:24555,INA:a-rather-long-host.example.net,T", "Some BBS", "", 44);
  const std::vector<std::string> want{
      "binkp  bbs.example.net:24555",
      "",
      "CM                accepts mail 24 hours a",
      "                  day",
      "IBN:bbs.example.net:24555",  // longer than the flag column: a line of its own
      "                  BinkP over the Internet at",
      "                  the host given, port 24555",
      "INA:a-rather-long-host.example.net",
      "                  default host of the",
      "                  Internet flags without a",
      "                  host",
      "T                 not a standard flag",
  };
  EXPECT_EQ(lines, want);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 44u) << line;
  EXPECT_EQ(FDTessary::flagsWindowLines("", "", "", 44),
            std::vector<std::string>{"No flags listed"});
}

// Offered binkp without a word, a Down node would be called.
TEST(FlagsWindowLines, TheStatusComesAboveTheWaysIn) {
  struct Case {
    int16_t status;
    const char* first;  // nullptr: the ways in come first
  };
  const Case cases[] = {{7, "Down: not to be called"},
                        {6, "Hold: mail is held for it"},
                        {5, "Pvt: private, no published number"},
                        {4, nullptr},
                        {0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const auto lines = FDTessary::flagsWindowLines("CM,IBN", "bbs.example.org", "", 60, c.status);
    ASSERT_GE(lines.size(), 3u);
    if (c.first == nullptr) {
      EXPECT_EQ(lines[0].rfind("binkp", 0), 0u) << lines[0];
      continue;
    }
    EXPECT_EQ(lines[0], c.first);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].rfind("binkp", 0), 0u) << lines[2];
  }
}

TEST(WaysWithoutHost, AFlagThatHasNoneIsToldWhy) {
  struct Case {
    const char* flags;
    const char* systemName;
    const char* phone;
    std::vector<std::string> why;
  };
  const std::string because = ": no way in: it names no host and there is no INA; the host of ";
  const Case cases[] = {
      {"IBN:bbs.example.org,ITN",
       "Some BBS",
       "-Unpublished-",
       {"telnet (ITN)" + because + "IBN:bbs.example.org is that flag's alone"}},
      {"IBN:a.example.org,IFC:b.example.org:60177,IVM:3141,ITN",
       "Some BBS",
       "",
       {"vmodem (IVM:3141)" + because +
            "IBN:a.example.org, IFC:b.example.org:60177 is that "
            "flag's alone",
        "telnet (ITN)" + because +
            "IBN:a.example.org, IFC:b.example.org:60177 is that flag's "
            "alone"}},
      // Each of these has a way in, or none has a host at all.
      {"IBN:bbs.example.org,ITN,INA:c.example.org", "Some BBS", "", {}},
      {"IBN:bbs.example.org,ITN", "bbs.example.net", "", {}},
      {"IBN:bbs.example.org,ITN", "Some BBS", "000-10-0-0-5", {}},
      {"IBN,ITN", "Some BBS", "", {}},
      {"IBN:bbs.example.org", "Some BBS", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(waysWithoutHost(c.flags, c.systemName, c.phone), c.why) << c.flags;
  }
  const auto lines = FDTessary::flagsWindowLines("IBN:2001:db8::3,ITN,INO4", "Some BBS", "", 70);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "binkp  [2001:db8::3]:24554");
  EXPECT_EQ(lines[1].rfind("telnet (ITN): no way in:", 0), 0u) << lines[1];
}

TEST(FlagsWindowLines, AHostWiderThanTheWindowGoesOnUnderneathInsteadOfBeingCut) {
  const std::string host = "a-very-long-host-name.for-testing.example-provider.example.org";
  const auto lines = FDTessary::flagsWindowLines("IBN,INA:" + host, "Some BBS", "", 40);
  const std::vector<std::string> want{
      "binkp  a-very-long-host-name.",
      "       for-testing.example-provider.",
      "       example.org:24554",
      "",
      "IBN               BinkP over the",
      "                  Internet, port 24554",
      "                  (default)",
      "INA:a-very-long-host-name.for-testing.",
      "  example-provider.example.org",
      "                  default host of the",
      "                  Internet flags without",
      "                  a host",
  };
  EXPECT_EQ(lines, want);
  // No dot to break at: cut at the width, every piece under the indent.
  const auto bare = FDTessary::flagsWindowLines("ITN:" + std::string(50, 'h'), "", "", 40);
  ASSERT_GE(bare.size(), 3u);
  EXPECT_EQ(bare[0], "telnet " + std::string(33, 'h'));
  EXPECT_EQ(bare[1], "       " + std::string(17, 'h') + ":23");
}

}  // namespace
}  // namespace browser
