#pragma once
// A desktop on the headless terminal: type keys, click cells and read the screen back.
// Screen positions here are 1-based, as the window library counts them.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/terminal/headless_terminal.h"
#include "window/desktop.h"

namespace menus::testing {

struct MenuScreen {
  explicit MenuScreen(int columns = 80, int rows = 25, bool mouse = true) {
    auto backend = std::make_unique<platform::HeadlessTerminal>(columns, rows);
    terminal = backend.get();
    terminal->setHasMouse(mouse);
    desktop = std::make_unique<g_desktop>(1, 0, 32, std::move(backend));
    desktop->initMouse();
  }

  // BIOS key words, as the keyboard gives them; Esc once the script runs out.
  void keys(std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) terminal->pushKey(w);
  }
  void text(const std::string& typed) { terminal->pushText(typed); }
  void click(int col, int row) { terminal->pushMousePress(col - 1, row - 1, 0); }
  void rightClick(int col, int row) { terminal->pushMousePress(col - 1, row - 1, 1); }
  void wheel(int col, int row, bool down) { terminal->pushWheel(col - 1, row - 1, down); }

  std::string rowText(int row) const { return terminal->rowText(row - 1); }
  std::string textAt(int col, int row, int count) const {
    return terminal->text(col - 1, row - 1, count);
  }
  uint8_t charAt(int col, int row) const { return terminal->cell(col - 1, row - 1).ch; }
  uint8_t attrAt(int col, int row) const { return terminal->attr(col - 1, row - 1); }

  platform::HeadlessTerminal* terminal = nullptr;
  std::unique_ptr<g_desktop> desktop;
};

}  // namespace menus::testing
