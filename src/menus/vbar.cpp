/*
 * Builds a vertical menu from added or loaded entries, paints it in a desktop window and runs the
 * selection loop. Adding an entry cuts its texts and grows width, to which both drawing paths pad
 * their rows so that the highlight bar is even. The loop reads keys and clicks and repaints just
 * the two entries whose state changed. Entries are numbered from 1, and selectedItem and
 * previousItem carry the choice from pass to pass and from one run to the next.
 */
#include "menus/vbar.h"

#include <algorithm>
#include <cstring>

#include "menus/menu_definition_file.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

constexpr size_t kHelpLimit = 80;

// Bounded and always terminated, whatever the source holds.
template <size_t N>
void copyText(char (&dest)[N], std::string_view text, size_t limit) {
  // N - 1 stays the ceiling whatever limit is passed: a 120-character help text with limit 80
  // copies 80 bytes and is terminated at index 80.
  const size_t length = std::min({text.size(), limit, N - 1});
  std::memcpy(dest, text.data(), length);
  dest[length] = '\0';
}

}  // namespace

int g_listMatch(const g_vbardata& element, const g_vbardata& key) {
  return std::strncmp(element.itemText, key.itemText, sizeof element.itemText);
}

g_vbar::g_vbar(g_desktop* desktop_, int windowId_, int itemCol_, int firstRow_)
    : normalAttr(static_cast<uint16_t>(desktop_->menuAttr)),
      selectAttr(static_cast<uint16_t>(desktop_->menuSelectAttr)),
      windowId(windowId_),
      itemCol(static_cast<int16_t>(itemCol_)),
      firstRow(static_cast<int16_t>(firstRow_)),
      desktop(desktop_) {}

int g_vbar::addItem(std::string_view text, std::string_view help) {
  g_vbardata item;
  g_window window;
  desktop->findWindow(windowId, window);
  // An entry column right of the window leaves no room at all, never a negative length.
  const int room = std::max(window.x2 - window.x1 - itemCol, 0);
  // With x1 = 10, x2 = 30 and itemCol = 2 the room is 18, so a longer text loses its tail.
  copyText(item.itemText, text, static_cast<size_t>(room));
  copyText(item.helpText, help, kHelpLimit);
  const int added = itemList.add(item);
  // itemCount must match the list, because run uses it to wrap the selection and to bound clicks;
  // a failed add changes neither count nor width.
  if (added != 0) {
    ++itemCount;
    width = std::max<uint16_t>(width, static_cast<uint16_t>(std::strlen(item.itemText)));
  }
  return added;
}

int g_vbar::loadItems(platform::FileHandle& file, std::string_view name) {
  const menus::MenuDefinitionSection section = menus::readMenuSection(file, name);
  if (!section.found) return 0;
  // The column has to be set before the entries are added, since addItem measures its room from
  // itemCol.
  itemCol = section.itemCol;
  firstRow = section.firstRow;
  for (const menus::MenuDefinitionEntry& e : section.entries) addItem(e.text, e.help);
  return 1;
}

const g_vbardata& g_vbar::entry(int item) {
  g_DoubleListIterator<g_vbardata> it(itemList);
  // Numbers below 1 are caught first, because the cast would turn -1 into 4294967295.
  return item < 1 ? *g_DoubleList<g_vbardata>::emptyElement()
                  : *it.goTo(static_cast<uint32_t>(item));
}

void g_vbar::draw() {
  int row = firstRow;
  for (auto* node = itemList.head; node != nullptr; node = node->next, ++row) {
    const g_vbardata& item = node->value;
    const int length = static_cast<int>(std::strlen(item.itemText));
    desktop->printAtAttr(windowId, item.itemText, itemCol, row, normalAttr);
    // With width 12 and a 7-character text, 5 blanks follow, starting at itemCol + 7.
    if (width > length)
      desktop->fillCells(windowId, itemCol + length, row, width - length, normalAttr, ' ');
  }
}

void g_vbar::paintEntry(int item, uint16_t attr) { paintEntry(item, entry(item), attr); }

void g_vbar::paintEntry(int item, const g_vbardata& data, uint16_t attr) {
  g_window window;
  desktop->findWindow(windowId, window);
  const char* text = data.itemText;
  const int length = static_cast<int>(std::strlen(text));
  const int col = window.x1 + itemCol;
  // Direct output takes screen positions, so the window's corner is added: y1 = 5 and firstRow = 1
  // put item 3 on row 8.
  const int row = window.y1 + firstRow + item - 1;
  desktop->putTextDirect(col, row, attr, text);
  if (width > length) desktop->putCells(col + length, row, width - length, attr, ' ');
}

void g_vbar::showHelp(int item) { desktop->printStatusLine(entry(item).helpText); }

int g_vbar::run() {
  // A selection of 0 means none, and the bar returns to the entry held before.
  if (selectedItem == 0) selectedItem = previousItem;
  // One pass along the list: looking each entry up by number would be quadratic.
  int k = 1;
  for (auto* node = itemList.head; node != nullptr; node = node->next, ++k)
    paintEntry(k, node->value, k == selectedItem ? selectAttr : normalAttr);
  if (itemCount > 0) showHelp(selectedItem);

  for (;;) {
    uint16_t key = desktop->getKey(0);
    // Taken before the key is handled, so the comparison below sees any change and a click can be
    // matched against the entry already selected.
    previousItem = selectedItem;
    // Only a wait that ended with a click reports one: mouseClicked can outlive it.
    if (key == window::keys::kClick && desktop->mousePresent != 0 && desktop->mouseClicked != 0) {
      g_window window;
      desktop->findWindow(windowId, window);
      const int col = desktop->mouseCol + 1;
      const int row = desktop->mouseRow + 1;
      const int left = window.x1 + itemCol;
      // Reverses the row sum in paintEntry: y1 = 5, firstRow = 1 and row 8 give item 3.
      const int item = row - (window.y1 + firstRow) + 1;
      if (col >= left && col < left + width && item >= 1 && item <= itemCount) {
        desktop->mouseClicked = 0;  // taken here, not by the menu bar
        selectedItem = item;
        if (item == previousItem) key = window::keys::kEnter;
      }
    }
    const bool moves = key == window::keys::kDown || key == window::keys::kUp ||
                       key == window::keys::kHome || key == window::keys::kEnd;
    if (moves && itemCount > 0) {
      if (key == window::keys::kDown) {
        // Both directions wrap: with 5 entries, Down on 5 selects 1 and Up on 1 selects 5.
        selectedItem = selectedItem >= itemCount ? 1 : selectedItem + 1;
      } else if (key == window::keys::kUp) {
        selectedItem = selectedItem <= 1 ? itemCount : selectedItem - 1;
      } else if (key == window::keys::kHome) {
        selectedItem = 1;
      } else {
        selectedItem = itemCount;
      }
    }
    if (selectedItem != previousItem) {
      paintEntry(previousItem, normalAttr);
      paintEntry(selectedItem, selectAttr);
      showHelp(selectedItem);
    }
    // A click ends the loop too: on another entry it returns kClick after the repaint, on the
    // selected one kEnter. Movement keys keep looping, even in an empty menu.
    if (!moves) return key;
  }
}
