#include <cinttypes>
#include <cstdio>
#include <string>

#include "browser/fd_tessary.h"
#include "browser/help_texts.h"
#include "browser/network_names.h"
#include "browser/node_status.h"
#include "browser/screen_layout.h"
#include "browser/search_text.h"
#include "nodelist/dial_string.h"
#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEnter;
using window::keys::kEsc;
using window::keys::kF1;
using window::keys::kF3;
using window::keys::kRefresh;

constexpr int kValueColumn = 12;
constexpr int kDialColumn = 14;
constexpr char kMoreMark = '\xAF';  // », CP437

bool opensFlags(int key) { return key == 'F' || key == 'f' || key == kF3; }

std::string text(const char* value) { return value != nullptr ? value : ""; }

// Interior cells from col to the right frame: a longer value would wrap into the frame.
std::string fitted(std::string value, int interiorWidth, int col, int reserve = 0) {
  const int room = interiorWidth - col + 1 - reserve;
  if (room <= 0) return {};
  if (static_cast<int>(value.size()) > room) value.resize(static_cast<size_t>(room));
  return value;
}

const char* storageName(uint8_t storage) {
  switch (storage) {
    case FrontDoorNode::kStorageNodelist:
      return "Official";
    case FrontDoorNode::kStorageNodeData:
      return "Internal";
    case FrontDoorNode::kStorageNetList:
      return "Private";
    case FrontDoorNode::kStoragePointList:
      return "Point";
    default:
      return "Unknown";
  }
}

}  // namespace

int FDTessary::showDetails() {
  // As wide as the screen, as high as on 80 x 25, a little above the middle.
  auto detailsAt = [](int columns, int rows) {
    const int m = rows / 2 - 3;
    return g_rect{3, m - 1, columns - 4, m + 9};
  };
  auto noInformationAt = [](int columns, int rows) {
    const int m = rows / 2 - 3;
    return g_rect{3, m - 2, columns - 4, m + 2};
  };

  // With its domain where the database holds several networks.
  const std::string address = browser::fullAddressText(database->networks(), currentAddress);
  const std::string title = " " + address + " ";

  // A cursor of its own: the list screen is still walking the controller's.
  FDNFind entry;
  if (findCurrent(entry) != 0) {
    const g_rect at = noInformationAt(desktop->columns, desktop->rows);
    const int box = desktop->openFixedTitledWindow(at.x1, at.y1, at.x2, at.y2, title.c_str(),
                                                   window::Align::kCentre, " Press a key ",
                                                   window::Align::kCentre);
    desktop->setPlacement(box, noInformationAt);
    colourWindow(box, kFrameColour);
    desktop->showWindow(box);
    // The line was in the list: a rebuild took the entry away, or is taking place now.
    const std::string why =
        database->isClosed() ? std::string(kRebuildingText) : address + " is no longer listed";
    auto say = [&] { desktop->printCentredAttr(box, why.c_str(), 2, colours[kTextColour]); };
    say();
    desktop->setRedraw(box, say);
    while (desktop->getKey(0) == kRefresh) {
    }
    desktop->closeWindow(box);
    return 0;
  }

  // Another node's line, from a list copied over the indexed one, is never shown as this one.
  if (!database->recordIsCurrent(entry)) {
    showMessage(database->changedFileMessage(), title);
    return 0;
  }

  const uint16_t hubNet = entry.kind != 0 ? entry.hubNet : 0;
  const uint16_t hubNode = entry.kind != 0 ? entry.hubNode : 0;
  const g_rect at = detailsAt(desktop->columns, desktop->rows);
  const int window = desktop->openFixedTitledWindow(
      at.x1, at.y1, at.x2, at.y2, title.c_str(),
      hubNet == 0 && hubNode == 0 ? window::Align::kCentre : window::Align::kLeft,
      " Enter to Select, F-Flags, T-Test, Esc to Exit ", window::Align::kCentre);
  desktop->setPlacement(window, detailsAt);
  colourWindow(window, kFrameColour);
  desktop->showWindow(window);

  // The accessors share one record buffer: take each text before the next is read.
  const std::string systemName = text(entry.systemName());
  const std::string location = text(entry.location());
  const std::string sysop = text(entry.sysopName());
  // Wider than 80 columns, the raw list's texts whole where its line holds more.
  const std::string wholeSystemName = entry.wholeSystemName();
  const std::string wholeLocation = entry.wholeLocation();
  const std::string wholeSysop = entry.wholeSysopName();
  const std::string speed = std::to_string(entry.baudRate());
  const std::string phone = text(entry.phone());
  const std::string flags = text(entry.flags());
  nodelist::DialString dial{};
  const int16_t cost = entry.cost(&dial);
  dial.back() = '\0';
  const std::string dialString = dial.data();
  const std::string status = browser::statusRow(entry);

  auto draw = [&] {
    const int label = colours[kTextColour];
    desktop->printAtAttr(window, "Site:", 6, 1, label);
    desktop->printAtAttr(window, "SysOp:", 5, 3, label);
    desktop->printAtAttr(window, "Speed:", 5, 4, label);
    desktop->printAtAttr(window, "Phone:", 5, 5, label);
    desktop->printAtAttr(window, "Cost:", 6, 7, label);
    desktop->printAtAttr(window, "Flags:", 5, 8, label);
    desktop->printAtAttr(window, "Status:", 4, 9, label);

    const int width = desktop->windowWidth(window);
    const int interior = width - 2;
    if (hubNet != 0) {
      const std::string hub = " Hub " + std::to_string(currentAddress.zone) + ":" +
                              std::to_string(hubNet) + "/" + std::to_string(hubNode) + " ";
      desktop->printInFrame(window, hub.c_str(), width - static_cast<int>(hub.size()) - 1,
                            colours[kFrameColour]);
    }

    auto value = [&](int row, const std::string& v) {
      desktop->printAtAttr(window, fitted(v, interior, kValueColumn).c_str(), kValueColumn, row,
                           colours[kTextColour]);
    };
    const bool whole = browser::showsWholeTexts(desktop->columns);
    value(1, whole ? wholeSystemName : systemName);
    value(2, whole ? wholeLocation : location);
    value(3, whole ? wholeSysop : sysop);
    value(4, speed);
    value(5, phone);
    value(9, status);
    std::string shownFlags = fitted(flags, interior, kValueColumn);
    if (shownFlags.size() < flags.size() && !shownFlags.empty()) {
      // Cut flags say so, and the flags window has them all.
      shownFlags.back() = kMoreMark;
    }
    value(8, shownFlags);

    desktop->printAtAttr(window, "(", kValueColumn, 6, colours[kTextColour]);
    const std::string dialed = fitted(dialString, interior, kDialColumn, 2) + " )";
    desktop->printAtAttr(window, dialed.c_str(), kDialColumn, 6, colours[kTextColour]);
    value(7, std::to_string(static_cast<uint16_t>(cost)));
  };
  draw();
  desktop->setRedraw(window, draw);

  const uint32_t thawsAtOpen = thawCount;
  int key = 0;
  for (;;) {
    key = desktop->getKey(kEsc, kEnter, '?', 'F', 'f', kF3, kF1, 'T', 't', 'H', 'h', kRefresh);
    if (key == kF1) {
      showHelp(browser::HelpTopic::kDetails);
    } else if (key == '?') {
      showTechnicalInfo(entry);
    } else if (opensFlags(key)) {
      showFlags(address, flags, systemName, phone, entry.entryStatus);
    } else if (key == 'T' || key == 't') {
      testNode(flags, systemName, phone);
    } else if (key == 'H' || key == 'h') {
      showNodeHistory(entry.address());
    } else if (key == kEnter || key == kEsc) {
      break;
    }
    // Thawed, here or in a window opened from here: the entry as the rebuilt nodelist has
    // it, or that it is gone.
    if (thawCount != thawsAtOpen) {
      desktop->closeWindow(window);
      return showDetails();
    }
    // A left click (0) ends the wait without choosing: wait again.
  }
  desktop->closeWindow(window);
  return key == kEnter ? 1 : 0;
}

void FDTessary::showTechnicalInfo(FDNFind& entry) {
  const int middle = desktop->middleRow();
  const int shift = (desktop->columns - browser::kBaseColumns) / 2;
  const int window = desktop->openFixedTitledWindow(23 + shift, middle - 6, 56 + shift, middle + 4,
                                                    "Technical Info", window::Align::kCentre,
                                                    " Esc to Exit ", window::Align::kCentre);
  colourWindow(window, kFrameColour);
  desktop->showWindow(window);

  const int attr = colours[kTextColour];
  desktop->printAtAttr(window, "NLDBRevision:", 5, 2, attr);
  desktop->printAtAttr(window, "IsFDA:", 12, 3, attr);
  desktop->printAtAttr(window, "NLDBOffset:", 7, 4, attr);
  desktop->printAtAttr(window, "Storage:", 10, 5, attr);
  desktop->printAtAttr(window, "IDXOffset:", 8, 6, attr);
  desktop->printAtAttr(window, "Page:", 13, 7, attr);
  desktop->printAtAttr(window, "Record:", 11, 8, attr);

  const uint32_t recordRef = entry.recordRef;
  const uint8_t storage = nodelist::format::RecordRef(recordRef).storage();
  const nodelist::format::EntryRef reference(entry.internalReference());
  char buffer[32];
  auto value = [&](int row, const char* v) { desktop->printAtAttr(window, v, 20, row, attr); };

  std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(database->nldbRevision));
  value(2, buffer);
  value(3, storage == FrontDoorNode::kStorageNodeData ? "Yes" : "No");
  std::snprintf(buffer, sizeof buffer, "%08" PRIX32, recordRef);
  value(4, buffer);
  value(5, storageName(storage));
  std::snprintf(buffer, sizeof buffer, "%08" PRIX32, reference.raw());
  value(6, buffer);
  std::snprintf(buffer, sizeof buffer, "%" PRIu32, reference.page());
  value(7, buffer);
  std::snprintf(buffer, sizeof buffer, "%" PRIu32, reference.entry());
  value(8, buffer);

  // A left click (0) ends the wait too: only Enter and Esc close the window.
  for (;;) {
    const int key = desktop->getKey(kEnter, kEsc, kF1);
    if (key == kF1) showHelp(browser::HelpTopic::kTechnical);
    if (key == kEnter || key == kEsc) break;
  }
  desktop->closeWindow(window);
}
