#pragma once
// The one object behind every browser screen: the address prompt and the busy box, the
// remembered list positions, the cursor every search runs on (and which finally holds the
// chosen entry), and the freeze watch on the title row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/aka.h"
#include "nodelist/fdn_find.h"

class FrontDoorNode;
class g_desktop;
namespace browser {
enum class HelpTopic;
struct SearchRequest;
}  // namespace browser
namespace nodelist {
struct History;
}

class FDTessary {
 public:
  static constexpr int kColourCount = 11;

  // What the last list screen answered.
  static constexpr uint16_t kOutcomeNextLevel = 0;
  static constexpr uint16_t kOutcomeAbandoned = 1;
  static constexpr uint16_t kOutcomeChosen = 2;

  // Colour table entries by role.
  static constexpr int kUserArrowColour = 1;
  static constexpr int kEditColour = 3;
  static constexpr int kTextColour = 7;
  static constexpr int kFrameColour = 8;
  static constexpr int kBarColour = 9;
  static constexpr int kKeyNameColour = 10;

  // freezeInterval: seconds between two checks of the mailer's semaphores.
  FDTessary(FrontDoorNode* database, g_desktop* desktop, const uint16_t colourTable[kColourCount],
            uint16_t homeZone, uint16_t homeNet, uint16_t homeNode, int freezeInterval);
  ~FDTessary();
  FDTessary(const FDTessary&) = delete;
  FDTessary& operator=(const FDTessary&) = delete;

  // Idle hook: lets go of the database while the mailer rebuilds it, and says so.
  void checkFreeze(g_desktop& screen);

  // Address prompt and search dispatch. Each hands back the cursor on the chosen entry,
  // or nullptr when nothing was chosen.
  FDNFind* promptForAddress();
  FDNFind* searchFor(const char* text);
  FDNFind* lookUpCurrent();
  uint16_t runSearch(const char* text);

  // List screens; each answers through outcome, nextLevel and currentAddress.
  void browseUsers(const std::string& searchName);
  void browseZones();
  void browseNets();
  void browseNodes();
  void browsePoints();
  // Every entry whose system name, location, sysop or flags hold the text.
  void browseText(const std::string& text);
  // The changes of the newest lists whose address addressText names ("!" at the prompt).
  void browseChanges(const std::string& addressText);
  // Every change of one entry since the history began (H in the detail window).
  void showNodeHistory(const AKA& address);
  void showNothingFound(int level);
  // A box with the text, wrapped to its width, until a key.
  void showMessage(const std::string& text, const std::string& title = "");
  static const char* statusText(const FDNFind& entry);

  // Detail windows. showDetails gives 1 when Enter chose the entry there.
  int showDetails();
  void showTechnicalInfo(FDNFind& entry);
  // Every flag of an entry with its meaning, the ways in over the Internet at the top.
  // status: the entry's, whose warning (Down, Hold, Pvt) comes first.
  void showFlags(const std::string& address, const std::string& flags,
                 const std::string& systemName, const std::string& phone, int16_t status = 0);
  // Tests the ways in over the Internet of currentAddress (T in the detail and flags windows).
  void testNode(const std::string& flags, const std::string& systemName, const std::string& phone);
  // The lines of that window, each at most width characters wide.
  static std::vector<std::string> flagsWindowLines(const std::string& flags,
                                                   const std::string& systemName,
                                                   const std::string& phone, size_t width,
                                                   int16_t status = 0);

  // The help window of a screen (F1), until Esc.
  void showHelp(browser::HelpTopic topic);

  // "Nodelist of Friday, August 21, 2026 (day 233)" from a list's first line
  // (";A FidoNet Nodelist for Friday, August 21, 2026 -- Day number 233 : 12345"); empty when
  // it names neither a date nor a day.
  static std::string listDate(std::string_view firstLine);
  // The stored list's date in the prompt window's top frame.
  void showListDate();

  // The title row texts.
  static std::string productTitle();
  static const char* frozenTitle();

  FrontDoorNode* database;
  g_desktop* desktop;
  uint16_t colours[kColourCount] = {};
  int busyWindow = 0;
  int promptWindow = 0;
  int messageWindow = 0;
  FDNFind cursor;
  uint16_t homeZone;
  uint16_t homeNet;
  uint16_t homeNode;
  int32_t zoneListPosition = 0;
  int32_t netListPosition = 0;
  int32_t nodeListPosition = 0;
  // Which list a remembered position was left in: the zone of the net list, zone and net
  // of the node list.
  AKA netListScope;
  AKA nodeListScope;
  // Set by Left (and by an empty point list): the next list puts its bar on this entry.
  bool goingBack = false;
  AKA backFrom;
  uint16_t outcome = kOutcomeNextLevel;
  uint16_t nextLevel = 0;
  AKA currentAddress;
  // The status of the list line of currentAddress; -1 when it came from no line. Two entries
  // may share an address (a Region numbered like its zone): the line names the one it shows.
  int16_t currentStatus = -1;
  // The entry of currentAddress, of two with that address the one of currentStatus; 0 when
  // found.
  int findCurrent(FDNFind& entry);
  // The address the last search looked up and did not find; empty when it found one or
  // was no lookup.
  std::string notListed;
  // Why notListed names nothing, when it is more than not being in the list ("zone 21 is
  // fsxNet, not FidoNet"); empty otherwise.
  std::string notListedWhy;
  // "@domain" alone lists that network's zones only; empty: every zone.
  std::vector<uint16_t> zoneFilter;
  // List screens open (a list under details counts); after a thaw they read their lines
  // again, the details their entry.
  int listScreens = 0;
  bool listStale = false;
  // Thaws seen so far: a window open across one shows what the rebuilt nodelist holds.
  uint32_t thawCount = 0;
  // The prompt window's title, as last set.
  std::string listDateTitle;
  // The last search met a nodelist being rebuilt: it could not look at all.
  bool rebuilding = false;
  static constexpr const char* kRebuildingText =
      "The nodelist is being rebuilt; try again in a moment";
  // What the title row says now, for drawing it again on a new screen size.
  std::string shownTitle;

 private:
 public:
  struct ListScreen;

 private:
  // HISTORY of the database, after telling the user why there is none to show.
  nodelist::History loadHistory();
  // Opens the list window, fills it from the first search and runs it until one of the
  // screen's ending keys; returns that key, or -1 when nothing was found.
  int runListScreen(const ListScreen& screen, int32_t* position, AKA* positionScope);
  int32_t startLine(const ListScreen& screen, const std::vector<AKA>& lines,
                    const int32_t* position, const AKA* positionScope) const;
  void goBackFrom(const AKA& address);
  // The text typed to find a line, in the list's bottom frame until the next key.
  void showJumpText(int window, const std::string& typed);
  void showTitle(const char* text);
  // " (fsxNet) " after a list's title when networks are shown, else " ".
  std::string networkInTitle(uint16_t zone) const;
  // "@domain" of the last search: false, with notListed and its reason set, when the domain
  // does not hold the address's zone; an address without a zone gets the domain's.
  bool applyDomain(browser::SearchRequest& request);
  // Text in the given colour role, frame and title in the frame colour.
  void colourWindow(int window, int textRole);
};
