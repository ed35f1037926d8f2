#include <array>
#include <cstring>
#include <string>

#include "browser/fd_tessary.h"
#include "browser/help_texts.h"
#include "browser/network_names.h"
#include "browser/search_text.h"
#include "nodelist/front_door_node.h"
#include "window/desktop.h"
#include "window/key_codes.h"

namespace {

using window::keys::kEsc;

constexpr int kInputColumn = 12;
constexpr int kInputRow = 3;
constexpr int kInputWidth = 37;
constexpr int kInputLength = 71;
constexpr int kHelpColumn = 2;
constexpr int kHelpRow = 6;
constexpr char kHelpText[] = "Enter network address or user name search string.";

}  // namespace

FDNFind* FDTessary::promptForAddress() {
  desktop->showWindow(promptWindow);
  desktop->printAtAttr(promptWindow, "Address :", 2, 3, colours[kTextColour]);
  auto helpRow = [this](const std::string& help) {
    desktop->printPadded(promptWindow, help.c_str(), kHelpColumn, kHelpRow, colours[kTextColour],
                         desktop->windowWidth(promptWindow) - 2 - kHelpColumn + 1);
  };
  helpRow(kHelpText);

  std::array<char, kInputLength + 1> text{};
  FDNFind* chosen = nullptr;
  for (;;) {
    // A thaw during the last search may have brought another week's list.
    showListDate();
    int key = desktop->editLine(promptWindow, text.data(), kInputColumn, kInputRow, 0, kInputWidth,
                                kInputLength, colours[kEditColour], colours[kFrameColour],
                                [this](int other) {
                                  if (other == window::keys::kF1) {
                                    showHelp(browser::HelpTopic::kPrompt);
                                  }
                                });
    if (key == kEsc) {
      // A choice whose lookup failed, because the nodelist froze in between, is looked up
      // once more: after the thaw the node chosen is handed back.
      if (outcome == kOutcomeChosen) chosen = lookUpCurrent();
      break;
    }
    chosen = searchFor(text.data());
    text[0] = '\0';
    if (chosen != nullptr) break;
    // Asked again in silence, a typing slip looks like a prompt that ignored Enter, and a
    // rebuild like a node that is gone.
    const std::string why = rebuilding           ? std::string(kRebuildingText)
                            : !notListed.empty() ? notListed + " is not listed"
                                                 : std::string();
    // The reason is longer than the help row.
    if (!notListedWhy.empty()) showMessage(notListed + " is not listed: " + notListedWhy);
    if (!why.empty()) {
      helpRow(why);
      desktop->setNextKeyAction([helpRow] { helpRow(kHelpText); });
    }
  }
  desktop->setNextKeyAction(nullptr);
  helpRow(kHelpText);
  desktop->hideWindow(promptWindow);
  return chosen;
}

FDNFind* FDTessary::searchFor(const char* text) {
  runSearch(text);
  desktop->hideWindow(busyWindow);
  if (outcome != kOutcomeChosen) return nullptr;
  const uint32_t changedBefore = database->changedRecordReads();
  FDNFind* chosen = lookUpCurrent();
  // A line chosen in a list that a rebuild has since changed: the prompt says why nothing
  // was chosen.
  if (chosen == nullptr && notListed.empty() && !rebuilding) {
    if (database->isClosed()) {
      rebuilding = true;
    } else if (database->changedRecordReads() == changedBefore) {
      notListed = browser::addressText(currentAddress);
    }
  }
  return chosen;
}

FDNFind* FDTessary::lookUpCurrent() {
  if (database->isClosed()) return nullptr;
  if (findCurrent(cursor) != 0) return nullptr;
  // A list copied over the indexed one holds another node's line at this place: that must
  // never be chosen, nor written to a drop file.
  if (!database->recordIsCurrent(cursor)) {
    showMessage(database->changedFileMessage());
    return nullptr;
  }
  return &cursor;
}

int FDTessary::findCurrent(FDNFind& entry) {
  if (database->findAddress(entry, currentAddress) != 0) return 1;
  if (currentStatus < 0 || entry.entryStatus == currentStatus) return 0;
  if (database->stepNodeCursor(entry) == 0 && entry.address() == currentAddress &&
      entry.entryStatus == currentStatus) {
    return 0;
  }
  return database->findAddress(entry, currentAddress);
}

uint16_t FDTessary::runSearch(const char* text) {
  outcome = kOutcomeNextLevel;
  nextLevel = 0;
  currentAddress = AKA{};
  notListed.clear();
  notListedWhy.clear();
  zoneFilter.clear();
  currentStatus = -1;
  rebuilding = false;
  goingBack = false;

  using namespace browser;
  SearchRequest request =
      classifySearchText(text != nullptr ? text : "", AKA{homeZone, homeNet, homeNode, 0});
  // A number beyond 16 bits names nothing: do not wrap it into some other node.
  if (request.outOfRange) {
    outcome = kOutcomeAbandoned;
    notListed = text;
    return request.level;
  }

  if (!request.domain.empty() && !applyDomain(request)) {
    outcome = kOutcomeAbandoned;
    return request.level;
  }

  // The idle check may not have come since the mailer began or ended a rebuild: look now, so
  // no list is read while its files are rewritten and none is refused after they are done.
  checkFreeze(*desktop);
  if (database->isClosed()) {
    outcome = kOutcomeAbandoned;
    rebuilding = true;
    return request.level;
  }

  uint16_t level = request.level;
  AKA working = request.address;
  while (outcome == kOutcomeNextLevel) {
    if (level != kLevelHomeNet) {
      desktop->showWindow(busyWindow);
      desktop->printAt(busyWindow, "Working, please wait", 2, 2);
      // The screen reaches the terminal only at key waits; a long listing must not look hung.
      desktop->flush();
      currentAddress = working;
    } else {
      currentAddress.zone = homeZone;
      currentAddress.net = homeNet;
      level = kLevelNodes;
    }

    switch (level) {
      case kLevelUsers:
        browseUsers(request.name);
        break;
      case kLevelZones:
        browseZones();
        break;
      case kLevelNets:
        browseNets();
        break;
      case kLevelNodes:
        browseNodes();
        break;
      case kLevelPoints:
        browsePoints();
        break;
      case kLevelText:
        browseText(request.name);
        break;
      case kLevelChanges:
        browseChanges(request.name);
        break;
      case kLevelExact: {
        // A record file that changed under the index was told in a box already; the address
        // may well be listed.
        const uint32_t changedBefore = database->changedRecordReads();
        outcome = lookUpCurrent() != nullptr ? kOutcomeChosen : kOutcomeAbandoned;
        // A nodelist frozen meanwhile finds nothing: that says nothing about the address.
        if (outcome == kOutcomeAbandoned) {
          if (database->isClosed()) {
            rebuilding = true;
          } else if (database->changedRecordReads() == changedBefore) {
            notListed = browser::addressText(currentAddress);
          }
        }
        break;
      }
      default:
        outcome = kOutcomeAbandoned;
        break;
    }

    if (outcome == kOutcomeNextLevel) {
      level = nextLevel;
      if (level >= kLevelNets) working.zone = currentAddress.zone;
      if (level >= kLevelNodes) working.net = currentAddress.net;
      if (level >= kLevelPoints) working.node = currentAddress.node;
    }
  }
  return level;
}

bool FDTessary::applyDomain(browser::SearchRequest& request) {
  notListedWhy = browser::fitDomain(database->networks(), request, homeZone, zoneFilter);
  if (notListedWhy.empty()) return true;
  notListed = (request.level == browser::kLevelZones ? std::string()
                                                     : browser::addressText(request.address)) +
              "@" + request.domain;
  return false;
}
