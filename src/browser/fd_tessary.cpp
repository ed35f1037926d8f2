#include "browser/fd_tessary.h"

#include <algorithm>

#include "nodelist/front_door_node.h"
#include "startup/banner.h"
#include "window/desktop.h"

namespace {

constexpr int kAlignLeft = 0;
constexpr int kAlignCentred = 1;
constexpr int kTitleWidth = 80;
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

  promptWindow =
      desktop->openFixedTitledWindow(9, 7, 71, 17, "", kAlignLeft, " Esc to Exit ", kAlignCentred);
  const int middle = desktop->middleRow();
  busyWindow = desktop->openWindow(28, middle - 2, 51, middle + 2);
  for (int id : {promptWindow, busyWindow}) colourWindow(id, kTextColour);

  // A run that starts while the mailer rebuilds the nodelist holds a closed database.
  if (database->isClosed()) {
    showTitle(frozenTitle());
  } else {
    showTitle(productTitle().c_str());
  }

  desktop->setIdleHandler([this](g_desktop& d) { checkFreeze(d); });
  desktop->setIdleInterval(freezeInterval);
}

FDTessary::~FDTessary() {
  // The desktop outlives the controller; its idle hook must not call back into it.
  desktop->setIdleHandler(nullptr);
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
  desktop->printPadded(desktop->backgroundWindow, text, 1, 1, colours[kTextColour], kTitleWidth);
}

void FDTessary::colourWindow(int window, int textRole) {
  desktop->setTextAttr(window, colours[textRole]);
  desktop->setFrameAttr(window, colours[kFrameColour]);
  desktop->setTitleAttr(window, colours[kFrameColour]);
}

void FDTessary::checkFreeze(g_desktop&) {
  switch (database->checkSemaphores()) {
    case FrontDoorNode::kFrozenNow:
    case FrontDoorNode::kStillUnusable:
      showTitle(frozenTitle());
      break;
    case FrontDoorNode::kThawed:
      showTitle(productTitle().c_str());
      break;
    default:
      break;
  }
}
