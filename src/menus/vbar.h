#pragma once
// A pull-down menu: a column of entries in a desktop window, with a help line for the
// selected entry on the bottom screen row.
#include <cstdint>
#include <string_view>

#include "container/double_list.h"
#include "platform/files/files.h"

class g_desktop;

struct g_vbardata {
  char itemText[200] = {};
  // At most 80 characters; a caret switches the status row between normal and highlighted.
  char helpText[200] = {};
};

int g_listMatch(const g_vbardata& element, const g_vbardata& key);

class g_vbar {
 public:
  g_vbar(g_desktop* desktop, int windowId, int itemCol, int firstRow);
  g_vbar(const g_vbar&) = delete;
  g_vbar& operator=(const g_vbar&) = delete;

  // 1 when added, 0 when the list had no memory. The entry is cut to the window.
  int addItem(std::string_view text, std::string_view help);
  // Adds the entries of the named section of an open definition file: 1 when the section
  // was found, 0 (menu unchanged) when the file has none.
  int loadItems(platform::FileHandle& file, std::string_view name);
  // Writes every entry into the window, width characters wide.
  void draw();
  // Returns the key that ended the choice; selectedItem holds the entry.
  int run();

  uint16_t normalAttr;
  uint16_t selectAttr;
  int windowId;
  uint16_t width = 0;
  int16_t itemCol;
  int16_t firstRow;
  // 32-bit: a definition file may hold 65535 entries, which 16 bits would turn negative.
  int32_t itemCount = 0;
  g_desktop* desktop;
  g_DoubleList<g_vbardata> itemList;
  int32_t selectedItem = 1;
  int32_t previousItem = 1;

 private:
  const g_vbardata& entry(int item);
  void paintEntry(int item, uint16_t attr);
  void paintEntry(int item, const g_vbardata& data, uint16_t attr);
  void showHelp(int item);
};
