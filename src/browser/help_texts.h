#pragma once
// What F1 shows on each screen: its keys with the codes they stand for, and what its
// columns or fields mean. Every help text is here, so a test can hold each screen to it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace browser {

enum class HelpTopic {
  kPrompt,
  kZones,
  kNets,
  kNodes,
  kPoints,
  kUsers,
  kText,
  kDetails,
  kFlags,
  kTechnical,
  kChanges,
  kHistory,
};

struct HelpKey {
  const char* name;             // as the user reads it: "Ctrl+PgUp", "0-9"
  const char* meaning;          // what it does on this screen
  std::vector<uint16_t> codes;  // the getKey codes it stands for
};

struct HelpPage {
  const char* title;
  std::vector<HelpKey> keys;
  std::vector<const char*> notes;  // lines after the keys: columns, fields, texts
};

const HelpPage& helpPage(HelpTopic topic);

// The lines of the help window: each key with its meaning, then the notes, each at most
// width characters wide.
std::vector<std::string> helpLines(const HelpPage& page, size_t width);

}  // namespace browser
