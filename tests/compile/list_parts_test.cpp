// A big list is read in parts at once. Whatever the parts, the entries, the messages and
// the progress must come out as from a reading in one: same lines, same order, same zones.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "list_parser.h"

namespace compile {
namespace {

struct Reading {
  std::vector<ListEntry> entries;
  std::string said;  // messages and progress, as they came
  int pastRecordOffsets = 0;
};

Reading readIn(const ListSource& source, const ListSplit& split) {
  Reading r;
  std::ostringstream out;
  Diagnostics diagnostics(out);
  const ListEnd end = parseList(
      source, diagnostics, r.entries, [&](std::size_t done) { out << "[" << done << "]\n"; },
      split);
  r.said = out.str();
  r.pastRecordOffsets = end.pastRecordOffsets;
  return r;
}

// Entries as text, one a line, so that a difference shows where it is.
std::string shown(const std::vector<ListEntry>& entries) {
  std::string s;
  for (const ListEntry& e : entries) {
    s += std::to_string(e.line) + " " + formatAddress(e.address) + " s" + std::to_string(e.status) +
         " hub " + std::to_string(e.hubNet) + "/" + std::to_string(e.hubNode) + " @" +
         std::to_string(e.offset) + " [" + std::string(e.sysop) + "]" +
         (e.sysopAsIs ? " as is" : "") + " key " + std::to_string(e.user.high) + "/" +
         std::to_string(e.user.low) + "\n";
  }
  return s;
}

void expectSameInParts(const ListSource& source, const std::string& what) {
  const Reading whole = readIn(source, {std::string::npos, 1});
  ASSERT_FALSE(whole.entries.empty()) << what;
  for (std::size_t parts : {2, 3, 4, 7, 16}) {
    SCOPED_TRACE(what + ", " + std::to_string(parts) + " parts");
    const Reading split = readIn(source, {0, parts});
    EXPECT_EQ(shown(split.entries), shown(whole.entries));
    EXPECT_EQ(split.said, whole.said);
    EXPECT_EQ(split.pastRecordOffsets, whole.pastRecordOffsets);
  }
}

// A net of a world-like list with something said about many of its lines: texts cut at 80
// columns (more than are listed), NULs, CRs inside lines, bad numbers, a hub, points.
std::string net(int number, int nodes, std::mt19937& rng, const std::string& keyword = "Host") {
  std::string s = keyword + "," + std::to_string(number) + ",Net_" + std::to_string(number) +
                  ",Town,Hal_Host,1-555-0100,9600,CM\r\n";
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int node = 1; node <= nodes; ++node) {
    std::string name = "Bbs_" + std::to_string(node);
    std::string sysop = "Sy_Op" + std::to_string(pick(50));
    std::string line;
    switch (pick(24)) {
      case 0:
        name = std::string(34, 'N');  // longer than the record's 30
        break;
      case 1:
        sysop = std::string(40, 'S');  // and 36
        break;
      case 2:
        line = "Bogus," + std::to_string(node) + ",X,Y,Z,1,9600\r\n";
        break;
      case 3:
        line = "," + std::to_string(70000 + node) + ",X,Y,Z,1,9600\r\n";
        break;
      case 4:
        sysop.insert(2, 1, '\0');
        break;
      case 5:
        sysop.insert(3, 1, '\r');
        break;
      case 6:
        line = "Hub," + std::to_string(node) + ",Hub_" + std::to_string(node) +
               ",Town,Hu_B,1-555-0101,9600\r\n";
        break;
      case 7:
        line = "," + std::to_string(node) + ",X\r\n";
        break;
      case 8:
        line = "Point," + std::to_string(pick(3)) + ",Pt,Town,Po_Int,-Unpublished-,300\r\n";
        break;
      case 9:
        line = ";S a comment\r\n";
        break;
      case 10:
        line = std::string(node % 2 ? "Pvt" : "Down") + "," + std::to_string(node) +
               ",P,T,S_P,-Unpublished-,300\n";
        break;
      default:
        break;
    }
    if (line.empty()) {
      line = "," + std::to_string(node) + "," + name + ",Town," + sysop + ",1-555-" +
             std::to_string(1000 + node) + ",9600,CM\r\n";
    }
    s += line;
  }
  return s;
}

TEST(ListParts, AWorldLikeListReadsInPartsAsInOne) {
  std::mt19937 rng(1996);
  std::string text = ";A FidoNet Nodelist for Friday, December 27, 1996\r\n";
  for (int zone = 1; zone <= 3; ++zone) {
    text += "Zone," + std::to_string(zone) + ",Zed,Somewhere,Zo_Ne,-Unpublished-,300\r\n";
    for (int n = 0; n < 30; ++n) {
      text += net(zone * 100 + n, 40, rng, n % 7 == 0 ? "Region" : (n % 11 == 0 ? "HOST" : "Host"));
      // Lines that look like the start of a net but are not one: no split there.
      if (n % 5 == 0) text += "Host,x" + std::to_string(n) + ",X,Y,Z,1,9600\r\n";
      if (n % 6 == 0) text += "Host," + std::to_string(n) + "\r\n";
      if (n % 9 == 0) text += "Host,99999,X,Y,Z,1,9600\r\n";
      // A Boss block of points of a node elsewhere, then the net goes on.
      if (n % 4 == 0) {
        text +=
            "Boss," + std::to_string(zone + 10) + ":" + std::to_string(zone * 100 + n) + "/1\r\n";
        text += ",1,Pt,Town,Po_One,-Unpublished-,300\r\n,2,Pt,Town,Po_Two,-Unpublished-,300\r\n";
      }
    }
  }
  expectSameInParts({"world", text, 0, std::nullopt, false, true}, "world-like");
  // The last line without its line end, and an end-of-file mark with bytes after it.
  expectSameInParts({"cut", text.substr(0, text.size() - 2), 0, std::nullopt, false}, "no end");
  const std::string marked =
      text.substr(0, text.size() / 2) + "\x1A" + text.substr(text.size() / 2);
  expectSameInParts({"eof", marked, 0, std::nullopt, false}, "end mark");
  // A stored private list starts further on in its file, and LF alone ends its lines.
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf += c;
  }
  expectSameInParts({"lf", lf, 4000, std::nullopt, false}, "LF only");
}

TEST(ListParts, NetsBeforeAnyZoneTakeTheZoneKnownAtTheirStart) {
  std::mt19937 rng(7);
  // A private list's nets lie in the zone it is given, or in none; Boss lines of a private
  // list name the zone of the net they start.
  std::string text;
  for (int n = 1; n <= 60; ++n) {
    if (n == 20) text += "Boss,3:50/0\r\n";
    if (n == 40) text += "Zone,4,Zed,Somewhere,Zo_Ne,-Unpublished-,300\r\n";
    text += net(n, 30, rng);
  }
  expectSameInParts({"private", text, 0, uint16_t{2}, false, true}, "zone given");
  // Without a zone, every net before the Boss line is refused, and the parts after the first
  // must not take one either.
  expectSameInParts({"nozone", text, 0, std::nullopt, false}, "no zone");
}

TEST(ListParts, PointListsAndListsPastTheRecordOffsetsAreReadInOne) {
  std::string points;
  for (int boss = 1; boss <= 400; ++boss) {
    points += "Boss,2:280/" + std::to_string(boss) + "\r\n";
    for (int p = 1; p <= 5; ++p) {
      points += "," + std::to_string(p) + ",Pt,Town,Po_Int,-Unpublished-,300\r\n";
    }
    // A Host line is refused in a point list, so it cannot start a part either.
    if (boss % 50 == 0) points += "Host,9,H,T,S,1,9600\r\n";
  }
  expectSameInParts({"points", points, 0, std::nullopt, true}, "point list");
  std::mt19937 rng(3);
  std::string nets = "Zone,2,Zed,Somewhere,Zo_Ne,-Unpublished-,300\r\n";
  for (int n = 1; n <= 40; ++n) nets += net(n, 30, rng);
  // The reading stops at the first line whose record offset does not fit in 24 bits.
  expectSameInParts({"far", nets, kMaxRecordOffset - 20000, std::nullopt, false}, "far");
}

}  // namespace
}  // namespace compile
