#pragma once
// A desktop on the headless backend, read back through what the backend was shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal/headless_terminal.h"
#include "window/desktop.h"

class DesktopTest : public ::testing::Test {
 protected:
  void make(int style = 0, int columns = 80, int rows = 25) {
    desk.reset();
    auto backend = std::make_unique<platform::HeadlessTerminal>(columns, rows);
    term = backend.get();
    desk = std::make_unique<g_desktop>(style, 0, ' ', std::move(backend));
  }
  void SetUp() override { make(); }

  // 1-based screen cells, as the terminal shows them after a flush.
  std::string text(int col, int row, int count) {
    desk->flush();
    return term->text(col - 1, row - 1, count);
  }
  int ch(int col, int row) {
    desk->flush();
    return term->cell(col - 1, row - 1).ch;
  }
  int attr(int col, int row) {
    desk->flush();
    return term->attr(col - 1, row - 1);
  }

  platform::HeadlessTerminal* term = nullptr;
  std::unique_ptr<g_desktop> desk;
};
