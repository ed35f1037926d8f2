// The window of a node test: one row per way in and address as each finishes, then what the
// answering side said of itself. The tests run beside the key wait; Esc ends them all.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "browser/fd_tessary.h"
#include "browser/node_test.h"
#include "browser/screen_layout.h"
#include "browser/search_text.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEsc;
constexpr int kLeftEdge = 3;
constexpr int kRightEdge = 76;
constexpr int kTopRow = 3;
constexpr int kFirstColumn = 2;
// Often enough that a finished row shows at once, seldom enough to cost nothing.
constexpr int kPollMs = 5;

int utcSecondOfDay() {
  const std::time_t now = std::time(nullptr);
  constexpr std::time_t kSecondsPerDay = 86400;
  return static_cast<int>(now % kSecondsPerDay);
}

}  // namespace

void FDTessary::testNode(const std::string& flags, const std::string& systemName,
                         const std::string& phone) {
  const AKA listed = currentAddress;
  browser::NodeTest test({listed, flags, systemName, phone},
                         browser::identityOf(*database, {homeZone, homeNet, homeNode, 0}),
                         browser::testTimeout());
  const std::string address = browser::addressText(listed);
  const std::string title = " Test of " + address + " ";
  // As wide and tall as the screen, with the margins the flags window keeps.
  auto placement = [](int columns, int rows) {
    return g_rect{kLeftEdge, kTopRow,
                  std::max(kLeftEdge + 20, columns - (browser::kBaseColumns - kRightEdge)),
                  std::max(kTopRow + 4, rows - 3)};
  };
  const g_rect at = placement(desktop->columns, desktop->rows);
  const int window = desktop->openFixedTitledWindow(at.x1, at.y1, at.x2, at.y2, title.c_str(),
                                                    window::Align::kCentre, " Esc to Exit ",
                                                    window::Align::kCentre);
  desktop->setPlacement(window, placement);
  colourWindow(window, kFrameColour);
  desktop->showWindow(window);

  std::vector<std::string> lines;
  std::vector<browser::TestRow> rows;
  if (!test.hasWays()) {
    lines.push_back("No Internet way in is listed for " + address);
  } else {
    lines.emplace_back("Testing ...");
    test.start();
  }
  int top = 0;
  bool finished = !test.hasWays();
  auto draw = [&] {
    const int width = desktop->windowWidth(window) - 2 - 2 * (kFirstColumn - 1);
    const int height = desktop->windowHeight(window) - 2;
    for (int r = 0; r < height; ++r) {
      const size_t line = static_cast<size_t>(top) + static_cast<size_t>(r);
      const std::string& text = line < lines.size() ? lines[line] : std::string();
      desktop->printPadded(window, text.c_str(), kFirstColumn, r + 1, colours[kTextColour], width);
    }
  };
  draw();
  desktop->setRedraw(window, draw);

  for (;;) {
    const std::optional<uint16_t> key = desktop->getKeyWithin(finished ? 1000 : kPollMs);
    if (key) {
      if (*key == kEsc) break;
      const int height = desktop->windowHeight(window) - 2;
      const int last = std::max(0, static_cast<int>(lines.size()) - height);
      if (*key == window::keys::kDown) top = std::min(top + 1, last);
      if (*key == window::keys::kUp) top = std::max(top - 1, 0);
      if (*key == window::keys::kPgDn) top = std::min(top + height, last);
      if (*key == window::keys::kPgUp) top = std::max(top - height, 0);
      draw();
      continue;
    }
    if (finished) continue;
    std::vector<browser::TestRow> fresh = test.take();
    const bool over = test.done() && fresh.empty();
    if (fresh.empty() && !over) continue;
    // Rows stay above the line that says the test goes on; the answers come at the end.
    lines.pop_back();
    for (browser::TestRow& row : fresh) {
      std::string line = browser::rowLine(row);
      if (row.result.outcome != binkp::Outcome::kAnswers) {
        const std::string note = browser::offlineNote(flags, listed.zone, utcSecondOfDay());
        if (!note.empty()) line += "; " + note;
      }
      lines.push_back(std::move(line));
      rows.push_back(std::move(row));
    }
    if (over) {
      finished = true;
      // The verdict right below the rows, where it is seen without scrolling.
      lines.emplace_back();
      lines.push_back(browser::testSummary(rows));
      for (const browser::TestRow& row : rows) {
        const std::vector<std::string> answer = browser::answerLines(row, listed);
        if (answer.empty()) continue;
        lines.emplace_back();
        lines.insert(lines.end(), answer.begin(), answer.end());
      }
    } else {
      lines.emplace_back("Testing ...");
    }
    draw();
  }
  // Esc ends every test still running at once: the window goes before they are done.
  test.cancel();
  desktop->closeWindow(window);
  desktop->flush();
}
