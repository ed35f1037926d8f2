#pragma once
// Push buttons inside a desktop window. A label marks its hotkey between two carets
// ("E^x^it" shows "Exit" with the x in the hotkey attribute); the carets are never shown.
#include <cstdint>
#include <string>
#include <string_view>

#include "container/double_list.h"

class g_desktop;

struct g_dialogStorage {
  std::string label;  // markup included
  int16_t labelCol = 0;
  int16_t labelRow = 0;
  uint8_t hotkey = 0;  // 0: the label has none
};

inline int g_listMatch(const g_dialogStorage& element, const g_dialogStorage& key) {
  const int c = element.label.compare(key.label);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class g_dialog {
 public:
  // The window is opened and shown by the caller.
  g_dialog(g_desktop* desktop, int windowId, uint16_t normalAttr, uint16_t hotkeyAttr,
           uint16_t selectAttr);
  g_dialog(const g_dialog&) = delete;
  g_dialog& operator=(const g_dialog&) = delete;

  // 1 when added, 0 when the list had no memory.
  int addButton(std::string_view label, int labelCol, int labelRow);
  void draw();
  // Returns 13 after a hotkey or a click on the selected button, 0 after a click that moved
  // the selection or hit no button, else the key that ended it; selectedButton holds the
  // chosen button.
  int run();

  g_desktop* desktop;
  int windowId;
  uint16_t normalAttr;
  uint16_t hotkeyAttr;
  uint16_t selectAttr;
  g_DoubleList<g_dialogStorage> buttonList;
  int16_t selectedButton = 1;
  int16_t buttonCount = 0;
};
