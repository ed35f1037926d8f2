#pragma once
// The one object that owns the screen: its cell buffer, the windows stacked on it, the owner
// map of which window holds each cell, the key wait with mouse and idle hook, and the line
// input field. The cells reach a terminal only through the injected backend, flushed before
// every key wait.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "container/double_list.h"
#include "platform/terminal/terminal.h"
#include "window/align.h"
#include "window/window.h"

namespace window_attr {
inline constexpr int kText = 0x07;
inline constexpr int kInactiveFrame = 0x01;
inline constexpr int kEditDone = 0x03;
inline constexpr int kShadow = 0x08;
inline constexpr int kActiveFrame = 0x0B;
inline constexpr int kHighlight = 0x0E;
inline constexpr int kTitle = 0x1E;
inline constexpr int kEdit = 0x21;
inline constexpr int kCoreleft = 0x70;
inline constexpr int kHeader = 0x71;
}  // namespace window_attr

// Codes passed to allocationFailure: which allocation ran out of memory.
namespace window_failure {
inline constexpr int kWorkBuffer = 1;
inline constexpr int kOwnerMap = 2;
inline constexpr int kSavedScreen = 3;
inline constexpr int kWindowImage = 4;
inline constexpr int kScrollBuffer = 5;

// What allocationFailure throws once the terminal is given back. The library does not end
// the process: the run catches this (as a bad_alloc), lets go of what others see, prints
// message(code()) and returns its exit code.
class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(int code) : code_(code) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return "window library out of memory"; }

 private:
  int code_;
};

// "\nMemory allocation failure\nExit code <code>\nCoreleft <free bytes now>\n".
std::string message(int code);
}  // namespace window_failure

class g_desktop {
 public:
  using IdleHandler = std::function<void(g_desktop&)>;
  using QuitHandler = std::function<void()>;

  // The smallest terminal the screens fit; on a smaller one a notice takes the screen.
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 25;
  // A terminal cannot sensibly report more; keeps the cell buffer and 16-bit fields sane.
  static constexpr int kMaxColumns = 1024;
  static constexpr int kMaxRows = 1024;

  // The desktop takes over the backend: the background is laid down by style (0 fill,
  // 1 the screen as found, 2 title and status rows, 3 header window), new windows get
  // frameStyle, the background is filled with fillChar. The desktop is as large as the
  // terminal and at least 80 x 25 cells; below that only the notice is shown.
  g_desktop(int style, int frameStyle, int fillChar, std::unique_ptr<platform::Terminal> terminal);
  virtual ~g_desktop();
  g_desktop(const g_desktop&) = delete;
  g_desktop& operator=(const g_desktop&) = delete;

  platform::Terminal& terminal() { return *terminal_; }
  // The terminal shows no colours: only plain, bold and reverse tell cells apart.
  bool monochrome() const { return terminal_->monochrome(); }

  // ---- screen and desktop ----
  int middleRow() const;
  // Puts the starting screen back (once) and gives the terminal back.
  void restoreScreen();
  // Sends the changed cells and the cursor to the terminal.
  void flush();
  // Redraws every cell, as after a resize.
  void redrawAll();
  // Fatal: gives the terminal back and lets go of every window (desktop may be null), then
  // throws window_failure::OutOfMemory(code).
  [[noreturn]] static void allocationFailure(g_desktop* desktop, int code);
  void dumpOwnerMap();
  void showCoreleft();
  // Lets tests refuse one kind of allocation: the probe answers true for a code that must
  // fail (nullptr: allocations fail only when memory runs out).
  static void setAllocationProbe(bool (*probe)(int code));

  // ---- windows ----
  int openWindow(int x1, int y1, int x2, int y2);
  int openTitledWindow(int x1, int y1, int x2, int y2, const char* title, window::Align titleAlign,
                       const char* footer, window::Align footerAlign);
  int openFixedWindow(int x1, int y1, int x2, int y2);
  int openFixedTitledWindow(int x1, int y1, int x2, int y2, const char* title,
                            window::Align titleAlign, const char* footer,
                            window::Align footerAlign);
  int showWindow(int id);
  int redisplayWindow(int id);
  void hideWindow(int id);
  void hideActiveWindow();
  int closeWindow(int id);
  void setTextAttr(int id, int attr);
  void setFrameAttr(int id, int attr);
  // A new title for a titled window, kept as a copy; it is drawn the next time the frame is
  // (printInFrame puts it on a frame that is on screen now).
  void setTitle(int id, const char* title);
  void setInactiveFrameAttr(int id, int attr);
  void setTitleAttr(int id, int attr);
  void setFillChar(int id, int ch);
  void setShadow(int id, int flag);
  void setFrameStyle(int id, int style);
  void setFixedFrame(int id);
  void clearFixedFrame(int id);
  int windowWidth(int id);
  int windowHeight(int id);
  int32_t windowHalfWidth(int id);
  int32_t windowHalfHeight(int id);
  // A copy of the record; false (and an all-zero record) when the id names no window.
  bool findWindow(int id, g_window& out);
  // ---- following the terminal's size ----
  // Where a window goes on a screen of columns x rows. A window without one keeps its place
  // relative to the centre of the screen it was opened on; the background fills the screen.
  using Placement = std::function<g_rect(int columns, int rows)>;
  void setPlacement(int id, Placement placement);
  // Draws a window's contents again once a new screen size has changed its size (frame,
  // title and footer are drawn already). A window whose size stayed keeps its cells; one
  // without a redraw comes back empty.
  void setRedraw(int id, std::function<void()> redraw);
  // The terminal is smaller than kMinColumns x kMinRows: flush shows only the notice and
  // key waits let no key or click through until it is large enough again.
  bool terminalTooSmall() const;
  // Lays every window out again for the terminal's present size (a resize does this).
  void followTerminalSize();
  // The notice shown while the terminal is too small.
  static std::string tooSmallNotice(int columns, int rows);

  // Open windows, shown or hidden, the background among them.
  uint32_t windowCount() const { return windows.count; }

  // ---- drawing primitives (screen coordinates 1-based; every cell is clipped) ----
  void putCells(int col, int row, int count, int attr, int ch);
  void setRowAttr(int col, int row, int count, int attr);
  void putColumn(int col, int row, int count, int attr, int ch);
  void setColumnAttr(int col, int row, int count, int attr);
  void fillRect(int col1, int row1, int col2, int row2, int attr, int ch);
  void putTextDirect(int col, int row, int attr, const char* text);
  int readScreenChar(int col, int row) const;
  int readScreenAttr(int col, int row) const;
  // Image writers: 0-based offsets of the outer rectangle; cells outside the image are
  // dropped.
  void writeToImage(g_window& window, int colOffset, int rowOffset, int attr, const char* text);
  // cells: (character, attribute) byte pairs ended by a pair whose character is 0.
  void writeColumnCells(g_window& window, int colOffset, int rowOffset, const uint8_t* cells);
  void writeColumnText(g_window& window, int colOffset, int rowOffset, const char* text, int attr);
  void writeRowCells(g_window& window, int colOffset, int rowOffset, const uint8_t* cells);
  void writeRowText(g_window& window, int colOffset, int rowOffset, const char* text, int attr);
  // Copies image cells to the screen where the owner map gives them to this window.
  void refreshCells(const g_window& window, int colFrom, int rowFrom, int colTo, int rowTo);
  void drawFrame(const g_window& window);

  // ---- text output (interior positions 1-based) ----
  void moveCursor(int id, int col, int row);
  void setCursorShape(int id, int shape);  // 0 block, 1 underline, 2 hidden
  void print(int id, const char* text);
  void printAttr(int id, const char* text, int attr);
  void printAt(int id, const char* text, int col, int row);
  void printAtAttr(int id, const char* text, int col, int row, int attr);
  void printAtCut(int id, const char* text, int col, int row, int attr, int maxLength);
  void printPadded(int id, const char* text, int col, int row, int attr, int width);
  void printCentred(int id, const char* text, int row);
  void printCentredAttr(int id, const char* text, int row, int attr);
  void printCentredOnDesktop(const char* text, int row, int attr);
  void printInFrame(int id, const char* text, int col, int attr);
  // The same on the bottom frame line: col is the 0-based column of the outer rectangle.
  void printInBottomFrame(int id, const char* text, int col, int attr);
  void putChar(int id, int ch, int col, int row);
  void putCharAttr(int id, int ch, int col, int row, int attr);
  void fillCells(int id, int col, int row, int count, int attr, int ch);
  void drawSeparator(int id, int row);
  void drawLine(int id, int row, int attr, int lineStyle);
  void drawHorizontalLine(int id, int col, int row, int length);
  void drawJoinedLine(int id, int col, int row, int length, int attr, int lineStyle);
  void drawVerticalSeparator(int id, int col);
  void drawVerticalLine(int id, int col, int row, int length);
  void drawJoinedColumn(int id, int col, int row, int length, int attr, int lineStyle);
  void drawTopFrameLine(int id, int col, int length);
  void printHighlighted(const char* text, int id, int row);
  void printStatusLine(const char* text);
  void scrollContentsUp(int id);
  void scrollContentsDown(int id);
  void drawStatusRows();
  void drawActiveShadow();

  // ---- key wait, mouse, idle ----
  // keys: accepted codes ended by 0; an empty list or a first 0 accepts any key. A left
  // click ends any wait with 0; a right click is Esc (27).
  virtual uint16_t getKey(std::span<const uint16_t> keys);
  uint16_t getKey(std::initializer_list<uint16_t> keys) {
    return getKey(std::span<const uint16_t>(keys.begin(), keys.size()));
  }
  template <class... More>
  uint16_t getKey(int key, More... more) {
    const uint16_t list[] = {static_cast<uint16_t>(key), static_cast<uint16_t>(more)..., 0};
    return getKey(std::span<const uint16_t>(list));
  }
  // As getKey(0), but a notch of the mouse wheel also ends the wait, as kWheelUp or
  // kWheelDown with the pointer's cell in mouseCol and mouseRow; every other wait ignores the
  // wheel.
  uint16_t getKeyOrWheel();
  // As getKey(0), but gives up after timeoutMs: nothing when no key came (a screen that
  // shows work going on beside the wait).
  std::optional<uint16_t> getKeyWithin(int timeoutMs);
  // The next key without waiting (0 when none), taken off the queue when remove is 1.
  uint16_t readKeyBuffer(int remove);
  int initMouse();
  void enableMouse();
  void disableMouse();
  void showMouseCursor();
  void hideMouseCursor();
  void setIdleHandler(IdleHandler handler);
  void setIdleInterval(int seconds);
  // Called when the terminal asks the run to end (a signal, Ctrl+C, the input went away).
  // Without a handler, or when it returns, this and every later wait returns 27.
  void setQuitHandler(QuitHandler handler);
  bool quitRequested() const { return quitRequested_ || terminal_->quitSignalled(); }
  // Run once, as the next key is taken and before any wait sees it (a screen's note that
  // lasts until the next key). nullptr: nothing.
  void setNextKeyAction(std::function<void()> action) { nextKeyAction_ = std::move(action); }
  // The key is taken by the next wait before anything the terminal sends.
  void queueKey(uint16_t key);

  // ---- line input ----
  // otherKey: offered every key without a character that the field does not take itself
  // (F1 ...), while the field stays open; nullptr or empty: such keys are ignored.
  int editLine(int id, char* buffer, int col, int row, int mode, int width, int maxLength,
               int editAttr, int doneAttr, const std::function<void(int key)>& otherKey = {});
  int editLine(int id, char* buffer, int col, int row, int mode, int width, int maxLength);

  // ---- state read by menus and screens ----
  int16_t videoMode = 3;
  int16_t columns = 80;
  int16_t rows = 25;
  std::vector<g_cell> screen;       // rows x columns, row by row
  std::vector<g_cell> savedScreen;  // the screen as found
  std::vector<uint16_t> ownerMap;   // id of the owning window per cell (16 bits: ids grow)
  int16_t style = 0;
  int16_t frameStyle = 0;
  int32_t nextWindowId = 0;
  int16_t mousePresent = 0;
  int16_t mouseEnabled = 0;
  int16_t mouseCol = 0;
  int16_t mouseRow = 0;
  int16_t mouseClicked = 0;
  int32_t activeWindow = -1;
  int16_t fillChar = ' ';
  int16_t savedCursorCol = 0;
  int16_t savedCursorRow = 0;
  int16_t restored = 0;
  int32_t backgroundWindow = 0;
  int16_t multitasker = 0;
  IdleHandler idleHandler;
  int16_t idleInterval = 20;
  int64_t lastIdleTime = 0;
  int16_t statusAttr = 0x07;
  int16_t titleLineAttr = 0x01;
  int16_t statusLineAttr = 0x01;
  int16_t reservedAttr1 = 0x07;
  int16_t reservedAttr2 = 0x07;
  int16_t headerTextAttr = 0x71;
  int16_t headerFrameAttr = 0x71;
  int16_t windowTextAttr = 0x07;
  int16_t windowFrameAttr = 0x0B;
  int16_t windowTitleAttr = 0x1E;
  int16_t windowInactiveFrameAttr = 0x01;
  int16_t editAttr = 0x21;
  int16_t editDoneAttr = 0x03;
  int16_t menuAttr = 0x07;
  int16_t menuSelectAttr = 0x71;

 private:
  // Hardware cursor as the BIOS would hold it: 1-based screen cell, scan lines.
  struct HardwareCursor {
    int col = 1;
    int row = 1;
    int start = 6;
    int end = 7;
  };

  bool inScreen(int col, int row) const {
    return col >= 1 && row >= 1 && col <= columns && row <= rows;
  }
  g_cell& cellAt(int col, int row) {
    return screen[static_cast<size_t>(row - 1) * static_cast<size_t>(columns) +
                  static_cast<size_t>(col - 1)];
  }
  const g_cell& cellAt(int col, int row) const {
    return screen[static_cast<size_t>(row - 1) * static_cast<size_t>(columns) +
                  static_cast<size_t>(col - 1)];
  }
  uint16_t& ownerAt(int col, int row) {
    return ownerMap[static_cast<size_t>(row - 1) * static_cast<size_t>(columns) +
                    static_cast<size_t>(col - 1)];
  }
  static bool allocationRefused(int code);
  // A zeroed buffer of n items; out of memory ends the run through allocationFailure.
  template <class T>
  std::unique_ptr<T[]> allocate(size_t n, int code);
  template <class T>
  bool reserveCells(std::vector<T>& buffer, size_t n, T value, int code);
  void releaseDesktop();
  void buildBackground();
  int openWindowWith(int x1, int y1, int x2, int y2, const char* title, window::Align titleAlign,
                     const char* footer, window::Align footerAlign, bool titled, bool fixed);
  int showWith(int id, bool fromImage);
  void storeWindow(const g_window& window);
  void claimCells(const g_window& window);
  void drawShadow(const g_window& window);
  void relayout(int newColumns, int newRows);
  void presentTooSmall();
  void releaseCells(const g_window& hidden);
  void saveToImage(g_window& window);
  void setFrameRowsAttr(const g_window& window, int attr);
  void drawFrameRow(const g_window& window, int row, const char* text, window::Align align,
                    int left, int horizontal, int right);
  void applyCursor(const g_window& window);
  void writeText(int id, const char* text, int attr, bool useAttr);
  void requestQuit();
  bool runIdleHook();
  int idleWaitMs() const;
  int64_t idleSeconds() const;
  bool nextEvent(int timeoutMs, platform::InputEvent& event);
  void editShow(int id, const char* text, int length, int firstVisible, int col, int row, int width,
                int attr);

  // What an open window owns. The records in windows only point into it, so no copy of a
  // record can leak or free an image; closing the window or ending the desktop frees it.
  struct WindowBuffers {
    std::unique_ptr<g_cell[]> image;
    std::unique_ptr<char[]> title;
    std::unique_ptr<char[]> footer;
    Placement placement;
    std::function<void()> redraw;
    // Where it was opened, on a screen of what size: the default placement keeps it there
    // relative to the centre.
    g_rect opened;
    int openedColumns = 0;
    int openedRows = 0;
  };

  g_DoubleList<g_window> windows;  // topmost first
  std::map<int32_t, WindowBuffers> windowBuffers_;
  std::unique_ptr<platform::Terminal> terminal_;
  std::deque<platform::InputEvent> deferred_;  // keys kept while presses were thrown away
  HardwareCursor cursor_;
  QuitHandler quitHandler_;
  std::function<void()> nextKeyAction_;
  bool quitRequested_ = false;
  bool wheelWanted_ = false;
  bool mouseShown_ = false;
  bool idleCalledOnce_ = false;
  int64_t lastIdleSteadyMs_ = 0;
  bool terminalGiven_ = false;
  int presentedColumns_ = 0;
  int presentedRows_ = 0;
};

template <class T>
std::unique_ptr<T[]> g_desktop::allocate(size_t n, int code) {
  T* p = allocationRefused(code) ? nullptr : new (std::nothrow) T[n == 0 ? 1 : n]();
  if (p == nullptr) allocationFailure(this, code);
  return std::unique_ptr<T[]>(p);
}

template <class T>
bool g_desktop::reserveCells(std::vector<T>& buffer, size_t n, T value, int code) {
  if (allocationRefused(code)) return false;
  try {
    buffer.assign(n, value);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
