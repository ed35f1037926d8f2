// A resize lays every window out again: what the terminal shows afterwards is what a desktop
// started at the new size would show with the same windows, no cell of the old layout left.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal/headless_terminal.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

namespace keys = window::keys;

// A list-like window that follows the screen's width and height, with a fixed-size dialog
// over it that keeps its place relative to the centre, and a hidden window.
struct Screens {
  explicit Screens(int columns, int rows) {
    auto backend = std::make_unique<platform::HeadlessTerminal>(columns, rows);
    term = backend.get();
    desk = std::make_unique<g_desktop>(0, 0, ' ', std::move(backend));
    auto listAt = [](int c, int r) { return g_rect{1, 2, c - 2, r - 2}; };
    const g_rect l = listAt(desk->columns, desk->rows);
    list = desk->openFixedTitledWindow(l.x1, l.y1, l.x2, l.y2, " List ", window::Align::kCentre,
                                       " Esc ", window::Align::kCentre);
    desk->setPlacement(list, listAt);
    desk->setRedraw(list, [this] { drawList(); });
    desk->showWindow(list);
    drawList();
    const int dx = (desk->columns - 80) / 2;
    const int dy = (desk->rows - 25) / 2;
    dialog = desk->openTitledWindow(20 + dx, 8 + dy, 50 + dx, 14 + dy, " Dialog ",
                                    window::Align::kCentre, "", window::Align::kLeft);
    desk->showWindow(dialog);
    desk->printAt(dialog, "typed text", 2, 2);
    hidden = desk->openWindow(5 + dx, 5 + dy, 15 + dx, 8 + dy);
  }

  void drawList() {
    const int width = desk->windowWidth(list) - 2;
    const int height = desk->windowHeight(list) - 2;
    for (int row = 1; row <= height; ++row) {
      std::string line = "line " + std::to_string(row);
      line.resize(static_cast<size_t>(width - 1), '.');
      line += '|';
      desk->printAt(list, line.c_str(), 1, row);
    }
    ++listDrawn;
  }

  std::string shown() {
    desk->flush();
    return term->screenUtf8();
  }

  platform::HeadlessTerminal* term = nullptr;
  std::unique_ptr<g_desktop> desk;
  int list = 0;
  int dialog = 0;
  int hidden = 0;
  int listDrawn = 0;
};

TEST(Relayout, AResizeShowsWhatAStartAtTheNewSizeShows) {
  struct Size {
    int columns, rows;
  };
  for (const Size to : {Size{132, 40}, Size{200, 60}, Size{80, 25}, Size{81, 26}}) {
    for (const Size from : {Size{80, 25}, Size{132, 40}}) {
      SCOPED_TRACE(std::to_string(from.columns) + "x" + std::to_string(from.rows) + " to " +
                   std::to_string(to.columns) + "x" + std::to_string(to.rows));
      Screens resized(from.columns, from.rows);
      resized.term->pushResize(to.columns, to.rows);
      resized.term->pushKey('k');
      ASSERT_EQ(resized.desk->getKey(0), 'k');
      Screens fresh(to.columns, to.rows);
      EXPECT_EQ(resized.shown(), fresh.shown());
      // Every cell, colours included.
      EXPECT_TRUE(resized.term->cells() == fresh.term->cells());
      g_window moved;
      ASSERT_TRUE(resized.desk->findWindow(resized.hidden, moved));
      g_window placed;
      ASSERT_TRUE(fresh.desk->findWindow(fresh.hidden, placed));
      EXPECT_EQ((g_rect{moved.x1, moved.y1, moved.x2, moved.y2}),
                (g_rect{placed.x1, placed.y1, placed.x2, placed.y2}));
    }
  }
}

TEST(Relayout, ADialogOfTheSameSizeKeepsItsCellsAndTheCursorItsPlace) {
  Screens s(80, 25);
  s.desk->setCursorShape(s.dialog, 1);
  s.desk->moveCursor(s.dialog, 7, 2);
  s.desk->flush();
  const platform::HeadlessTerminal::CursorState before = s.term->cursor();
  const int drawn = s.listDrawn;
  s.term->pushResize(120, 35);
  s.term->pushKey('k');
  s.desk->getKey(0);
  EXPECT_EQ(s.listDrawn, drawn + 1);  // the list changed size, the dialog did not
  const platform::HeadlessTerminal::CursorState after = s.term->cursor();
  EXPECT_EQ(after.col, before.col + 20);
  EXPECT_EQ(after.row, before.row + 5);
  // Interior cell (2, 2) of the dialog, now at (40, 13): 0-based (41, 14).
  EXPECT_EQ(s.term->text(41, 14, 10), "typed text");
}

TEST(Relayout, TooSmallAndBackShowsTheScreensAsTheyWere) {
  Screens s(100, 30);
  const std::string before = s.shown();
  s.term->pushResize(70, 20);
  s.term->pushKey(keys::kEsc);  // swallowed: the notice is up
  s.term->pushResize(100, 30);
  s.term->pushKey('k');
  EXPECT_EQ(s.desk->getKey(0), 'k');
  EXPECT_EQ(s.shown(), before);
}

TEST(Relayout, AStartBelow80x25WaitsWithTheNoticeAndThenLaysOut) {
  Screens s(70, 20);
  EXPECT_NE(s.shown().find("Tessary needs at least 80x25 (now 70x20)"), std::string::npos);
  s.term->pushResize(90, 30);
  s.term->pushKey('k');
  EXPECT_EQ(s.desk->getKey(0), 'k');
  Screens fresh(90, 30);
  EXPECT_EQ(s.shown(), fresh.shown());
}

}  // namespace
