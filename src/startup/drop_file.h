#pragma once
// The drop file leaves the outcome of a run for a batch file or a mailer front end: "0" when
// nothing was chosen, else "1" and the chosen node's address, details, cost and dial string.
// Lines end in a carriage return alone.
#include <cstdint>
#include <string>
#include <string_view>

#include "nodelist/aka.h"
#include "startup/exit_codes.h"

class FDNFind;

struct DropRecord {
  AKA address;
  std::string systemName;
  std::string location;
  std::string sysopName;
  uint32_t baudRate = 0;
  int16_t cost = -1;
  std::string phone;
  std::string dialString;
  std::string flags;
};

// The file's bytes; nothing chosen (nullptr) gives "0\r". writeDropFile makes the same bytes
// from the chosen entry's fields as its database gives them.
std::string formatDropFile(const DropRecord* chosen);

// Creates or empties the file and writes the record. On failure says so on err (file name
// and reason) and returns false; the run then ends with kExitDropFileFailed.
bool writeDropFile(std::string_view fileName, FDNFind* chosen, std::string& err);
