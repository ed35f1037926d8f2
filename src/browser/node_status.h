#pragma once
// What an entry's status means for calling it, said the same way on every screen that shows
// the entry: a Down node must not be called, mail for a Hold one is held, a Pvt one has no
// published number.
#include <cstdint>
#include <string>

class FDNFind;

namespace browser {

// "Down: not to be called", "Hold: mail is held for it", "Pvt: private, no published number";
// nullptr for every other status.
const char* statusWarning(int16_t entryStatus);

// The list screens' Status column: "(Region)", "(Hub)", "(Pvt)", "(Hold)", "(Down)"; empty
// for the rest.
const char* statusTag(int16_t entryStatus);

// The details' Status row: the warning, else what the entry is (Zone, Region, Host, Hub,
// Node, Point).
std::string statusRow(const FDNFind& entry);

}  // namespace browser
