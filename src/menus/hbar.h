#pragma once
// The menu bar: titles on the top screen row, each opening its own pull-down.
#include <cstdint>
#include <string_view>

#include "container/double_list.h"

class g_desktop;
class g_vbar;

struct g_hbardata {
  char itemText[50] = {};
  int16_t barCol = 0;          // screen column of the title on the top row
  g_vbar* pulldown = nullptr;  // not owned
};

inline int g_listMatch(const g_hbardata& element, const g_hbardata& key) {
  return element.barCol == key.barCol ? 0 : 1;
}

class g_hbar {
 public:
  explicit g_hbar(g_desktop* desktop);
  g_hbar(const g_hbar&) = delete;
  g_hbar& operator=(const g_hbar&) = delete;

  // The title is cut to 49 characters. 0 when not added (no memory, or no pull-down).
  int addItem(std::string_view title, int barCol, g_vbar* pulldown);
  void draw();
  // Returns selectedItem; lastKey holds the key that ended the choice and the selected
  // title's pull-down its chosen entry. The last pull-down shown stays on the screen.
  int run();

  uint16_t normalAttr = 0x07;
  uint16_t selectAttr = 0x71;
  int16_t itemCount = 0;
  g_desktop* desktop;
  g_DoubleList<g_hbardata> itemList;
  int16_t selectedItem = 0;
  int16_t previousItem = 0;
  uint16_t lastKey = 0;

 private:
  const g_hbardata& title(int item);
  void paintTitle(int item, uint16_t attr);
};
