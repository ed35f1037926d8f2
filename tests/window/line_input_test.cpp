/*
 * Drives the line editor with queued keys and checks the returned key, the edited text and how the
 * field looked along the way. editLine() waits through the virtual getKey(), which
 * RecordingDesktop overrides to store a snapshot before it passes the wait on. So shots[0] is the
 * field before the first key, and shots[n] is the field after n keys. The fixture's edit() sets
 * the width to record, clears old snapshots, queues the keys and copies the buffer back into the
 * caller's string.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/key_codes.h"
#include "window/desktop.h"

namespace {

namespace keys = platform::keys;

// The field's place inside the window. Screen cells are the window's corner plus these, so with
// the window at 1,1 the field starts at screen cell 3,3.
constexpr int kCol = 2;
constexpr int kRow = 2;
// Stands in the unused cells while the edit runs; once it has ended the same cells hold spaces.
const std::string kFill(1, static_cast<char>(176));

// Remembers the field as it looks each time the edit waits for a key.
class RecordingDesktop : public g_desktop {
 public:
  struct Snapshot {
    std::string field;
    // Can equal the field width: a cursor after the last character of a full field stands one cell
    // beyond it.
    int fieldCol;  // cursor offset from the field's first cell
    // 6 while typing overwrites, 0 while it inserts.
    int cursorStart;
    std::vector<uint8_t> attrs;
  };
  RecordingDesktop(std::unique_ptr<platform::Terminal> t) : g_desktop(0, 0, ' ', std::move(t)) {}
  using g_desktop::getKey;
  // Must override the span overload, since a wait that took another path would leave no snapshot
  // and shift the indexes the tests use.
  uint16_t getKey(std::span<const uint16_t> keys) override {
    g_window w;
    findWindow(window, w);
    Snapshot s;
    for (int i = 0; i < width; ++i) {
      s.field.push_back(static_cast<char>(readScreenChar(w.x1 + kCol + i, w.y1 + kRow)));
      s.attrs.push_back(static_cast<uint8_t>(readScreenAttr(w.x1 + kCol + i, w.y1 + kRow)));
    }
    s.fieldCol = w.cursorCol - kCol;
    s.cursorStart = w.cursorStart;
    shots.push_back(s);
    return g_desktop::getKey(keys);
  }
  // Both must be set before an edit: SetUp() gives the window, edit() the width. The override
  // reads exactly width cells.
  int window = 0;
  int width = 0;
  std::vector<Snapshot> shots;
};

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<platform::HeadlessTerminal>();
    // The desktop owns the terminal; this pointer is valid only as long as desk lives.
    term = backend.get();
    desk = std::make_unique<RecordingDesktop>(std::move(backend));
    desk->window = desk->openWindow(1, 1, 60, 6);
    desk->showWindow(desk->window);
  }
  // The typed keys should end with Enter or Esc, which finish the edit. The text is written back
  // after Esc too, so a test can see that it did not change.
  int edit(std::string& text, int mode, int width, int maxLength,
           const std::vector<uint16_t>& typed) {
    desk->width = width;
    desk->shots.clear();
    term->pushKeys(typed);
    char buffer[256] = {};
    // At most 255 characters go into 256 zeroed bytes, so the string stays terminated.
    text.copy(buffer, 255);
    // 0x21 colours the field during the edit and 0x03 after it.
    const int result =
        desk->editLine(desk->window, buffer, kCol, kRow, mode, width, maxLength, 0x21, 0x03);
    text = buffer;
    return result;
  }
  // The field as the final key found it: the effect of that key, normally Enter, is not in it.
  const RecordingDesktop::Snapshot& last() const { return desk->shots.back(); }
  // Reads the screen after the edit has returned, which no snapshot shows. The 1s are the window's
  // corner from SetUp().
  std::string doneField(int width) {
    std::string s;
    for (int i = 0; i < width; ++i)
      s.push_back(static_cast<char>(desk->readScreenChar(1 + kCol + i, 1 + kRow)));
    return s;
  }

  platform::HeadlessTerminal* term = nullptr;
  std::unique_ptr<RecordingDesktop> desk;
};

std::vector<uint16_t> typedText(const std::string& s) {
  std::vector<uint16_t> out;
  // The cast to an unsigned byte comes first, so that characters from 128 up do not turn into
  // negative values.
  for (char c : s) out.push_back(keys::keyForByte(static_cast<uint8_t>(c)));
  return out;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Starts again at A after Z, so letters(40) ends in N.
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
  return s;
}

TEST_F(LineInputTest, EmptyFieldShowsFillerAndUnderlineCursor) {
  std::string text;
  EXPECT_EQ(edit(text, 0, 37, 71, {keys::kEsc}), 27);
  const auto& first = desk->shots.front();
  std::string fill;
  for (int i = 0; i < 37; ++i) fill += kFill;
  EXPECT_EQ(first.field, fill);
  EXPECT_EQ(first.attrs, std::vector<uint8_t>(37, 0x21));
  EXPECT_EQ(first.fieldCol, 0);
  EXPECT_EQ(first.cursorStart, 6);
}

TEST_F(LineInputTest, TypingPastTheFieldScrollsAndBackspaceKeepsTheCursorRightOfIt) {
  std::string text;
  const std::string forty = letters(40);
  edit(text, 0, 37, 71, typedText(forty) + std::vector<uint16_t>{keys::kBackspace, keys::kEnter});
  // Forty letters in 37 cells hide the first 40 - 37 = 3. After the backspace 39 are left and only
  // 2 are hidden, so the view slid back by one and the cursor still stands after the text.
  const auto& afterTyping = desk->shots[40];
  EXPECT_EQ(afterTyping.field, forty.substr(3));
  EXPECT_EQ(afterTyping.fieldCol, 37);
  EXPECT_EQ(last().field, forty.substr(2, 37));
  EXPECT_EQ(last().fieldCol, 37);
  EXPECT_EQ(text, forty.substr(0, 39));
}

TEST_F(LineInputTest, NeverGrowsPastMaxLength) {
  std::string text = letters(71);
  // 0x2D78 types an x. The text already has 71 characters, so it is refused.
  edit(text, 0, 37, 71, {0x2D78, keys::kEnter});
  EXPECT_EQ(text, letters(71));
  // Insert refused at the limit moves nothing either.
  text = letters(10);
  // The refused insert must leave the cursor on the A: the Del that follows removes that letter
  // and gives BCDEFGHIJ.
  edit(text, 0, 37, 10, {keys::kHome, keys::kHome, keys::kIns, 0x2D78, keys::kDel, keys::kEnter});
  EXPECT_EQ(text, letters(10).substr(1));
}

struct ModeCase {
  int mode;
  std::string typed;
  std::string result;
  std::string shown;  // the field after editing
};

TEST_F(LineInputTest, ModeFilters) {
  // Mode 1 turns letters to upper case and spaces to underscores, and mode 4 changes just the
  // spaces. Mode 2 drops the letters and the dash but keeps digits, dot, slash and colon. Mode 3
  // stores the typed text and shows character 254 for each letter.
  const std::vector<ModeCase> cases = {
      {0, "a b\t", "a b\t", "a b\t      "},
      {1, "a b", "A_B", "A_B       "},
      {2, "a1.b/2:x-", "1./2:", "1./2:     "},
      {3, "hello", "hello", std::string(5, static_cast<char>(254)) + "     "},
      {4, "a b", "a_b", "a_b       "},
  };
  for (const ModeCase& c : cases) {
    std::string text;
    EXPECT_EQ(edit(text, c.mode, 10, 71, typedText(c.typed) + std::vector<uint16_t>{keys::kEnter}),
              13);
    EXPECT_EQ(text, c.result) << "mode " << c.mode;
    EXPECT_EQ(doneField(10), c.shown) << "mode " << c.mode;
    EXPECT_EQ(desk->readScreenAttr(2 + kCol, 1 + kRow), 0x03);
  }
}

TEST_F(LineInputTest, EscKeepsTheOldTextAndShowsIt) {
  std::string text = "2:280/100";
  // The keys turn the text into 2:280/11 before Esc, so both the buffer and the field have to go
  // back to the old text.
  EXPECT_EQ(edit(text, 0, 12, 71, {keys::kBackspace, keys::kBackspace, 0x0231, keys::kEsc}), 27);
  EXPECT_EQ(text, "2:280/100");
  EXPECT_EQ(doneField(12), "2:280/100   ");
  // A right click is Esc too; a left click is ignored.
  ASSERT_EQ(desk->initMouse(), 1);
  term->pushMousePress(3, 3, 0);
  term->pushKey(0x0231);
  term->pushMousePress(3, 3, 1);
  char buffer[72] = "old";
  EXPECT_EQ(desk->editLine(desk->window, buffer, kCol, kRow, 0, 12, 71), 27);
  EXPECT_STREQ(buffer, "old");
}

TEST_F(LineInputTest, EndAndHomeOnALongText) {
  std::string text = letters(20);
  edit(text, 0, 10, 71, {keys::kHome, keys::kHome, keys::kEnd, keys::kEnd, keys::kEnter});
  const auto& shots = desk->shots;
  ASSERT_EQ(shots.size(), 5u);
  // A text longer than the field opens at its end: of 20 letters the first 10 are hidden and the
  // cursor stands after the last.
  EXPECT_EQ(shots[0].field, letters(20).substr(10));
  EXPECT_EQ(shots[0].fieldCol, 10);
  EXPECT_EQ(shots[1].fieldCol, 0);  // first Home: first cell, view kept
  EXPECT_EQ(shots[1].field, letters(20).substr(10));
  EXPECT_EQ(shots[2].field, letters(10));  // second Home: the start of the text
  EXPECT_EQ(shots[2].fieldCol, 0);
  EXPECT_EQ(shots[3].field, letters(10));  // first End: last cell, view kept
  EXPECT_EQ(shots[3].fieldCol, 9);
  EXPECT_EQ(shots[4].field, letters(20).substr(10));  // second End: the end of the text
  EXPECT_EQ(shots[4].fieldCol, 10);
}

TEST_F(LineInputTest, EndOnATextOneShorterThanTheFieldChangesNothing) {
  std::string text = letters(9);
  // With 9 letters in 10 cells, offset 9 is both the last cell and the end of the text, so End has
  // nowhere to go.
  edit(text, 0, 10, 71, {keys::kEnd, keys::kEnter});
  EXPECT_EQ(desk->shots[1].field, desk->shots[0].field);
  EXPECT_EQ(desk->shots[1].fieldCol, 9);
  EXPECT_EQ(desk->shots[0].fieldCol, 9);
}

TEST_F(LineInputTest, BackspaceOnAScrolledTextLeavesNoStaleCell) {
  std::string text = letters(12);
  edit(text, 0, 10, 71, {keys::kLeft, keys::kBackspace, keys::kEnter});
  const auto& shot = desk->shots[2];
  // Left puts the cursor on L and Backspace removes K. The view still starts at C, so the text now
  // ends one cell early and the last cell must turn to filler instead of keeping the old L.
  EXPECT_EQ(shot.field, letters(12).substr(2, 8) + letters(12).substr(11) + kFill);
  EXPECT_EQ(shot.fieldCol, 8);
  EXPECT_EQ(text, letters(10) + "L");
}

TEST_F(LineInputTest, CursorMovesAndEditsInsideTheView) {
  const std::string abc = letters(12);  // ABCDEFGHIJKL in a 10-cell field
  struct Case {
    std::vector<uint16_t> keys;
    std::string field;
    int fieldCol;
    std::string result;
  };
  // The cases start alike: A and B are hidden, the view runs from C to L and the cursor stands
  // after L. The field and cursor are compared as Enter found them, the result after the edit.
  const std::vector<Case> cases = {
      // Left at the first cell slides the view back.
      {{keys::kHome, keys::kLeft}, letters(11).substr(1), 0, abc},
      // Right on the last cell slides the view on, then stands after the text.
      {{keys::kLeft, keys::kRight}, abc.substr(2), 10, abc},
      // Del with hidden characters: the view slides back, the cursor keeps its cell.
      {{keys::kHome, keys::kRight, keys::kDel}, "BC" + abc.substr(4, 8), 1, "ABCEFGHIJKL"},
      // Backspace at the first cell removes the hidden character; the field looks the same.
      {{keys::kHome, keys::kBackspace}, abc.substr(2), 0, "ACDEFGHIJKL"},
      // Overwrite inside, insert inside.
      {{keys::kHome, 0x2D78}, "x" + abc.substr(3), 1, "ABxDEFGHIJKL"},
      {{keys::kHome, keys::kIns, 0x2D78}, "x" + abc.substr(2, 9), 1, "ABxCDEFGHIJKL"},
      // Overwrite on the last cell: the view slides on.
      {{keys::kHome, keys::kHome, keys::kEnd, 0x2D78}, abc.substr(1, 8) + "xK", 9, "ABCDEFGHIxKL"},
      // ... and on the last character it stands after the text.
      {{keys::kLeft, 0x2D78}, abc.substr(2, 9) + "x", 10, "ABCDEFGHIJKx"},
      // Insert on the last cell: the cursor keeps the cell.
      {{keys::kLeft, keys::kIns, 0x2D78}, abc.substr(3, 8) + "xL", 9, "ABCDEFGHIJKxL"},
  };
  for (const Case& c : cases) {
    std::string text = abc;
    edit(text, 0, 10, 71, c.keys + std::vector<uint16_t>{keys::kEnter});
    EXPECT_EQ(last().field, c.field) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(last().fieldCol, c.fieldCol) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(text, c.result) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(LineInputTest, InsTogglesTheCursorShape) {
  std::string text;
  edit(text, 0, 10, 71, {keys::kIns, keys::kIns, keys::kEnter});
  EXPECT_EQ(desk->shots[1].cursorStart, 0);
  EXPECT_EQ(desk->shots[2].cursorStart, 6);
  g_window w;
  desk->findWindow(desk->window, w);
  // The edit leaves neither of its own two cursor shapes behind in the window.
  EXPECT_EQ(w.cursorStart, 32);
}

}  // namespace
