#include "platform/terminal/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using Kind = InputEvent::Kind;

// What one event must look like. Fields that a kind does not use stay zero and are not compared.
struct Expect {
  Kind kind;
  uint16_t key = 0;
  int button = 0, col = 0, row = 0;
};

Expect key(uint16_t k) { return {Kind::kKey, k}; }
// Columns and rows count from 0 here, while the mouse reports in the table count from 1.
Expect press(int button, int col, int row) { return {Kind::kMousePress, 0, button, col, row}; }
// A wheel event carries its direction in the button field: 1 for down, 0 for up.
Expect wheel(bool down, int col, int row) { return {Kind::kWheel, 0, down ? 1 : 0, col, row}; }
Expect quit() { return {Kind::kQuit}; }

// One row of the table: the bytes sent, and the complete list of events they must give. An empty
// list means the bytes are swallowed without an event.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<Expect> events;
  bool oneRead = false;  // the events need the bytes in one read (Alt+key)
};

// Builds an X10 mouse report, where code, column and row each travel as one byte raised by 32.
// x10(0, 6, 8) ends in the bytes 32, 38 and 40 and must be reported as column 5, row 7. A byte has
// room for positions up to 223.
std::string x10(int code, int col1, int row1) {
  return std::string("\x1b[M") + static_cast<char>(32 + code) + static_cast<char>(32 + col1) +
         static_cast<char>(32 + row1);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Cursor keys: normal and application mode, xterm modifiers, old SS3 modifiers.
      {"up csi", "\x1b[A", {key(0x4800)}},
      {"down ss3", "\x1bOB", {key(0x5000)}},
      {"left right", "\x1b[D\x1b[C", {key(0x4B00), key(0x4D00)}},
      {"ctrl up", "\x1b[1;5A", {key(0x8D00)}},
      {"ctrl left ss3 old", "\x1bO5D", {key(0x7300)}},
      {"shift right", "\x1b[1;2C", {key(0x4D00)}},
      {"alt down", "\x1b[1;3B", {key(0xA000)}},
      // Home/End in every form terminals use.
      {"home forms",
       "\x1b[H\x1bOH\x1b[1~\x1b[7~",
       {key(0x4700), key(0x4700), key(0x4700), key(0x4700)}},
      {"end forms",
       "\x1b[F\x1bOF\x1b[4~\x1b[8~",
       {key(0x4F00), key(0x4F00), key(0x4F00), key(0x4F00)}},
      {"ctrl home end", "\x1b[1;5H\x1b[1;5F", {key(0x7700), key(0x7500)}},
      // Editing and paging keys.
      {"ins del", "\x1b[2~\x1b[3~", {key(0x5200), key(0x5300)}},
      {"pgup pgdn", "\x1b[5~\x1b[6~", {key(0x4900), key(0x5100)}},
      {"ctrl pgup pgdn xterm", "\x1b[5;5~\x1b[6;5~", {key(0x8400), key(0x7600)}},
      {"ctrl pgup pgdn rxvt", "\x1b[5^\x1b[6^", {key(0x8400), key(0x7600)}},
      {"shift pgup rxvt", "\x1b[5$", {key(0x4900)}},
      {"shift tab", "\x1b[Z", {key(0x0F00)}},
      // Function keys: xterm SS3, vt220 tilde, Linux console, modifiers.
      {"f1-f4 ss3",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {key(0x3B00), key(0x3C00), key(0x3D00), key(0x3E00)}},
      {"f1 f5 tilde", "\x1b[11~\x1b[15~", {key(0x3B00), key(0x3F00)}},
      {"f6 f10 f11 f12",
       "\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {key(0x4000), key(0x4400), key(0x8500), key(0x8600)}},
      {"linux console f1 f5", "\x1b[[A\x1b[[E", {key(0x3B00), key(0x3F00)}},
      {"shift f1 ctrl f5 alt f10",
       "\x1b[1;2P\x1b[15;5~\x1b[21;3~",
       {key(0x5400), key(0x6200), key(0x7100)}},
      // Control bytes.
      {"enter cr lf", "\r\n", {key(0x1C0D), key(0x1C0D)}},
      {"keypad enter", "\x1bOM", {key(0xE00D)}},
      {"tab", "\t", {key(0x0F09)}},
      {"backspace bs del", "\x08\x7f", {key(0x0E08), key(0x0E08)}},
      {"lone esc", "\x1b", {key(0x011B)}},
      {"esc esc", "\x1b\x1b", {key(0x011B), key(0x011B)}},
      {"esc then sequence", "\x1b\x1b[A", {key(0x011B), key(0x4800)}},
      {"esc then ctrl c", "\x1b\x03", {key(0x011B), quit()}},
      // Esc with a letter in the same burst is that letter with Alt: scan code alone, nothing
      // typed. With a digit, punctuation or Enter (a paste, keys packed by a link) it is Esc
      // and then the key.
      {"alt letters",
       "\x1bx\x1b"
       "A",
       {key(0x2D00), key(0x1E00)},
       true},
      {"esc then digits",
       "\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       {key(0x011B), key(0x0231), key(0x011B), key(0x0A39), key(0x011B), key(0x0B30)},
       true},
      {"alt space, esc then punctuation",
       "\x1b \x1b;\x1b=\x1b?\x1b/\x1b:\x1b.\x1b~",
       {key(0x3900), key(0x011B), key(0x273B), key(0x011B), key(0x0D3D), key(0x011B), key(0x353F),
        key(0x011B), key(0x352F), key(0x011B), key(0x273A), key(0x011B), key(0x342E), key(0x011B),
        key(0x297E)},
       true},
      {"esc then enter, alt backspace tab",
       "\x1b\r\x1b\x7f\x1b\t",
       {key(0x011B), key(0x1C0D), key(0x0E00), key(0xA500)},
       true},
      {"a pasted esc, address and enter",
       "\x1b"
       "21:3/?\r",
       {key(0x011B), key(0x0332), key(0x0231), key(0x273A), key(0x0433), key(0x352F), key(0x353F),
        key(0x1C0D)},
       true},
      {"esc then [ at end", "\x1b[", {key(0x011B), key(0x1A5B)}},
      {"alt O at end", "\x1bO", {key(0x1800)}},
      {"alt O then enter", "\x1bO\r", {key(0x1800), key(0x1C0D)}, true},
      {"alt with a non-ascii letter", "\x1b\xc3\xa9x", {key(0x2D78)}, true},
      {"kitty and xterm alt",
       "\x1b[97;3u\x1b[49;3u\x1b[27;3;120~",
       {key(0x1E00), key(0x7800), key(0x2D00)}},
      {"ctrl c and ctrl backslash quit", "\x03\x1c", {quit(), quit()}},
      {"ctrl a", "\x01", {key(0x1E01)}},
      // Letters carry their scan codes.
      {"letters digits",
       "aZ5 ?",
       {key(0x1E61), key(0x2C5A), key(0x0635), key(0x3920), key(0x353F)}},
      {"text between keys", "a\x1b[Bb", {key(0x1E61), key(0x5000), key(0x3062)}},
      // Typed non-ASCII text becomes CP437.
      {"utf8 e acute", "\xc3\xa9", {key(0x82)}},
      {"utf8 box line", "\xe2\x94\x80", {key(0xC4)}},
      {"utf8 german", "\xc3\xa4\xc3\x9f", {key(0x84), key(0xE1)}},
      {"utf8 without cp437 form", "\xe2\x82\xac", {}},
      {"latin1 byte", "\xe9", {key(0x82)}},
      // An overlong "/" is no slash: its bytes fall back to Latin-1 one by one.
      {"overlong utf8", "\xe0\x80\xaf", {key(0x85)}},
      // Keypad in application mode.
      {"keypad digits", "\x1bOp\x1bOy\x1bOn", {key(0x5230), key(0x4939), key(0x532E)}},
      {"keypad operators", "\x1bOk\x1bOm", {key(0x4E2B), key(0x4A2D)}},
      // kitty CSI u and xterm modifyOtherKeys.
      {"kitty enter esc tab", "\x1b[13u\x1b[27u\x1b[9u", {key(0x1C0D), key(0x011B), key(0x0F09)}},
      {"kitty shift tab", "\x1b[9;2u", {key(0x0F00)}},
      {"kitty keypad enter", "\x1b[57414u", {key(0xE00D)}},
      {"kitty ctrl a", "\x1b[97;5u", {key(0x1E01)}},
      {"kitty ctrl c", "\x1b[99;5u", {quit()}},
      {"kitty e acute", "\x1b[233u", {key(0x82)}},
      {"modify other keys", "\x1b[27;5;97~", {key(0x1E01)}},
      // Reports that are not keys.
      {"focus", "\x1b[I\x1b[O", {}},
      {"paste markers", "\x1b[200~x\x1b[201~", {key(0x2D78)}},
      {"private reply", "\x1b[?1;2c", {}},
      // SGR mouse: presses of left and right only.
      {"sgr left", "\x1b[<0;6;8M", {press(0, 5, 7)}},
      {"sgr right corner", "\x1b[<2;1;1M", {press(1, 0, 0)}},
      {"sgr ctrl left", "\x1b[<16;10;3M", {press(0, 9, 2)}},
      {"sgr release", "\x1b[<0;6;8m", {}},
      {"sgr middle", "\x1b[<1;6;8M", {}},
      {"sgr motion", "\x1b[<32;6;8M", {}},
      {"sgr wheel", "\x1b[<64;6;8M\x1b[<65;6;8M", {wheel(false, 5, 7), wheel(true, 5, 7)}},
      {"sgr wheel with ctrl", "\x1b[<81;2;3M", {wheel(true, 1, 2)}},
      {"sgr sideways wheel and wheel release", "\x1b[<66;6;8M\x1b[<64;6;8m", {}},
      {"sgr wide", "\x1b[<0;300;100M", {press(0, 299, 99)}},
      // X10 and urxvt mouse.
      {"x10 left", x10(0, 6, 8), {press(0, 5, 7)}},
      {"x10 right", x10(2, 1, 1), {press(1, 0, 0)}},
      {"x10 release", x10(3, 6, 8), {}},
      {"x10 wheel", x10(64, 6, 8) + x10(65, 1, 1), {wheel(false, 5, 7), wheel(true, 0, 0)}},
      {"x10 then key", x10(0, 2, 2) + "q", {press(0, 1, 1), key(0x1071)}},
      {"urxvt left", "\x1b[32;6;8M", {press(0, 5, 7)}},
  };
  return table;
}

// Compares the events of one case; how names the way the bytes were fed, for the failure message.
void expectEvents(const std::vector<InputEvent>& got, const Case& c, const char* how) {
  // This must be an ASSERT: it leaves the helper when the counts differ, so the loop cannot index
  // past the end of c.events. The caller still goes on with its next case.
  ASSERT_EQ(got.size(), c.events.size()) << c.what << " (" << how << ")";
  for (size_t i = 0; i < got.size(); ++i) {
    const Expect& e = c.events[i];
    EXPECT_EQ(got[i].kind, e.kind) << c.what << " #" << i << " (" << how << ")";
    // Keys and mouse fields are compared just for the kinds that carry them; for a quit the kind
    // is enough.
    if (e.kind == Kind::kKey) {
      EXPECT_EQ(got[i].key, e.key) << c.what << " #" << i << " (" << how << ")";
    }
    if (e.kind == Kind::kMousePress || e.kind == Kind::kWheel) {
      EXPECT_EQ(got[i].button, e.button) << c.what << " (" << how << ")";
      EXPECT_EQ(got[i].col, e.col) << c.what << " (" << how << ")";
      EXPECT_EQ(got[i].row, e.row) << c.what << " (" << how << ")";
    }
  }
}

TEST(InputParser, SequencesGiveBiosKeysAndMousePresses) {
  for (const Case& c : cases()) expectEvents(InputParser::parseAll(c.bytes), c, "whole");
}

TEST(InputParser, BytesArrivingOneAtATimeGiveTheSameEvents) {
  for (const Case& c : cases()) {
    // Fed alone, the Esc of an Alt key is followed by a separate read, which makes it a plain Esc
    // and a typed key.
    if (c.oneRead) continue;
    // A new parser for each case keeps unfinished bytes of one case from leaking into the next.
    InputParser p;
    std::vector<InputEvent> got;
    // The view points at the loop variable, which changes on the next turn, so the parser has to
    // keep its own copy of unfinished bytes.
    for (char b : c.bytes) p.feed(std::string_view(&b, 1), got);
    // Without the flush a case ending in a lone Esc would lack its last event, since Esc might
    // still begin a sequence.
    p.flush(got);
    expectEvents(got, c, "bytewise");
  }
}

// Ctrl+Up arrives here in three reads: Esc, then [1;5, then A. Nothing may be reported before the
// last one.
TEST(InputParser, EscWaitsForTheRestOfASequenceUntilFlushed) {
  InputParser p;
  std::vector<InputEvent> got;
  p.feed("\x1b", got);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(p.pending());
  p.feed("[1;5", got);
  EXPECT_TRUE(got.empty());
  p.feed("A", got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, 0x8D00);
  EXPECT_FALSE(p.pending());

  got.clear();
  p.feed("\x1b", got);
  // With no more bytes to come, the flush settles the question and the held Esc becomes the Esc
  // key.
  p.flush(got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, 0x011B);
  EXPECT_FALSE(p.pending());

  // A UTF-8 character cut between two reads is joined.
  got.clear();
  // The lead byte alone gives no event. Joined with 0xA9 it is e acute, which is 0x82 in CP437.
  p.feed("\xc3", got);
  EXPECT_TRUE(got.empty());
  p.feed("\xa9", got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, 0x82);
}

// An Esc at the end of a read is held. If the next read starts with [ or O it continues a
// sequence, otherwise Esc counts as a key by itself and the next byte as typed.
TEST(InputParser, AltNeedsEscAndItsKeyInOneReadWhileSequencesMayBeCut) {
  struct Reads {
    std::vector<std::string> reads;
    std::vector<uint16_t> keys;
  };
  // Each row lists the reads in order and the keys they must give together.
  const std::vector<Reads> table = {
      {{"\x1bx"}, {0x2D00}},
      {{"\x1b", "x"}, {0x011B, 0x2D78}},  // Esc, then x typed at once after it
      {{"\x1b", "\r"}, {0x011B, 0x1C0D}},
      {{"\x1b", "[A"}, {0x4800}},
      {{"\x1b", "O", "B"}, {0x5000}},
      {{"ab\x1b", "x"}, {0x1E61, 0x3062, 0x011B, 0x2D78}},
      {{"\x1bx\x1by"}, {0x2D00, 0x1500}},
  };
  for (const Reads& r : table) {
    InputParser p;
    std::vector<InputEvent> got;
    // The reads go to the same parser with no flush between them, so the split between calls is
    // the sole hint that Esc stood alone.
    for (const std::string& read : r.reads) p.feed(read, got);
    p.flush(got);
    std::vector<uint16_t> keys;
    keys.reserve(got.size());
    // The rows expect nothing but keys, so comparing the key words is enough.
    for (const InputEvent& e : got) keys.push_back(e.key);
    EXPECT_EQ(keys, r.keys) << r.reads.size() << " reads, first " << r.reads[0].size();
  }
}

TEST(InputParser, TerminfoSequencesWinAndLongestMatches) {
  InputParser p;
  // The first sequence is a prefix of the second, so the parser may not settle on it while the
  // longer one can still match.
  p.addSequence("\x1b[Y", 0x3B00);
  p.addSequence("\x1b[Y1", 0x3C00);
  p.addSequence("x", 0x4800);  // not an escape sequence: ignored
  std::vector<InputEvent> got;
  // The first [Y is followed by Esc and gives 0x3B00; the second is followed by 1 and gives
  // 0x3C00. The final x still types x, although it was registered as 0x4800.
  p.feed("\x1b[Y\x1b[Y1x", got);
  p.flush(got);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].key, 0x3B00);
  EXPECT_EQ(got[1].key, 0x3C00);
  EXPECT_EQ(got[2].key, 0x2D78);
}

// A sequence that grows too long or breaks off must neither type its digits nor swallow the keys
// that come after it.
TEST(InputParser, RunawayOrBrokenSequencesDoNotHoldInput) {
  InputParser p;
  std::vector<InputEvent> got;
  p.feed("\x1b[" + std::string(200, '1'), got);
  EXPECT_LT(got.size(), 200u);  // the sequence part is dropped, not typed
  // Whatever the runaway left behind, a proper Up sequence after it must be the last event.
  p.feed("\x1b[A", got);
  p.flush(got);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().key, 0x4800);
  EXPECT_FALSE(p.pending());

  // Dropped whole however the reads cut it: in one read, split after 2, 65 or 100 bytes,
  // or byte by byte; the final byte goes with it, and the key after it counts. The SS3 form
  // with its modifier digits runs away the same way.
  for (const std::string& runaway :
       {"\x1b[" + std::string(200, '1') + ";2A", "\x1bO" + std::string(200, '5') + "A"}) {
    // The first form is 205 bytes long, so a cut of 65 gives reads of 65, 65, 65 and 10 bytes. A
    // cut of 2 parts the introducer from its digits.
    for (std::size_t cut :
         {runaway.size(), std::size_t{2}, std::size_t{65}, std::size_t{100}, std::size_t{1}}) {
      InputParser q;
      std::vector<InputEvent> events;
      // substr shortens the last piece to what is left, so the length need not be a multiple of
      // cut.
      for (std::size_t at = 0; at < runaway.size(); at += cut)
        q.feed(std::string_view(runaway).substr(at, cut), events);
      // Checked before any flush: the final A has arrived, and it must end the dropped sequence
      // without being typed or read as an arrow key.
      EXPECT_TRUE(events.empty()) << runaway.substr(0, 3) << " cut " << cut << ": " << events.size()
                                  << " events";
      q.feed("x", events);
      q.flush(events);
      // Exactly one event shows both that x was not eaten as part of the sequence and that the
      // flush added nothing.
      ASSERT_EQ(events.size(), 1u) << runaway.substr(0, 3) << " cut " << cut;
      EXPECT_EQ(events[0].key, 0x2D78);
      EXPECT_FALSE(q.pending());
    }
  }
  // Cut off before its final byte: a pause ends it, and what is typed then counts.
  {
    InputParser q;
    std::vector<InputEvent> events;
    q.feed("\x1b[" + std::string(100, '2'), events);
    // Even after 102 bytes the parser still counts as pending, because no final byte has ended the
    // sequence.
    EXPECT_TRUE(q.pending());
    q.flush(events);
    // A digit is the telling choice here: if the flush had not ended the sequence, 5 would be
    // taken as one more parameter digit.
    q.feed("5", events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 0x0635);
  }

  // A control byte inside a CSI ends it; the byte itself still counts.
  got = InputParser::parseAll("\x1b[1;\r");
  // Enter is the sole event: the cut-off [1; part is discarded and not typed.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, 0x1C0D);
}

}  // namespace
}  // namespace platform
