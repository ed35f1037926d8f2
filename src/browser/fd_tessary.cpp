#include "browser/fd_tessary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "browser/screen_layout.h"
#include "nodelist/front_door_node.h"
#include "startup/banner.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

// Attributes as a monochrome terminal shows them: plain, bold, reverse.
constexpr uint16_t kMonoPlain = 0x07;
constexpr uint16_t kMonoBold = 0x0F;
constexpr uint16_t kMonoReverse = 0x70;

}  // namespace

FDTessary::FDTessary(FrontDoorNode* db, g_desktop* screen, const uint16_t colourTable[kColourCount],
                     uint16_t zone, uint16_t net, uint16_t node, int freezeInterval)
    : database(db), desktop(screen), homeZone(zone), homeNet(net), homeNode(node) {
  std::copy(colourTable, colourTable + kColourCount, colours);
  // Without colours the configured ones would all look alike, the bar among them: plain text,
  // the bar and the field being edited in reverse, key names bold.
  if (desktop->monochrome()) {
    colours[kUserArrowColour] = kMonoPlain;
    colours[kEditColour] = kMonoReverse;
    colours[kTextColour] = kMonoPlain;
    colours[kFrameColour] = kMonoPlain;
    colours[kBarColour] = kMonoReverse;
    colours[kKeyNameColour] = kMonoBold;
  }

  // Both keep their size on any screen, in its middle.
  const g_rect prompt = browser::centred(g_rect{9, 7, 71, 17}, desktop->columns, desktop->rows);
  promptWindow = desktop->openFixedTitledWindow(prompt.x1, prompt.y1, prompt.x2, prompt.y2, "",
                                                window::Align::kCentre, " Esc to Exit ",
                                                window::Align::kCentre);
  const int middle = desktop->middleRow();
  const int shift = (desktop->columns - browser::kBaseColumns) / 2;
  busyWindow = desktop->openWindow(28 + shift, middle - 2, 51 + shift, middle + 2);
  for (int id : {promptWindow, busyWindow}) colourWindow(id, kTextColour);
  showListDate();

  // A run that starts while the mailer rebuilds the nodelist holds a closed database.
  if (database->isClosed()) {
    showTitle(frozenTitle());
  } else {
    showTitle(productTitle().c_str());
  }

  // A new screen size gives the background a new size: the title row comes back on it.
  desktop->setRedraw(desktop->backgroundWindow, [this] { showTitle(shownTitle.c_str()); });
  desktop->setIdleHandler([this](g_desktop& d) { checkFreeze(d); });
  desktop->setIdleInterval(freezeInterval);
}

FDTessary::~FDTessary() {
  // The desktop outlives the controller; its idle hook must not call back into it.
  desktop->setIdleHandler(nullptr);
  desktop->setRedraw(desktop->backgroundWindow, nullptr);
  desktop->closeWindow(busyWindow);
  desktop->closeWindow(promptWindow);
}

std::string FDTessary::productTitle() {
  return std::string("    Frontdoor ") + kProductName + "; " + kProductVersion + "; " + makerNotice;
}

const char* FDTessary::frozenTitle() {
  return "         Frozen due to semaphore . No Data can be returned until Thawed";
}

void FDTessary::showTitle(const char* text) {
  // The title's own copy first: text may be shownTitle itself.
  std::string title = text;
  shownTitle = std::move(title);
  desktop->printPadded(desktop->backgroundWindow, shownTitle.c_str(), 1, 1, colours[kTextColour],
                       desktop->columns);
}

void FDTessary::colourWindow(int window, int textRole) {
  desktop->setTextAttr(window, colours[textRole]);
  desktop->setFrameAttr(window, colours[kFrameColour]);
  desktop->setTitleAttr(window, colours[kFrameColour]);
}

void FDTessary::checkFreeze(g_desktop&) {
  switch (database->checkSemaphores()) {
    case FrontDoorNode::FreezeCheck::kFrozenNow:
    case FrontDoorNode::FreezeCheck::kStillUnusable:
      showTitle(frozenTitle());
      break;
    case FrontDoorNode::FreezeCheck::kThawed:
      showTitle(productTitle().c_str());
      showListDate();
      ++thawCount;
      // The rebuilt list may have changed or dropped what the screen shows.
      if (listScreens > 0) {
        listStale = true;
        desktop->queueKey(window::keys::kRefresh);
      }
      break;
    default:
      break;
  }
}

void FDTessary::showMessage(const std::string& text, const std::string& title) {
  constexpr int kLeft = 3;
  constexpr int kRight = 76;
  constexpr std::size_t kWidth = kRight - kLeft - 5;
  // Wrapped at blanks; a word longer than a line (a long path) is cut into pieces.
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    std::size_t cut = rest.size();
    if (cut > kWidth) {
      cut = rest.rfind(' ', kWidth);
      if (cut == std::string::npos || cut == 0) cut = kWidth;
    }
    lines.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  const int middle = desktop->middleRow();
  const int height = static_cast<int>(lines.size()) + 2;
  const int top = middle - height / 2 - 1;
  const int box =
      desktop->openTitledWindow(kLeft, top, kRight, top + height + 1, title.c_str(),
                                window::Align::kCentre, " Press a key ", window::Align::kCentre);
  colourWindow(box, kTextColour);
  desktop->showWindow(box);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    desktop->printCentred(box, lines[i].c_str(), static_cast<int>(i) + 2);
  }
  while (desktop->getKey(0) == window::keys::kRefresh) {
  }
  desktop->closeWindow(box);
}

std::string FDTessary::listDate(std::string_view line) {
  std::string date;
  const std::size_t dash = line.find(" -- ");
  if (dash != std::string_view::npos) {
    const std::string_view head = line.substr(0, dash);
    const std::size_t forAt = head.rfind(" for ");
    if (forAt != std::string_view::npos) date = std::string(head.substr(forAt + 5));
  }
  std::string day;
  const std::size_t dayAt = line.find("Day number ");
  if (dayAt != std::string_view::npos) {
    for (std::size_t i = dayAt + 11; i < line.size() && day.size() < 3; ++i) {
      if (line[i] < '0' || line[i] > '9') break;
      day.push_back(line[i]);
    }
  }
  // A byte of the file must not drive the screen.
  for (char& c : date) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (date.empty() && day.empty()) return {};
  if (date.empty()) return "Nodelist of day " + day;
  return "Nodelist of " + date + (day.empty() ? "" : " (day " + day + ")");
}

void FDTessary::showListDate() {
  constexpr char kFrameLine = '\xC4';
  g_window w;
  if (!desktop->findWindow(promptWindow, w)) return;
  const int width = w.x2 - w.x1 + 1;
  std::string text = listDate(database->nodelistFirstLine());
  if (!text.empty()) text = " " + text + " ";
  const auto room = static_cast<std::size_t>(std::max(width - 4, 0));
  if (text.size() > room) text.resize(room);
  if (text == listDateTitle) return;
  listDateTitle = text;
  desktop->setTitle(promptWindow, text.c_str());
  // A frame on screen now gets the new title over the old one.
  if (w.shown != 0) {
    const std::string line(static_cast<std::size_t>(std::max(width - 2, 0)), kFrameLine);
    desktop->printInFrame(promptWindow, line.c_str(), 1, colours[kFrameColour]);
    if (!text.empty()) {
      desktop->printInFrame(promptWindow, text.c_str(), (width - static_cast<int>(text.size())) / 2,
                            colours[kFrameColour]);
    }
  }
}
