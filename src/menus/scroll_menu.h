#pragma once
// A list of one-line entries laid out in columns inside a desktop window, with a highlight
// bar moved by keys or mouse and a scroll bar in the window's right frame column. The menu
// knows nothing of what its lines stand for; callers keep a parallel list and look up the
// entry at currentLine after run.
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/double_list.h"
#include "menus/column_layout.h"
#include "window/align.h"

class g_desktop;

struct g_scroll_cols {
  int16_t startCol = 0;  // first interior column
  int16_t endCol = 0;    // last interior column
  window::Align align = window::Align::kLeft;
  int16_t textLimit = 0;  // characters of a text shown at most, however wide; 0 no limit
  std::string title;
};

inline int g_listMatch(const g_scroll_cols& element, const g_scroll_cols& key) {
  return element.startCol == key.startCol ? 0 : 1;
}

// A line of the list: where its texts lie in the menu's store, and where the line as drawn
// lies once it has been drawn (lines off the screen are never composed). Small, for a long
// list holds one for every entry.
struct g_scroll_line {
  static constexpr uint32_t kNotComposed = UINT32_MAX;
  // The texts it is composed of lie in the menu's store from here, each behind its length
  // (4 bytes): a line costs no allocation of its own until it is drawn.
  uint32_t fieldsAt = 0;
  uint32_t fieldsSize = 0;
  uint32_t layout = 0;  // the layout its composed text was made for
  // Its composed text, padded to the interior width, among the menu's composed lines.
  uint32_t composedAt = kNotComposed;
  // Its texts are asked of lineSource when it is first drawn; until then it has those it
  // was added with.
  bool pending = false;
};

class g_scrollmenu {
 public:
  // Start positions for run besides a line number.
  static constexpr int32_t kFirstLine = -1;
  static constexpr int32_t kLastLine = -2;
  static constexpr int32_t kKeepPosition = -3;
  // run's answer when lineSource said that the list is not the one its lines came from.
  static constexpr int kListGone = -1;

  // What lineSource made of a line's texts.
  enum class SourceAnswer {
    kGiven,     // texts holds them
    kNotNow,    // none to be had now: the line is drawn as it was added and asked again
    kListGone,  // the list changed under the menu: run ends with kListGone
  };

  // The window must exist; the menu never opens, shows or closes it.
  g_scrollmenu(g_desktop* desktop, int windowId, int firstRow, int lastRow, int headerRow,
               uint16_t lineAttr, uint16_t barAttr, uint16_t trackAttr, uint16_t arrowAttr,
               uint16_t headerAttr);
  virtual ~g_scrollmenu() = default;
  g_scrollmenu(const g_scrollmenu&) = delete;
  g_scrollmenu& operator=(const g_scrollmenu&) = delete;

  // Columns come before the first line. 1 when added, 0 when the list had no memory.
  // textLimit > 0 shows no more of a text than that, however wide the column.
  int addColumn(std::string_view title, int startCol, int endCol, window::Align align,
                int textLimit = 0);

  // One text per column, in column order; missing texts count as empty, extra ones are
  // ignored. The texts are only read.
  int addLine(std::span<const std::string_view> texts);
  int addLine(std::initializer_list<std::string_view> texts) {
    return addLine(std::span<const std::string_view>(texts.begin(), texts.size()));
  }
  template <class... Texts>
  requires(sizeof...(Texts) > 0 && (std::convertible_to<const Texts&, std::string_view> &&
                                    ...)) int addLine(const Texts&... texts) {
    const std::string_view list[] = {std::string_view(texts)...};
    return addLine(std::span<const std::string_view>(list));
  }
  // A line with the texts known now (the first column's at least, which typed keys look
  // at); lineSource gives the rest when the line is first drawn.
  int addPendingLine(std::span<const std::string_view> texts);
  // Room for lines of about fieldBytes bytes of texts each, taken at once: a store grown by
  // doubling touches about twice the memory, and each page first touched is a fault.
  void reserveLines(std::size_t lines, std::size_t fieldBytes);
  // Texts of a pending line (from 1), one per column, into texts.
  std::function<SourceAnswer(int32_t line, std::vector<std::string>& texts)> lineSource;
  // Places the bar as run(startLine) does and lays out the lines in sight; false when
  // lineSource said the list is gone.
  bool place(int32_t startLine);
  // Asks lineSource for the texts of every line still waiting for them (before the source
  // goes away); false when it said the list is gone.
  bool takeAllTexts();

  // The selection loop. startLine: kFirstLine, kLastLine, kKeepPosition, or a line number
  // (clamped to the list). Returns the key that ended it; currentLine holds the choice.
  int run(int32_t startLine);

  // Line n (from 1) as it is drawn in the present columns; empty past the list.
  const std::string& lineText(int32_t line);
  // The text line n was given for a column (from 0); empty when it had none.
  std::string_view lineField(int32_t line, int column) const;

  void drawHeader();
  void drawLines();
  void drawScrollBar();

  // A new layout for a window that changed size: the columns are added again after this,
  // lastRow is the new last list row. The bar stays on its line; lines are composed anew
  // as they are drawn. Call redraw once the columns are in.
  void clearColumns();
  // Drops every line, for a list whose lines depend on the width; the bar keeps its line
  // number as far as the new lines reach.
  void clearLines();
  void relayout(int lastRow);
  // Header, lines and scroll bar as they stand.
  void redraw();

  // Hooks for a derived menu; results are ignored.
  virtual int onKey() { return 0; }
  virtual int onKeyNoMouse() { return 0; }
  virtual int onOtherKey() { return 0; }
  virtual int onLineChange() { return 0; }

  uint16_t lineAttr;
  uint16_t barAttr;
  uint16_t trackAttr;
  uint16_t arrowAttr;
  uint16_t headerAttr;
  uint16_t upArrowChar = 24;
  uint16_t downArrowChar = 25;
  uint16_t trackChar = 177;
  uint16_t thumbChar = 219;
  int16_t firstRow;
  int16_t lastRow;
  int16_t visibleRows;
  int16_t columnCount = 0;
  int16_t headerRow;
  int16_t thumbRow = 0;
  int16_t oldThumbRow = 0;
  int16_t scrollBarShown = 0;
  g_DoubleList<g_scroll_cols> columnList;
  int windowId;
  g_desktop* desktop;
  int32_t lineCount = 0;
  int32_t currentLine = 1;
  int32_t topLine = 1;
  uint16_t lastKey = 0;

 private:
  // Rows of the scroll bar, arrows included (it needs one track cell at least).
  int barRows() const { return lastRow - firstRow + 1; }
  int trackLength() const { return lastRow - firstRow - 1; }
  void placeStart(int32_t startLine);
  void updateThumb();
  // Returns true when the click asks for another pass.
  bool handleClick(int32_t rememberedLine);
  // A notch of the wheel with the pointer over the menu's window moves the page by
  // kWheelLines; the bar keeps its row, and at either end of the list moves on instead.
  void scrollByWheel(bool down);
  void navigate();
  int storeLine(std::span<const std::string_view> texts, bool pending);
  // The texts of a pending line from lineSource, into the store.
  void takeTexts(g_scroll_line& line, int32_t number);
  // Lays the line out in the present columns, padded to the window's interior.
  void compose(g_scroll_line& line);
  // The texts of a line, in column order.
  std::string_view fieldsOf(const g_scroll_line& line) const {
    return std::string_view(fields_).substr(line.fieldsAt, line.fieldsSize);
  }
  bool wantsScrollBar() const { return visibleRows < lineCount && barRows() >= 3; }

  // Added one by one; only clearLines removes them. Their texts, one after another.
  std::vector<g_scroll_line> lines_;
  std::string fields_;
  // The text of each line drawn so far; a deque, as lineText hands out references.
  std::deque<std::string> composed_;
  uint32_t layout_ = 0;
  bool listGone_ = false;
  std::vector<std::string> sourceTexts_;
  std::vector<std::string_view> sourceViews_;
};
