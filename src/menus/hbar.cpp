#include "menus/hbar.h"

#include <algorithm>
#include <cstring>

#include "menus/vbar.h"
#include "window/desktop.h"
#include "window/key_codes.h"

g_hbar::g_hbar(g_desktop* desktop_) : desktop(desktop_) {}

int g_hbar::addItem(std::string_view text, int barCol, g_vbar* pulldown) {
  if (pulldown == nullptr) return 0;
  g_hbardata item;
  const size_t length = std::min(text.size(), sizeof item.itemText - 1);
  std::memcpy(item.itemText, text.data(), length);
  item.itemText[length] = '\0';
  item.barCol = static_cast<int16_t>(barCol);
  item.pulldown = pulldown;
  const int added = itemList.add(item);
  if (added != 0) ++itemCount;
  return added;
}

const g_hbardata& g_hbar::title(int item) {
  g_DoubleListIterator<g_hbardata> it(itemList);
  return item < 1 ? *g_DoubleList<g_hbardata>::emptyElement()
                  : *it.goTo(static_cast<uint32_t>(item));
}

void g_hbar::draw() {
  int item = 1;
  for (auto* node = itemList.head; node != nullptr; node = node->next, ++item) {
    const g_hbardata& t = node->value;
    if (item == selectedItem) {
      desktop->putTextDirect(t.barCol, 1, selectAttr, t.itemText);
    } else {
      desktop->printAtAttr(desktop->backgroundWindow, t.itemText, t.barCol, 1, normalAttr);
    }
  }
}

void g_hbar::paintTitle(int item, uint16_t attr) {
  const g_hbardata& t = title(item);
  desktop->printAtAttr(desktop->backgroundWindow, t.itemText, t.barCol, 1, attr);
}

int g_hbar::run() {
  if (itemCount < 1) return 0;
  if (selectedItem == 0) {
    paintTitle(1, selectAttr);
    selectedItem = previousItem = 1;
  }
  uint16_t key = window::keys::kRight;
  bool clickPending = false;
  while (key == window::keys::kRight || key == window::keys::kLeft || clickPending) {
    if (previousItem != selectedItem) desktop->hideWindow(title(previousItem).pulldown->windowId);
    g_vbar* pulldown = title(selectedItem).pulldown;
    desktop->showWindow(pulldown->windowId);
    key = lastKey = static_cast<uint16_t>(pulldown->run());
    clickPending = false;
    previousItem = selectedItem;

    // A click the pull-down left alone may be on a title of the bar.
    if (key == window::keys::kClick && desktop->mousePresent != 0 && desktop->mouseClicked != 0) {
      clickPending = true;
      const int col = desktop->mouseCol + 1;
      if (desktop->mouseRow == 0) {
        int item = 1;
        for (auto* node = itemList.head; node != nullptr; node = node->next, ++item) {
          const int length = static_cast<int>(std::strlen(node->value.itemText));
          if (col >= node->value.barCol && col < node->value.barCol + length) {
            selectedItem = static_cast<int16_t>(item);
            break;
          }
        }
      }
    }
    if (key == window::keys::kRight || key == window::keys::kLeft || clickPending) {
      paintTitle(previousItem, normalAttr);
      if (key == window::keys::kRight) {
        selectedItem = static_cast<int16_t>(selectedItem >= itemCount ? 1 : selectedItem + 1);
      } else if (key == window::keys::kLeft) {
        selectedItem = static_cast<int16_t>(selectedItem <= 1 ? itemCount : selectedItem - 1);
      }
      paintTitle(selectedItem, selectAttr);
    }
  }
  return selectedItem;
}
