#include "nodelist/front_door_node.h"

// Placeholder until the phone table lookup exists: no INTL or DOM entry.
void FrontDoorNode::lookUpDefaultPhoneRecords() {
  intlPhoneRecord = 0;
  domPhoneRecord = 0;
}
