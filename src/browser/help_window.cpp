#include <algorithm>
#include <string>
#include <vector>

#include "browser/fd_tessary.h"
#include "browser/help_texts.h"
#include "menus/scroll_menu.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEsc;
constexpr int kHelpWidth = 70;
constexpr int kFirstColumn = 2;
// Rows of the screen the window leaves free above and below.
constexpr int kMargin = 2;
constexpr int kMinimumRows = 3;

}  // namespace

void FDTessary::showHelp(browser::HelpTopic topic) {
  const browser::HelpPage& page = browser::helpPage(topic);
  const int lastColumn = kHelpWidth - 3;
  const std::vector<std::string> lines =
      browser::helpLines(page, static_cast<size_t>(lastColumn - kFirstColumn));
  // Its own width on any screen, in the middle; as tall as the text, within the screen.
  auto helpAt = [&lines](int columns, int rows) {
    const int wanted = std::max(static_cast<int>(lines.size()), kMinimumRows) + 2;
    const int height = std::min(wanted, rows - 2 * kMargin);
    const int x1 = (columns - kHelpWidth) / 2 + 1;
    const int y1 = (rows - height) / 2 + 1;
    return g_rect{x1, y1, x1 + kHelpWidth - 1, y1 + height - 1};
  };
  const g_rect at = helpAt(desktop->columns, desktop->rows);
  const int window =
      desktop->openFixedTitledWindow(at.x1, at.y1, at.x2, at.y2, page.title, window::Align::kCentre,
                                     " Esc to Exit ", window::Align::kCentre);
  desktop->setPlacement(window, helpAt);
  colourWindow(window, kFrameColour);
  {
    g_scrollmenu menu(desktop, window, 1, at.y2 - at.y1 - 1, 0, colours[kTextColour],
                      colours[kBarColour], colours[kFrameColour], colours[kBarColour],
                      colours[kTextColour]);
    menu.addColumn("Help", kFirstColumn, lastColumn, window::Align::kLeft);
    for (const std::string& line : lines) menu.addLine(line);
    desktop->showWindow(window);
    desktop->setRedraw(window, [&] {
      g_window w;
      desktop->findWindow(window, w);
      menu.relayout(w.y2 - w.y1 - 1);
      menu.redraw();
    });
    int32_t start = g_scrollmenu::kFirstLine;
    while (menu.run(start) != kEsc) start = menu.currentLine;
    desktop->closeWindow(window);
  }
}
