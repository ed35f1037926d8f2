#include <algorithm>
#include <string>
#include <vector>

#include "browser/fd_tessary.h"
#include "browser/flag_reading.h"
#include "browser/help_texts.h"
#include "browser/node_status.h"
#include "browser/screen_layout.h"
#include "browser/text_wrap.h"
#include "menus/scroll_menu.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEsc;
constexpr int kLeftEdge = 3;
constexpr int kRightEdge = 76;
constexpr int kTopRow = 3;
constexpr int kMinimumRows = 3;
constexpr int kFirstColumn = 2;
constexpr size_t kFlagWidth = 16;
constexpr size_t kMeaningIndent = kFlagWidth + 2;
constexpr size_t kProtocolWidth = 7;
constexpr size_t kFlagContinued = 2;

std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A line wider than the window goes on under the indent: a host cut at the frame would
// send the user to a host that does not exist. Breaks come after a dot or before a colon
// where there is one, so labels and the port stay whole.
void addCutLines(std::vector<std::string>& lines, const std::string& text, size_t width,
                 size_t indent) {
  if (width <= indent) {
    lines.push_back(text);
    return;
  }
  size_t at = 0;
  size_t lead = 0;
  while (text.size() - at > width - lead) {
    const size_t room = width - lead;
    size_t end = at + room;
    for (size_t i = at + room; i > at + 1; --i) {
      if (text[i - 1] == '.' || text[i] == ':') {
        end = i;
        break;
      }
    }
    lines.push_back(std::string(lead, ' ') + text.substr(at, end - at));
    at = end;
    lead = indent;
  }
  lines.push_back(std::string(lead, ' ') + text.substr(at));
}

}  // namespace

std::vector<std::string> FDTessary::flagsWindowLines(const std::string& flags,
                                                     const std::string& systemName,
                                                     const std::string& phone, size_t width,
                                                     int16_t status) {
  std::vector<std::string> lines;
  // Above the ways in: a Down node offered for binkp without a word would be called.
  if (const char* warning = browser::statusWarning(status)) {
    addCutLines(lines, warning, width, 0);
    lines.emplace_back();
  }
  for (const browser::InternetWay& way : browser::internetWays(flags, systemName, phone)) {
    addCutLines(lines,
                padded(way.protocol, kProtocolWidth) + browser::hostPortText(way.host, way.port),
                width, kProtocolWidth);
  }
  // A flag without a host of its own would seem forgotten: say why it has no way in.
  for (const std::string& why : browser::waysWithoutHost(flags, systemName, phone)) {
    for (const std::string& line : browser::wrappedText(why, width)) lines.push_back(line);
  }
  if (!lines.empty()) lines.emplace_back();

  const size_t room = width > kMeaningIndent + 8 ? width - kMeaningIndent : 8;
  const std::vector<browser::FlagRow> rows = browser::explainFlags(flags);
  for (const browser::FlagRow& row : rows) {
    const std::vector<std::string> meaning = browser::wrappedText(row.meaning, room);
    size_t next = 0;
    if (row.flag.size() <= kFlagWidth) {
      lines.push_back(padded(row.flag, kMeaningIndent) + meaning[next++]);
    } else {
      // A long flag (a host name) keeps its own lines rather than lose its end.
      addCutLines(lines, row.flag, width, kFlagContinued);
    }
    for (; next < meaning.size(); ++next) {
      lines.push_back(std::string(kMeaningIndent, ' ') + meaning[next]);
    }
  }
  if (rows.empty()) lines.emplace_back("No flags listed");
  return lines;
}

void FDTessary::showFlags(const std::string& address, const std::string& flags,
                          const std::string& systemName, const std::string& phone, int16_t status) {
  // As wide as the screen; as tall as the lines need, within the screen. The lines wrap at
  // the width, so each layout makes its own.
  std::vector<std::string> lines;
  auto layOut = [&](int columns, int rows) {
    const int right = columns - (browser::kBaseColumns - kRightEdge);
    const int lastColumn = right - kLeftEdge - 2;
    lines = flagsWindowLines(flags, systemName, phone, static_cast<size_t>(lastColumn - 1), status);
    // A scroll bar needs three rows.
    const int wanted = std::max(static_cast<int>(lines.size()), kMinimumRows);
    return g_rect{kLeftEdge, kTopRow, right, std::min(kTopRow + wanted + 1, rows - 3)};
  };
  const g_rect at = layOut(desktop->columns, desktop->rows);
  const std::string title = " Flags of " + address + " ";
  const int window = desktop->openFixedTitledWindow(at.x1, at.y1, at.x2, at.y2, title.c_str(),
                                                    window::Align::kCentre, " T-Test, Esc to Exit ",
                                                    window::Align::kCentre);
  desktop->setPlacement(window, layOut);
  colourWindow(window, kFrameColour);
  {
    g_scrollmenu menu(desktop, window, 1, at.y2 - kTopRow - 1, 0, colours[kTextColour],
                      colours[kBarColour], colours[kFrameColour], colours[kBarColour],
                      colours[kTextColour]);
    auto fill = [&] {
      g_window w;
      desktop->findWindow(window, w);
      menu.clearLines();
      menu.clearColumns();
      menu.addColumn("Flag", kFirstColumn, w.x2 - w.x1 - 2, window::Align::kLeft);
      for (const std::string& line : lines) menu.addLine(line);
      menu.relayout(w.y2 - w.y1 - 1);
    };
    fill();
    desktop->showWindow(window);
    desktop->setRedraw(window, [&] {
      fill();
      menu.redraw();
    });
    int32_t start = g_scrollmenu::kFirstLine;
    // F1 helps, T tests the node; every other key that ends the menu leaves the window where
    // it is.
    for (int key = menu.run(start); key != kEsc; key = menu.run(start)) {
      start = menu.currentLine;
      if (key == window::keys::kF1) showHelp(browser::HelpTopic::kFlags);
      if (key == 'T' || key == 't') testNode(flags, systemName, phone);
    }
    desktop->closeWindow(window);
  }
}
