/*
 * Compiles small node, net, point and node data lists into a database folder, opens it with
 * FrontDoorNode and checks the texts, flags and speeds that FDNFind cursors give back. A lookup by
 * address only fills the cursor with a record reference; the text calls then fetch the record, and
 * the database keeps the last one read for further calls. Several tests depend on that order: they
 * change, cut or close files between the lookup and the next text call. The RecordText tests need
 * no database and call the line parsing functions directly with tables of input and expected
 * output.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "nodelist/front_door_node.h"
#include "nodelist/record_text.h"
#include "platform/byte_reader.h"
#include "record_fixture.h"

namespace {

// Longer than the 30 characters kept of a system name, so node 101 shows the cut.
const std::string longName(45, 'N');
// A line 300 characters long from its system name: only 253 of them are read.
const std::string wideHead = "Wide_Line,Wide_Town,Wide_Sysop,49-30-555-103,9600,";
// Must stay below wideHead, whose size it uses: globals in one source file are initialised from
// top to bottom. wideHead has 50 characters, so the loop stops at 250: "F0," to "F9," take 30 and
// "F10," to "F64," take 220. The last comma is then dropped so that the line ends on a whole flag.
const std::string wideFlags = [] {
  std::string flags;
  for (int i = 0; flags.size() < 300 - wideHead.size(); ++i) flags += "F" + std::to_string(i) + ",";
  flags.pop_back();
  return flags;
}();

// Node 103, the widest line, stands before node 102, which has to stay last because it lacks the
// line end. Addresses come from the nesting: a line with number 100 under Host 280 in Zone 2 is
// 2:280/100.
std::string nodelistText() {
  return ";A Test nodelist\r\n"
         "Zone,2,Zone_Two,Somewhere,Zone_Coordinator,49-30-111,9600,CM\r\n"
         "Host,280,Net_280,Some_City,Net_Host,49-30-222,2400,XA\r\n"
         ",100,Fido_Node,Some_City,John_Doe,1-555-0100,9600,CM,XA\r\n"
         ",101," +
         longName +
         ",Far_Town,Jane_Roe,49-89-555-123,300,MO,XW,V32B,V42B,HST\r\n"
         ",103," +
         wideHead + wideFlags +
         "\r\n"
         // The last line has no line end: the record reader meets the end of the file.
         ",102,Last_Line,End_Town,Last_Sysop,49-30-555-999,2400,LO";
}

// Net 281 appears only here, so a record found for 2:281/1 must come from the private list and not
// from the nodelist.
const char* privateText =
    "Host,281,Private_Net,Hidden_City,Private_Host,49-40-333,9600,CM\r\n"
    ",1,Private_Node,Hidden_City,Private_Sysop,49-40-555,14400,XA,V32B\r\n";

// The Boss line gives the full address of the node that the points below it belong to, so number 1
// here is 2:280/100.1.
const char* pointText =
    "Boss,2:280/100\r\n"
    ",1,Point_One,Some_City,Point_Sysop,1-555-0101,2400,MO\r\n";

// Speed code 6 is 4800 baud in the older layout and 14400 in the newer; code 3 is nothing
// in the older layout.
const char* nodesText =
    "2:280/200|Held System|Record Town|Rec Sysop|49-30-555-200|#6|CM,XA|12\n"
    "2:280/201|Slow System|Record Town|Slow Sysop|49-30-555-201|#3||\n";

// Keeps the compiled database together with its folder, because tests go back through files to
// patch or remove single files after compiling.
struct Opened {
  std::unique_ptr<CompiledDatabase> files;
  std::string folder;
};

// Builds the same database for each caller, apart from the name and the layout. The layout decides
// how the speed codes of nodes.txt are turned into baud rates, so tests that check speeds must
// know which one they passed.
Opened compileAll(const std::string& name, int layout) {
  Opened o;
  o.files = std::make_unique<CompiledDatabase>(name);
  std::string nodelist = o.files->input("NODELIST.123", nodelistText());
  std::string netList = o.files->input("private.txt", privateText);
  std::string points = o.files->input("points.txt", pointText);
  std::string nodes = o.files->input("nodes.txt", nodesText);
  o.folder = o.files->compile("db", {"--private", netList, "--points", points, "--nodes", nodes,
                                     "--layout", std::to_string(layout), "--country", "49",
                                     "--setup", "--home", "2:280/100", nodelist});
  return o;
}

// Holds copies as std::string, so the values stay valid for comparison after another record has
// been read.
struct Details {
  std::string systemName, location, sysop, phone, flags;
  uint32_t baud;
};

// Asks for six values in a row from one cursor. A failed read shows up as empty strings and a baud
// rate of 0, which is what the tests on bad references compare with.
Details readAll(FDNFind& cursor) {
  Details d;
  d.systemName = cursor.systemName();
  d.location = cursor.location();
  d.sysop = cursor.sysopName();
  d.phone = cursor.phone();
  d.baud = cursor.baudRate();
  d.flags = cursor.flags();
  return d;
}

// One address with the values expected of it. The texts hold for both layouts; only the speed may
// differ, so the newer layout needs just one extra number.
struct StorageCase {
  AKA address;
  uint8_t storage;
  Details older;  // under the older layout
  uint32_t newerBaud;
};

TEST(NodeRecord, EveryStorageGivesTheSameFields) {
  // The first three rows carry their speed as a number in a text line, so both layouts agree. The
  // two node data rows carry a code: #6 gives 4800 or 14400, and #3 gives 0 or 2400. The last row
  // also has an empty flags field.
  const StorageCase cases[] = {
      {{2, 280, 100, 0},
       FrontDoorNode::kStorageNodelist,
       {"Fido Node", "Some City", "John Doe", "1-555-0100", "CM,XA", 9600},
       9600},
      {{2, 281, 1, 0},
       FrontDoorNode::kStorageNetList,
       {"Private Node", "Hidden City", "Private Sysop", "49-40-555", "XA,V32B", 14400},
       14400},
      {{2, 280, 100, 1},
       FrontDoorNode::kStoragePointList,
       {"Point One", "Some City", "Point Sysop", "1-555-0101", "MO", 2400},
       2400},
      {{2, 280, 200, 0},
       FrontDoorNode::kStorageNodeData,
       {"Held System", "Record Town", "Rec Sysop", "49-30-555-200", "CM,XA", 4800},
       14400},
      {{2, 280, 201, 0},
       FrontDoorNode::kStorageNodeData,
       {"Slow System", "Record Town", "Slow Sysop", "49-30-555-201", "", 0},
       2400},
  };
  for (int layout : {0, 1}) {
    Opened o = compileAll("storages", layout);
    FrontDoorNode database(o.folder.c_str(), "", 0);
    ASSERT_FALSE(database.isClosed());
    for (const StorageCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << " node " << c.address.net << "/"
                                      << c.address.node << "." << c.address.point);
      FDNFind cursor;
      ASSERT_EQ(database.findAddress(cursor, c.address), 0);
      // The top byte of recordRef names the storage and the low 24 bits the place inside it.
      // Checking it proves that the address was served from the intended file and not from another
      // one with the same texts.
      EXPECT_EQ(cursor.recordRef >> 24, c.storage);
      Details d = readAll(cursor);
      EXPECT_EQ(d.systemName, c.older.systemName);
      EXPECT_EQ(d.location, c.older.location);
      EXPECT_EQ(d.sysop, c.older.sysop);
      EXPECT_EQ(d.phone, c.older.phone);
      EXPECT_EQ(d.flags, c.older.flags);
      EXPECT_EQ(d.baud, layout == 0 ? c.older.baud : c.newerBaud);
    }
  }
}

TEST(NodeRecord, TextLinesAreCutToTheirFields) {
  Opened o = compileAll("lines", 1);
  FrontDoorNode database(o.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind longLine, lastLine;
  ASSERT_EQ(database.findAddress(longLine, {2, 280, 101, 0}), 0);
  ASSERT_EQ(database.findAddress(lastLine, {2, 280, 102, 0}), 0);

  // 45 letters go in and 30 come out.
  EXPECT_EQ(std::string(longLine.systemName()), longName.substr(0, 30));
  EXPECT_EQ(std::string(longLine.flags()), "MO,XW,V32B,V42B,HST");
  FDNFind wide;
  ASSERT_EQ(database.findAddress(wide, {2, 280, 103, 0}), 0);
  // The read limit counts from the system name, so the 50 characters of wideHead leave 253 - 50 =
  // 203 for the flags. "F0," to "F52," fill 202 of them and the last one is the F of F53: the cut
  // may fall inside a flag.
  EXPECT_EQ(std::string(wide.flags()), wideFlags.substr(0, 253 - wideHead.size()));
  EXPECT_EQ(std::string(wide.sysopName()), "Wide Sysop");
  // The last line of the file is shorter than what the long line left in the buffer.
  Details last = readAll(lastLine);
  EXPECT_EQ(last.systemName, "Last Line");
  EXPECT_EQ(last.phone, "49-30-555-999");
  EXPECT_EQ(last.baud, 2400u);
  EXPECT_EQ(last.flags, "LO");
}

// Texts longer than the record's widths (30, 40, 36) in each kind of text record file, and
// one whose system name alone runs past the 253 characters read of a line.
TEST(NodeRecord, WholeTextsAreTheLinesFieldsAsFarAsTheLineIsRead) {
  // Each text is longer than its field: 44 characters against 30, 47 against 40 and 39 against 36.
  // The whole and the cut form therefore differ in every row that uses them.
  const std::string system(44, 'S');
  const std::string location = "Hamburg_Altona_North_Of_The_Elbe_By_The_Harbour";
  const std::string sysop = "Maximilian_Alexander_Longname_The_Third";
  const std::string huge(300, 'H');
  // Does to the expected texts what the reader does to a field that ends in a comma: underscores
  // become spaces.
  auto spaced = [](std::string text) {
    for (char& c : text) c = c == '_' ? ' ' : c;
    return text;
  };
  CompiledDatabase files("whole");
  const std::string nodelist =
      files.input("NODELIST.123",
                  ";A Test nodelist\r\n"
                  "Zone,2,Zone_Two,Somewhere,Zone_Coordinator,49-30-111,9600,CM\r\n"
                  "Host,280,Net_280,Some_City,Net_Host,49-30-222,2400,XA\r\n"
                  ",1," +
                      system + "," + location + "," + sysop +
                      ",49-30-1,9600,CM\r\n"
                      ",2,Short,Town,Sysop,49-30-2,9600,CM\r\n");
  const std::string netList =
      files.input("private.txt",
                  "Host,281,Private_Net,Hidden_City,Private_Host,49-40-333,9600,CM\r\n"
                  ",1," +
                      system + "," + location + "," + sysop + ",49-40-1,9600,XA\r\n");
  const std::string points =
      files.input("points.txt", "Boss,2:280/1\r\n,1," + system + "," + location + "," + sysop +
                                    ",1-555-0101,2400,MO\r\n");
  // These three texts are also too long, but here the cut happens when the record is compiled, so
  // the full length cannot be had back.
  const std::string nodes =
      files.input("nodes.txt", "2:280/200|" + std::string(40, 'R') + "|" + std::string(50, 'L') +
                                   "|" + std::string(45, 'Y') + "|49-30-555-200|#6|CM|12\n");
  const std::string folder =
      files.compile("db", {"--private", netList, "--points", points, "--nodes", nodes, "--layout",
                           "1", "--country", "49", "--setup", "--home", "2:280/100", nodelist});
  // Our compiler skips a line whose system name runs past what is read of a line: the last
  // line of the stored list is made one afterwards, at the same place.
  const std::filesystem::path stored = files.path("db/NODELIST.123");
  std::string list = readFile(stored);
  // Searches from the end and includes the name, so that it cannot stop at the 2 of the Zone line.
  const std::size_t last = list.rfind(",2,Short,");
  ASSERT_NE(last, std::string::npos);
  // Everything before the line and its leading ",2," stay as they were. The offset in the index
  // therefore still falls right behind the number of node 2, and the line is accepted as that
  // node's.
  writeFile(stored, list.substr(0, last) + ",2," + huge + ",Town,Sysop,49-30-2,9600,CM\r\n");
  FrontDoorNode database(folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());

  struct Case {
    AKA address;
    std::string system, location, sysop;  // whole
  };
  // In the last row the name uses up all 253 characters that are read, so no comma is reached and
  // the location and sysop come out empty.
  const Case cases[] = {
      {{2, 280, 1, 0}, system, spaced(location), spaced(sysop)},
      {{2, 281, 1, 0}, system, spaced(location), spaced(sysop)},
      {{2, 280, 1, 1}, system, spaced(location), spaced(sysop)},
      {{2, 280, 2, 0}, huge.substr(0, 253), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.address.net << "/" << c.address.node << "." << c.address.point);
    FDNFind cursor;
    ASSERT_EQ(database.findAddress(cursor, c.address), 0);
    // Asked in turns with the cut texts: both come from the one record read.
    EXPECT_EQ(cursor.wholeSystemName(), c.system);
    // Would fail if making the cut text shortened the record that the whole text is taken from, or
    // if the whole text spilled into the cut one.
    EXPECT_EQ(std::string(cursor.systemName()), c.system.substr(0, 30));
    EXPECT_EQ(cursor.wholeLocation(), c.location);
    EXPECT_EQ(std::string(cursor.location()), c.location.substr(0, 40));
    EXPECT_EQ(cursor.wholeSysopName(), c.sysop);
    EXPECT_EQ(std::string(cursor.sysopName()), c.sysop.substr(0, 36));
  }

  // FDNODE.FDA holds the widths and no more: whole is what it holds.
  FDNFind held;
  ASSERT_EQ(database.findAddress(held, {2, 280, 200, 0}), 0);
  EXPECT_EQ(held.wholeSystemName(), std::string(held.systemName()));
  EXPECT_EQ(held.wholeLocation(), std::string(held.location()));
  EXPECT_EQ(held.wholeSysopName(), std::string(held.sysopName()));
  // Guards the three comparisons above, which would also hold if both sides were empty.
  EXPECT_FALSE(held.wholeSysopName().empty());

  // A record that cannot be read gives nothing, not the last record's texts.
  FDNFind bad = held;
  // The copy keeps its link to the database, and held has just been read. Returning that record's
  // texts for the changed reference would be the error looked for here.
  bad.recordRef = 0x02000010;
  EXPECT_EQ(bad.wholeSystemName(), "");
  // A cursor that no lookup has filled has no record to read and must still answer with an empty
  // text.
  EXPECT_EQ(FDNFind().wholeSysopName(), "");
  // Closing also ends the use of the record already held: the same cursor gave texts a moment ago.
  database.close();
  EXPECT_EQ(held.wholeLocation(), "");
}

TEST(NodeRecord, ARecordIsReadOnceUntilAnotherIsAsked) {
  Opened o = compileAll("once", 1);
  FrontDoorNode database(o.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind fido, other;
  ASSERT_EQ(database.findAddress(fido, {2, 280, 100, 0}), 0);
  ASSERT_EQ(database.findAddress(other, {2, 280, 102, 0}), 0);
  // This first call reads the record into memory. Without it the patch below would be seen at once
  // and the test would prove nothing.
  EXPECT_STREQ(fido.systemName(), "Fido Node");

  // The open file now says something else at the same place: only a new read can see it.
  std::filesystem::path raw = o.files->path("db/NODELIST.123");
  std::string bytes = readFile(raw);
  std::size_t at = bytes.find("Fido_Node");
  ASSERT_NE(at, std::string::npos);
  // The new name has the same 9 characters, so no later offset moves, and the number in front of
  // it is untouched, so the line still counts as node 100's.
  bytes.replace(at, 9, "Dido_Node");
  writeFile(raw, bytes);

  EXPECT_STREQ(fido.systemName(), "Fido Node");
  EXPECT_STREQ(fido.sysopName(), "John Doe");
  EXPECT_STREQ(other.systemName(), "Last Line");
  // Asking for the other cursor replaced the one record that is kept, so this call has to read the
  // file again and meets the patched name.
  EXPECT_STREQ(fido.systemName(), "Dido Node");
}

TEST(NodeRecord, UnservableReferencesGiveEmptyRecords) {
  Opened o = compileAll("refs", 1);
  // Removed after compiling and before opening: the index still knows net 281, but the texts it
  // points to are gone.
  std::filesystem::remove(o.files->path("db/FDNET.PVT"));
  FrontDoorNode database(o.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  // A missing private list is reported, yet the database opens and goes on serving the other
  // storages.
  EXPECT_EQ(database.getError(), fdn_error::kNetListOpen);

  FDNFind fido, hidden;
  ASSERT_EQ(database.findAddress(fido, {2, 280, 100, 0}), 0);
  // The lookup succeeds without the list file, since it needs only the index. The failure comes
  // later, when the texts are asked for.
  ASSERT_EQ(database.findAddress(hidden, {2, 281, 1, 0}), 0);
  EXPECT_STREQ(fido.systemName(), "Fido Node");

  // Drops the error left by opening, so that the next check sees only what the reads set.
  database.clearError();
  Details d = readAll(hidden);
  EXPECT_EQ(database.getError(), fdn_error::kNetListUnavailable);
  EXPECT_EQ(d.systemName, "");
  EXPECT_EQ(d.phone, "");
  EXPECT_EQ(d.flags, "");
  EXPECT_EQ(d.baud, 0u);
  // The failed read for the other cursor must not spoil this one, whose record comes from the
  // nodelist.
  EXPECT_STREQ(fido.location(), "Some City");

  FDNFind bad = fido;
  bad.recordRef = 0x02000010;
  database.clearError();
  EXPECT_STREQ(bad.systemName(), "");
  EXPECT_EQ(database.getError(), fdn_error::kBadRecordRef);
  // Both values mean that there is no record. Unlike a malformed reference, they give empty fields
  // without setting an error.
  for (uint32_t none : {0u, 0xFFFFFFFFu}) {
    bad.recordRef = none;
    database.clearError();
    EXPECT_STREQ(bad.sysopName(), "");
    EXPECT_EQ(bad.baudRate(), 0u);
    EXPECT_EQ(database.getError(), fdn_error::kNone);
  }

  // The first text call after closing reports the closed database. The second call for the same
  // cursor gives an empty text again but sets no new error, so one lost record is not reported
  // once per field.
  database.close();
  database.clearError();
  EXPECT_STREQ(fido.systemName(), "");
  EXPECT_EQ(database.getError(), fdn_error::kDatabaseClosed);
  database.clearError();
  EXPECT_STREQ(fido.phone(), "");
  EXPECT_EQ(database.getError(), fdn_error::kNone);
}

TEST(NodeRecord, PerUseFilesAreOpenedOnlyAroundTheRead) {
  Opened o = compileAll("peruse", 0);
  FrontDoorNode database(o.folder.c_str(), "",
                         FrontDoorNode::perUseNodelist | FrontDoorNode::perUseNodeData, 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind fido, held;
  ASSERT_EQ(database.findAddress(fido, {2, 280, 100, 0}), 0);
  ASSERT_EQ(database.findAddress(held, {2, 280, 200, 0}), 0);
  // Getting the right texts shows that the files were opened for the reads; the isOpen checks
  // below show that they did not stay open.
  EXPECT_STREQ(fido.systemName(), "Fido Node");
  EXPECT_STREQ(held.sysopName(), "Rec Sysop");
  EXPECT_EQ(database.dataFiles[0].isOpen, 0);
  EXPECT_EQ(database.dataFiles[1].isOpen, 0);
}

TEST(NodeRecord, DamagedLengthBytesStayInTheirFields) {
  Opened o = compileAll("lengths", 1);
  FrontDoorNode database(o.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind held;
  ASSERT_EQ(database.findAddress(held, {2, 280, 200, 0}), 0);

  // Not read yet: the open file is patched under the reader.
  std::filesystem::path data = o.files->path("db/FDNODE.FDA");
  std::string bytes = readFile(data);
  // For node data the low 24 bits are a record number, and records are 178 bytes long: record 2
  // would start at byte 356.
  std::size_t at = std::size_t{held.recordRef & 0xFFFFFF} * 178;
  ASSERT_GE(bytes.size(), at + 178);
  // Lengths beyond the fields, over fields filled to their ends.
  bytes[at + 24] = static_cast<char>(200);
  bytes.replace(at + 25 + 11, 19, std::string(19, 'x'));
  // 41 is just one more than the 40 characters of the location field, which tests the exact limit:
  // 11 of "Record Town" and 29 y make 40.
  bytes[at + 96] = static_cast<char>(41);
  bytes.replace(at + 97 + 11, 29, std::string(29, 'y'));
  writeFile(data, bytes);

  EXPECT_EQ(std::string(held.systemName()), "Held System" + std::string(19, 'x'));
  EXPECT_EQ(std::string(held.location()), "Record Town" + std::string(29, 'y'));
  // The phone and sysop were not patched, so they show that the bad lengths did not disturb other
  // fields of the record.
  EXPECT_STREQ(held.phone(), "49-30-555-200");
  EXPECT_STREQ(held.sysopName(), "Rec Sysop");
}

TEST(NodeRecord, TruncatedRecordIsEmptyAndHasNoCostOfItsOwn) {
  Opened o = compileAll("short", 1);
  std::filesystem::path data = o.files->path("db/FDNODE.FDA");
  // 100 bytes are less than one record of 178, so no complete record is left to read.
  writeFile(data, readFile(data).substr(0, 100));
  FrontDoorNode database(o.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind held;
  ASSERT_EQ(database.findAddress(held, {2, 280, 200, 0}), 0);
  EXPECT_STREQ(held.systemName(), "");
  EXPECT_EQ(held.baudRate(), 0u);
  // Bytes 17 and 18 of the record in memory hold the cost as a signed 16-bit number. An empty
  // record must carry the special value there, or it would seem to have a cost of its own. The
  // check comes after the text calls because they fill the record.
  EXPECT_EQ(static_cast<int16_t>(platform::readLe16(*database.nodeRecord, 17)),
            FrontDoorNode::kNoRecordCost);
}

TEST(RecordText, LineFields) {
  const std::string line = "Fido_Node,Some_City,John_Doe,1-555-0100,9600,CM,XA";
  struct Case {
    std::string line;
    int field;
    std::size_t width;
    const char* expected;
  };
  // Fields count from 0 at the system name. The sample line has seven, so 6 is the last and 7 lies
  // past the end, which must give an empty text and not a failure.
  const Case cases[] = {
      {line, 0, 30, "Fido Node"},
      {line, 1, 40, "Some City"},
      {line, 2, 36, "John Doe"},
      {line, 3, 40, "1-555-0100"},
      {line, 4, 10, "9600"},
      {line, 6, 10, "XA"},
      {line, 7, 10, ""},
      {"Sys_A,City,Op,49-30_5", 3, 40, "49-30_5"},  // the last field keeps its underscores
      {"A,,C", 1, 10, ""},
      {std::string(45, 'x') + ",y", 0, 30, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    std::array<char, 64> out{};
    // Filled with a visible character so that an empty result counts only if the terminator was
    // really written. The span is one longer than the width to leave room for it.
    out.fill('#');
    nodelist::copyLineField(c.line, c.field, std::span<char>(out.data(), c.width + 1));
    EXPECT_STREQ(out.data(), c.expected) << c.line << " field " << c.field;
    // Taken apart in one pass, the line gives the same fields.
    std::array<nodelist::FieldSpan, 8> fields;
    nodelist::splitLineFields(c.line, fields);
    out.fill('#');
    nodelist::copyField(fields.at(static_cast<std::size_t>(c.field)),
                        std::span<char>(out.data(), c.width + 1));
    EXPECT_STREQ(out.data(), c.expected) << c.line << " split, field " << c.field;
  }
  // Flags are all that follows the fifth comma, with their own commas kept. A line with only four
  // commas has none, and neither has one that ends at the fifth.
  EXPECT_EQ(nodelist::lineFlags(line), "CM,XA");
  EXPECT_EQ(nodelist::lineFlags("a,b,c,d,e"), "");
  EXPECT_EQ(nodelist::lineFlags("a,b,c,d,e,"), "");
}

TEST(RecordText, TheLineStartMustNameTheEntry) {
  using namespace std::string_view_literals;
  // The lead is the text just before the offset that the index holds, and it has to end with the
  // entry's number and a comma. It is a string_view because one row contains a zero byte, which
  // would end a plain C string early.
  struct Case {
    std::string_view lead;
    bool fromFileStart;
    AKA address;
    bool names;
  };
  // Addresses are zone, net, node, point. Zone, Region and Host lines match only node 0 of the net
  // with their number. A line with no keyword fits a node or a point, so ",7," is accepted for
  // both 2:280/7 and 2:280/100.7, while "Point,7," fits the point alone. 65541 is 65536 + 5 and
  // would pass as node 5 if it were cut to 16 bits.
  const Case cases[] = {
      {"CM\r\n,184,", false, {21, 4, 184, 0}, true},
      {"XX\n,184,", false, {21, 4, 184, 0}, true},  // a list with LF ends
      {"\r,184,", false, {21, 4, 184, 0}, true},
      {",184,", true, {21, 4, 184, 0}, true},    // the first line of FDNET.PVT
      {",184,", false, {21, 4, 184, 0}, false},  // no line start in sight
      {"\r\n,183,", false, {21, 4, 184, 0}, false},
      {"\r\n,0184,", false, {21, 4, 184, 0}, true},
      {"\r\nHost,4,", false, {21, 4, 0, 0}, true},
      {"\r\nhOsT,4,", false, {21, 4, 0, 0}, true},
      {"\r\nZone,21,", false, {21, 21, 0, 0}, true},
      {"\r\nRegion,24,", false, {1, 24, 0, 0}, true},
      {"\r\nHost,4,", false, {21, 5, 0, 0}, false},
      {"\r\nHost,4,", false, {21, 4, 4, 0}, false},  // a net's number is no node's
      {"\r\n,4,", false, {21, 4, 0, 0}, false},
      {"\r\nHub,100,", false, {2, 280, 100, 0}, true},
      {"\r\nPvt,5,", false, {2, 280, 5, 0}, true},
      {"\r\nHOLD,5,", false, {2, 280, 5, 0}, true},
      {"\r\nDown,5,", false, {2, 280, 5, 0}, true},
      {"\r\nPoint,7,", false, {2, 280, 100, 7}, true},
      {"\r\n,7,", false, {2, 280, 100, 7}, true},
      {"\r\n,7,", false, {2, 280, 7, 0}, true},
      {"\r\nPoint,7,", false, {2, 280, 7, 0}, false},
      {"\r\n,100,", false, {2, 280, 100, 7}, false},
      {"\r\nBoss,7,", false, {2, 280, 100, 7}, false},
      {"\r\nNode,5,", false, {2, 280, 5, 0}, false},
      {"\r\n,5", false, {2, 280, 5, 0}, false},  // the offset is not after a field
      {"\r\n,,", false, {2, 280, 0, 0}, false},
      {"\r\n,5x,", false, {2, 280, 5, 0}, false},
      {"\r\n,65541,", false, {2, 280, 5, 0}, false},  // 65541 is no 16-bit 5
      {"\r\n,5,Name,", false, {2, 280, 5, 0}, false},
      {"\r\n", false, {2, 280, 5, 0}, false},
      {"", true, {2, 280, 5, 0}, false},
      {"\r\n,5\0,"sv, false, {2, 280, 5, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nodelist::leadNamesEntry(c.lead, c.fromFileStart, c.address), c.names)
        << '"' << c.lead << "\" " << c.address.net << "/" << c.address.node << "."
        << c.address.point;
  }
}

// The sysop copies the new week's list over the stored one without compiling: the offsets of
// the index now fall on other nodes' lines.
TEST(NodeRecord, AListCopiedOverTheIndexedOneGivesNoOtherNodesRecord) {
  Opened o = compileAll("copied", 1);
  const std::string raw = o.files->path("db/NODELIST.123").string();
  const std::string original = readFile(raw);
  // One node more near the top moves every line after it.
  std::string newer = original;
  // Inserting before the Host line leaves the Zone line at its old offset, so 2:2/0 remains
  // readable while the entries of net 280 move.
  const std::size_t host = newer.find("Host,280,");
  ASSERT_NE(host, std::string::npos);
  newer.insert(host, ",99,New_Node,New_Town,New_Sysop,1-555-0099,9600,CM\r\n");
  writeFile(raw, newer);
  writeFile(o.files->path("db/FDNET.PVT"), std::string(",1,Another,") + privateText);
  // Point 1 now stands behind a line for point 9, so the old offset no longer follows its number.
  writeFile(o.files->path("db/FDPOINT.PVT"), "Boss,2:280/100\r\n,9,P,T,S,1,2400,\r\n,1,Q,");

  FrontDoorNode database(o.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  // Opening does not notice the change. It is found only when a record is read and the text before
  // it does not name the entry.
  EXPECT_EQ(database.changedFile(), nullptr);
  EXPECT_EQ(database.changedFileMessage(), "");
  struct Case {
    AKA address;
    const char* file;  // nullptr: the record is sound
  };
  const Case cases[] = {
      {{2, 280, 100, 0}, "NODELIST.123"}, {{2, 2, 0, 0}, nullptr},  // the Zone line stays
      {{2, 280, 0, 0}, "NODELIST.123"},   {{2, 281, 1, 0}, "FDNET.PVT"},
      {{2, 280, 100, 1}, "FDPOINT.PVT"},  {{2, 280, 200, 0}, nullptr},  // FDNODE.FDA
  };
  // Running count of refused reads: it must stand still for sound records and grow for changed
  // ones. Only growth is checked, not by how much, as readAll makes several calls on one cursor.
  uint32_t changedReads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.address.net << "/" << c.address.node << "." << c.address.point);
    FDNFind cursor;
    ASSERT_EQ(database.findAddress(cursor, c.address), 0);
    const Details d = readAll(cursor);
    if (c.file == nullptr) {
      EXPECT_NE(d.systemName, "");
      // A changed file does not condemn all its records: the Zone line is in the changed nodelist
      // and is still served.
      EXPECT_TRUE(database.recordIsCurrent(cursor));
      EXPECT_EQ(database.changedRecordReads(), changedReads);
      continue;
    }
    // Nothing of the line that is there now: not its name, phone or flags.
    EXPECT_EQ(d.systemName, "");
    EXPECT_EQ(d.sysop, "");
    EXPECT_EQ(d.phone, "");
    EXPECT_EQ(d.flags, "");
    EXPECT_EQ(d.baud, 0u);
    EXPECT_FALSE(database.recordIsCurrent(cursor));
    EXPECT_GT(database.changedRecordReads(), changedReads);
    changedReads = database.changedRecordReads();
    EXPECT_EQ(database.getError(), fdn_error::kListChanged);
    ASSERT_NE(database.changedFile(), nullptr);
    const std::string path = o.folder + c.file;
    EXPECT_EQ(database.changedFileMessage(),
              path + " has changed since the index was built; run tessary-compile");
  }

  // The text search reads the same lines: it finds nothing there, and says so.
  std::vector<FrontDoorNode::TextMatch> matches;
  database.findText("New_Town", matches);
  EXPECT_TRUE(matches.empty());
  database.findText("Some City", matches);
  // "Some City" belongs to entries of net 280 and their point, whose offsets are now wrong, so no
  // match may come from there.
  for (const FrontDoorNode::TextMatch& m : matches) EXPECT_EQ(m.address.net, 2u) << m.systemName;
  EXPECT_GT(database.changedRecordReads(), changedReads);

  // The right list back and the database opened again: nothing is changed any more.
  writeFile(raw, original);
  // Opening again forgets the changed file noted before. Only the nodelist was put back and the
  // two private files remain altered, so the lookup below keeps to a nodelist address.
  database.open();
  EXPECT_EQ(database.changedFile(), nullptr);
  FDNFind cursor;
  ASSERT_EQ(database.findAddress(cursor, {2, 280, 100, 0}), 0);
  EXPECT_STREQ(cursor.systemName(), "Fido Node");
}

TEST(RecordText, BaudFieldsAndSpeedCodes) {
  EXPECT_EQ(nodelist::leadingNumber("9600"), 9600u);
  EXPECT_EQ(nodelist::leadingNumber("14400x"), 14400u);
  EXPECT_EQ(nodelist::leadingNumber(""), 0u);
  EXPECT_EQ(nodelist::leadingNumber("V34"), 0u);
  // The value does not fit in 32 bits, whose largest number is 4294967295, so it stays at that
  // limit and does not wrap round to a small speed.
  EXPECT_EQ(nodelist::leadingNumber("99999999999"), 0xFFFFFFFFu);

  struct Case {
    uint8_t code;
    uint32_t older, newer;
  };
  // Codes 1 to 21 are in the newer table, and the rows outside it, 0, 22 and 255, fall back to
  // 14400. The older layout gives 0 for codes it does not know, so code 18 is 0 there and 12000 in
  // the newer.
  const Case cases[] = {{1, 0, 300},       {2, 300, 1200},      {3, 0, 2400},   {6, 4800, 14400},
                        {10, 7200, 28800}, {17, 64000, 128000}, {18, 0, 12000}, {21, 0, 256000},
                        {0, 0, 14400},     {22, 0, 14400},      {255, 0, 14400}};
  for (const Case& c : cases) {
    // The cast makes a failure print the code as a number; a uint8_t would be written as a
    // character.
    EXPECT_EQ(nodelist::baudForSpeedCode(c.code, 0), c.older) << int(c.code);
    EXPECT_EQ(nodelist::baudForSpeedCode(c.code, 1), c.newer) << int(c.code);
  }
}

}  // namespace
