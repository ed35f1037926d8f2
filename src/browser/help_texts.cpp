#include "browser/help_texts.h"

#include <algorithm>
#include <cstring>

#include "browser/text_wrap.h"
#include "window/key_codes.h"

namespace browser {

namespace {

namespace keys = window::keys;

std::vector<uint16_t> range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> codes;
  for (unsigned c = first; c <= last; ++c) codes.push_back(static_cast<uint16_t>(c));
  return codes;
}

std::vector<uint16_t> letters() {
  std::vector<uint16_t> codes = range('A', 'Z');
  const std::vector<uint16_t> small = range('a', 'z');
  codes.insert(codes.end(), small.begin(), small.end());
  return codes;
}

// What the prompt's field takes as typed text: every character, Tab too.
std::vector<uint16_t> typing() {
  std::vector<uint16_t> codes = range(' ', 0xFF);
  codes.push_back(keys::kTab);
  return codes;
}

// The keys of every list, with what Esc, Enter and Tab do there.
std::vector<HelpKey> listKeys(std::vector<HelpKey> own) {
  std::vector<HelpKey> k = {
      {"Up, Down", "move the bar a line", {keys::kUp, keys::kDown}},
      {"PgUp, PgDn", "move a page", {keys::kPgUp, keys::kPgDn}},
      {"Home, End", "first or last line on the page", {keys::kHome, keys::kEnd}},
      {"Ctrl+PgUp, Ctrl+PgDn", "first or last entry", {keys::kCtrlPgUp, keys::kCtrlPgDn}},
      {"Enter", "choose the entry under the bar", {keys::kEnter}},
      {"Tab", "the entry's details (Enter there chooses it)", {keys::kTab}},
      {"Esc", "leave the list, nothing chosen", {keys::kEsc}},
  };
  k.insert(k.end(), own.begin(), own.end());
  k.push_back({"Mouse",
               "a click puts the bar on a line, a second click chooses it; the wheel "
               "scrolls; the right button is Esc",
               {}});
  k.push_back({"F1", "this help", {keys::kF1}});
  return k;
}

HelpKey jumpToNumber() {
  return {"0-9",
          "typed in a row, go to the first entry whose number begins so (shown in the "
          "bottom frame)",
          range('0', '9')};
}

// Built on first use: a batch run shows no help and should not build it.
const HelpPage& promptPage() {
  static const HelpPage page = {
      " Address prompt ",
      {
          {"Enter",
           "search for the text; an address that is listed is chosen at once",
           {keys::kEnter}},
          {"Esc", "end, nothing chosen", {keys::kEsc}},
          {"Typing", "the text to search for (the forms below)", typing()},
          {"Left, Right", "move in the text", {keys::kLeft, keys::kRight}},
          {"Home, End", "start or end of the text", {keys::kHome, keys::kEnd}},
          {"Backspace, Del", "delete before or under the cursor", {keys::kBackspace, keys::kDel}},
          {"Ins", "insert or type over", {keys::kIns}},
          {"F1", "this help", {keys::kF1}},
      },
      {
          "The text finds:",
          "  2:280/100, 280/100, 100, .7   that node or point",
          "  2:280                         the net's own entry, 2:280/0",
          "  ?:                            the zones",
          "  2:?                           the nets of zone 2",
          "  2:280/?                       the nodes of net 2:280",
          "  2:280/100.?                   the points of 2:280/100",
          "  (nothing)                     the nodes of the own net",
          "  smith, John Smith             the users whose name begins so",
          "  =moscow, =binkp.net           every entry whose system name, location,",
          "                                sysop or flags hold the text, in any case",
          "  21:1/101@fsxnet, @fsxnet      that address of the network, its zones",
          "  !, !2:280/?, !2:280/100       what the newest list changed: every entry,",
          "                                a net's, one entry's",
          "Parts left out are those of the own address.",
      },
  };
  return page;
}

const HelpPage& zonesPage() {
  static const HelpPage page = {
      " Zones ",
      listKeys({{"Right", "the nets of the zone", {keys::kRight}}, jumpToNumber()}),
      {
          "Zone       the zone number",
          "Network    the network the zone belongs to (a database of several)",
          "ZC         the zone coordinator (the sysop of the zone's entry)",
          "Zone Name  the system name of the zone's entry",
      },
  };
  return page;
}

const HelpPage& netsPage() {
  static const HelpPage page = {
      " Nets ",
      listKeys({{"Left", "back to the zones", {keys::kLeft}},
                {"Right", "the nodes of the net", {keys::kRight}},
                jumpToNumber()}),
      {
          "Net        the net number (the zone's own entry and the regions among them)",
          "NC         the net coordinator (the sysop of the net's entry)",
          "Net Name   the system name of the net's entry",
          "Status     Region, Hub, Pvt (no phone), Hold (no mail now), Down",
      },
  };
  return page;
}

const HelpPage& nodesPage() {
  static const HelpPage page = {
      " Nodes ",
      listKeys({{"Left", "back to the nets", {keys::kLeft}},
                {"Right", "the points of the node", {keys::kRight}},
                jumpToNumber()}),
      {
          "Node         the node number (0: the net's own entry)",
          "Sysop        who runs the system",
          "System Name  the name of the system",
          "Status       Hub, Pvt (no phone), Hold (no mail now), Down",
      },
  };
  return page;
}

const HelpPage& pointsPage() {
  static const HelpPage page = {
      " Points ",
      listKeys({{"Left", "back to the nodes", {keys::kLeft}}, jumpToNumber()}),
      {
          "Point        the point number (0: the node itself)",
          "Sysop        who runs the point",
          "System Name  the name of the point's system",
      },
  };
  return page;
}

const HelpPage& usersPage() {
  static const HelpPage page = {
      " Users ",
      listKeys({{"A-Z",
                 "typed in a row, go to the first user whose name begins so (shown in the "
                 "bottom frame)",
                 letters()}}),
      {
          "Name         the sysop's name",
          "Address      the node or point the sysop runs",
          "System Name  the name of that system",
          "Status       Region, Hub, Pvt (no phone), Hold (no mail now), Down",
      },
  };
  return page;
}

const HelpPage& textPage() {
  static const HelpPage page = {
      " Entries found ",
      listKeys({}),
      {
          "Every entry whose system name, location, sysop or flags hold the text.",
          "Address      the node or point",
          "System Name  the name of the system",
          "Location     where it is",
          "Sysop        who runs it",
          "Status       Region, Hub, Pvt (no phone), Hold (no mail now), Down",
      },
  };
  return page;
}

const HelpPage& detailsPage() {
  static const HelpPage page = {
      " Details ",
      {
          {"Enter", "choose this entry", {keys::kEnter}},
          {"Esc", "back to the list", {keys::kEsc}},
          {"F, F3", "every flag with its meaning", {'F', 'f', keys::kF3}},
          {"T", "test the node's ways in over the Internet", {'T', 't'}},
          {"H",
           "the entry's history: first seen, every change, removed and added again",
           {'H', 'h'}},
          {"?", "where the entry is kept in the database", {'?'}},
          {"F1", "this help", {keys::kF1}},
      },
      {
          "Site   the system name, below it the location",
          "SysOp  who runs the system",
          "Speed  the highest speed listed, in bits per second",
          "Phone  the number as listed; below it, in brackets, as it would be dialled",
          "Cost   what a call costs, from the phone table",
          "Flags  as listed; a \xAF at the end means there are more than fit",
          "Status what the entry is; Down: not to be called, Hold: mail is held, Pvt: no number",
          "The top frame names the entry and, on the right, the hub it belongs to.",
      },
  };
  return page;
}

const HelpPage& flagsPage() {
  static const HelpPage page = {
      " Flags ",
      {
          {"Up, Down", "move a line", {keys::kUp, keys::kDown}},
          {"PgUp, PgDn", "move a page", {keys::kPgUp, keys::kPgDn}},
          {"Home, End", "first or last line on the page", {keys::kHome, keys::kEnd}},
          {"Ctrl+PgUp, Ctrl+PgDn", "first or last line", {keys::kCtrlPgUp, keys::kCtrlPgDn}},
          {"Esc", "back to the details", {keys::kEsc}},
          {"T", "test the node's ways in over the Internet", {'T', 't'}},
          {"Mouse", "a click puts the bar on a line; the wheel scrolls", {}},
          {"F1", "this help", {keys::kF1}},
      },
      {
          "At the top, a Down, Hold or Pvt entry's status; then the ways in over the",
          "Internet: protocol, host and port, and why a flag without a host has none.",
          "Then every flag of the entry with what it means.",
      },
  };
  return page;
}

const HelpPage& technicalPage() {
  static const HelpPage page = {
      " Technical Info ",
      {
          {"Enter, Esc", "back to the details", {keys::kEnter, keys::kEsc}},
          {"F1", "this help", {keys::kF1}},
      },
      {
          "NLDBRevision  the revision of the nodelist database",
          "IsFDA         kept in the node database (FDNODE.FDA) rather than a list",
          "NLDBOffset    which file holds the record, and where in it",
          "Storage       that file: Official (the nodelist), Internal, Private, Point",
          "IDXOffset     the entry's place in the index",
          "Page, Record  the index page and the entry on it",
      },
  };
  return page;
}

const HelpPage& changesPage() {
  static const HelpPage page = {
      " Changes ",
      listKeys({}),
      {
          "What the newest list changed, from HISTORY, which tessary-compile keeps.",
          "             + added, - removed, ~ changed",
          "Address      the node or point",
          "System Name  the name of the system (a removed one's last known)",
          "Changed      the fields that changed; a removed entry's last known fields",
          "Enter and Tab on a removed entry show what it was.",
      },
  };
  return page;
}

const HelpPage& historyPage() {
  static const HelpPage page = {
      " History ",
      {
          {"Up, Down", "move a line", {keys::kUp, keys::kDown}},
          {"PgUp, PgDn", "move a page", {keys::kPgUp, keys::kPgDn}},
          {"Esc", "back to the details", {keys::kEsc}},
          {"F1", "this help", {keys::kF1}},
      },
      {
          "List  the list (network, day number, date) that brought the change",
          "What  first seen, changed, removed or added again; below it each field",
          "      with its old and new value",
          "An entry listed before the oldest list kept is listed already there.",
      },
  };
  return page;
}

}  // namespace

const HelpPage& helpPage(HelpTopic topic) {
  switch (topic) {
    case HelpTopic::kPrompt:
      return promptPage();
    case HelpTopic::kZones:
      return zonesPage();
    case HelpTopic::kNets:
      return netsPage();
    case HelpTopic::kNodes:
      return nodesPage();
    case HelpTopic::kPoints:
      return pointsPage();
    case HelpTopic::kUsers:
      return usersPage();
    case HelpTopic::kText:
      return textPage();
    case HelpTopic::kDetails:
      return detailsPage();
    case HelpTopic::kFlags:
      return flagsPage();
    case HelpTopic::kTechnical:
      return technicalPage();
    case HelpTopic::kChanges:
      return changesPage();
    case HelpTopic::kHistory:
      return historyPage();
  }
  return promptPage();
}

std::vector<std::string> helpLines(const HelpPage& page, size_t width) {
  constexpr size_t kKeyWidth = 22;
  std::vector<std::string> lines;
  for (const HelpKey& key : page.keys) {
    const size_t room = width > kKeyWidth + 8 ? width - kKeyWidth : 8;
    const std::vector<std::string> meaning = wrappedText(key.meaning, room);
    std::string first = key.name;
    first.resize(std::max(first.size() + 1, kKeyWidth), ' ');
    lines.push_back(first + meaning[0]);
    for (size_t i = 1; i < meaning.size(); ++i) {
      lines.push_back(std::string(kKeyWidth, ' ') + meaning[i]);
    }
  }
  if (!page.notes.empty()) lines.emplace_back();
  for (const char* note : page.notes) {
    // A note that fits keeps its own spacing: the table of forms lines up.
    if (std::strlen(note) <= width) {
      lines.emplace_back(note);
      continue;
    }
    for (const std::string& piece : wrappedText(note, width)) lines.push_back(piece);
  }
  return lines;
}

}  // namespace browser
