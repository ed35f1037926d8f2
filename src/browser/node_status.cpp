#include "browser/node_status.h"

#include "nodelist/fdn_find.h"
#include "nodelist/format/index_file.h"

namespace browser {

namespace status = nodelist::format::entry_status;

const char* statusWarning(int16_t entryStatus) {
  switch (entryStatus) {
    case status::kDown:
      return "Down: not to be called";
    case status::kHold:
      return "Hold: mail is held for it";
    case status::kPvt:
      return "Pvt: private, no published number";
    default:
      return nullptr;
  }
}

const char* statusTag(int16_t entryStatus) {
  switch (entryStatus) {
    case status::kRegion:
      return "(Region)";
    case status::kHub:
      return "(Hub)";
    case status::kPvt:
      return "(Pvt)";
    case status::kHold:
      return "(Hold)";
    case status::kDown:
      return "(Down)";
    default:
      return "";
  }
}

std::string statusRow(const FDNFind& entry) {
  if (const char* warning = statusWarning(entry.entryStatus)) return warning;
  if (entry.point != 0) return "Point";
  switch (entry.entryStatus) {
    case status::kZone:
      return "Zone";
    case status::kRegion:
      return "Region";
    case status::kHost:
      return "Host";
    case status::kHub:
      return "Hub";
    default:
      return "Node";
  }
}

}  // namespace browser
