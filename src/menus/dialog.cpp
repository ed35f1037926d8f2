#include "menus/dialog.h"

#include <string>

#include "platform/ascii_case.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

// The visible text before the hotkey, the hotkey, and the text after it.
struct LabelParts {
  std::string before;
  std::string hotkey;
  std::string after;
  size_t visibleLength() const { return before.size() + hotkey.size() + after.size(); }
};

LabelParts splitLabel(const std::string& label) {
  LabelParts parts;
  const size_t caret = label.find('^');
  if (caret != std::string::npos && caret + 2 < label.size() && label[caret + 2] == '^') {
    parts.before = label.substr(0, caret);
    parts.hotkey = label.substr(caret + 1, 1);
    parts.after = label.substr(caret + 3);
  } else {
    parts.before = label;
  }
  return parts;
}

}  // namespace

g_dialog::g_dialog(g_desktop* desktop_, int windowId_, uint16_t normalAttr_, uint16_t hotkeyAttr_,
                   uint16_t selectAttr_)
    : desktop(desktop_),
      windowId(windowId_),
      normalAttr(normalAttr_),
      hotkeyAttr(hotkeyAttr_),
      selectAttr(selectAttr_) {}

int g_dialog::addButton(std::string_view label, int labelCol, int labelRow) {
  g_dialogStorage button;
  button.label = std::string(label);
  const LabelParts parts = splitLabel(button.label);
  button.hotkey = parts.hotkey.empty() ? 0 : static_cast<uint8_t>(parts.hotkey[0]);
  button.labelCol = static_cast<int16_t>(labelCol);
  button.labelRow = static_cast<int16_t>(labelRow);
  const int added = buttonList.add(button);
  if (added != 0) ++buttonCount;
  return added;
}

void g_dialog::draw() {
  int number = 1;
  for (auto* node = buttonList.head; node != nullptr; node = node->next, ++number) {
    const g_dialogStorage& button = node->value;
    const LabelParts parts = splitLabel(button.label);
    const bool selected = number == selectedButton;
    desktop->moveCursor(windowId, button.labelCol, button.labelRow);
    if (!parts.before.empty()) {
      desktop->printAttr(windowId, parts.before.c_str(), selected ? selectAttr : normalAttr);
    }
    if (!parts.hotkey.empty()) {
      desktop->printAttr(windowId, parts.hotkey.c_str(), selected ? selectAttr : hotkeyAttr);
    }
    if (!parts.after.empty()) {
      desktop->printAttr(windowId, parts.after.c_str(), selected ? selectAttr : normalAttr);
    }
  }
}

int g_dialog::run() {
  for (;;) {
    draw();
    uint16_t key = desktop->getKey(0);

    // Only a wait that ended with a click reports one: mouseClicked can outlive it.
    if (key == window::keys::kClick && desktop->mousePresent != 0 && desktop->mouseClicked != 0) {
      g_window window;
      desktop->findWindow(windowId, window);
      const int col = desktop->mouseCol + 1;
      const int row = desktop->mouseRow + 1;
      int number = 1;
      for (auto* node = buttonList.head; node != nullptr; node = node->next, ++number) {
        const g_dialogStorage& button = node->value;
        const int left = window.x1 + button.labelCol;
        const int length = static_cast<int>(splitLabel(button.label).visibleLength());
        if (row == window.y1 + button.labelRow && col >= left && col < left + length) {
          const int old = selectedButton;
          desktop->mouseClicked = 0;
          selectedButton = static_cast<int16_t>(number);
          if (number == old) key = window::keys::kEnter;
          break;
        }
      }
    }

    if (key != window::keys::kClick && key < 256) {
      bool hit = false;
      int number = 1;
      for (auto* node = buttonList.head; node != nullptr; node = node->next, ++number) {
        const uint8_t hotkey = node->value.hotkey;
        if (hotkey != 0 && platform::asciiLower(static_cast<char>(hotkey)) ==
                               platform::asciiLower(static_cast<char>(key))) {
          selectedButton = static_cast<int16_t>(number);  // the later of two equal hotkeys wins
          hit = true;
        }
      }
      if (hit) key = window::keys::kEnter;
    }

    const bool forward =
        key == window::keys::kRight || key == window::keys::kUp || key == window::keys::kTab;
    const bool backward =
        key == window::keys::kLeft || key == window::keys::kDown || key == window::keys::kShiftTab;
    if (!forward && !backward) return key;
    if (buttonCount > 0) {
      if (forward) {
        selectedButton =
            static_cast<int16_t>(selectedButton >= buttonCount ? 1 : selectedButton + 1);
      } else {
        selectedButton =
            static_cast<int16_t>(selectedButton <= 1 ? buttonCount : selectedButton - 1);
      }
    }
  }
}
