#include <algorithm>
#include <memory>
#include <optional>

#include "nodelist/format/record_file.h"
#include "nodelist/front_door_node.h"
#include "nodelist/phone_table.h"
#include "platform/byte_reader.h"

namespace {

constexpr int16_t kCostOfDom = nodelist::format::phone_record::kCostOfDom;
constexpr int16_t kCostOfIntl = nodelist::format::phone_record::kCostOfIntl;

bool isUnpublished(std::string_view phone) {
  return phone.empty() ||
         (phone.size() >= 2 && phone[0] == '-' && (phone[1] == 'U' || phone[1] == 'u'));
}

std::size_t decimalLength(uint16_t value) {
  std::size_t length = 1;
  for (; value >= 10; value = static_cast<uint16_t>(value / 10)) ++length;
  return length;
}

void emptyDial(nodelist::DialString* dial) {
  if (dial) (*dial)[0] = '\0';
}

}  // namespace

int FrontDoorNode::comparePhonePrefix(std::string_view phone, std::span<const uint8_t> key,
                                      int limit) {
  return nodelist::comparePhonePrefix(phone, key, limit);
}

int16_t FrontDoorNode::lookupPhone(std::string_view phone, nodelist::DialString* dial,
                                   uint32_t rootPage) {
  // No failure path may leave the text of an earlier lookup behind.
  emptyDial(dial);
  if (isClosed()) {
    setError(fdn_error::kDatabaseClosed);
    return -1;
  }
  if (rootPage == 0) {
    setError(fdn_error::kBadPhonePage);
    if (dial) nodelist::setDialString(*dial, phone);
    return -1;
  }

  const PerUseFile index(*this, phoneIndexFile, perUsePhoneIndex, fdn_error::kPhoneIndexOpen);
  if (!index.ready()) return -1;
  const PerUseFile data(*this, phoneDataFile, perUsePhoneData, fdn_error::kPhoneDataOpen);
  if (!data.ready()) return -1;

  if (!phoneCache) phoneCache = std::make_unique_for_overwrite<nodelist::PhoneCache>();
  nodelist::PhoneCache& cache = *phoneCache;
  auto readTranslation = [&](uint32_t number) -> std::optional<nodelist::PhoneRecord> {
    const nodelist::PhoneCache::Record slot = cache.recordSlot(number);
    if (!slot.tag.valid || slot.tag.number != number) {
      slot.tag.valid = false;
      if (!readPhoneRecord(slot.bytes, number)) return std::nullopt;
      slot.tag = {true, number};
    }
    return nodelist::PhoneRecord::parse(slot.bytes);
  };
  auto readPage = [&](uint32_t page, std::span<uint8_t, kPhonePageSize> buffer) {
    const nodelist::PhoneCache::Page slot = cache.pageSlot(page);
    if (!slot.tag.valid || slot.tag.number != page) {
      slot.tag.valid = false;
      if (!readPhonePage(slot.bytes, page)) return false;
      slot.tag = {true, page};
    }
    std::copy(slot.bytes.begin(), slot.bytes.end(), buffer.begin());
    return true;
  };

  if (isUnpublished(phone)) {
    std::optional<nodelist::PhoneRecord> intl = readTranslation(intlPhoneRecord);
    if (!intl) {
      setError(fdn_error::kBadRecordRef);
      return -1;
    }
    if (dial) nodelist::setDialString(*dial, phone);
    return intl->cost;
  }

  nodelist::PhoneSearch search = nodelist::findPhonePrefixes(phone, rootPage, readPage);
  if (search.pageFailed) {
    setError(fdn_error::kPhonePageRead);
    return -1;
  }

  // The entries that match, in key order: the longest prefix is the last of them.
  if (phone == "DOM" || phone == "INTL") {
    uint32_t number = search.matches.empty() ? 0 : search.matches.back().record;
    (phone == "DOM" ? domPhoneRecord : intlPhoneRecord) = number;
    return 0;
  }

  // -1 and -32768 are costs too, so whether one was taken needs a flag of its own.
  std::optional<int16_t> cost;
  std::optional<nodelist::PhoneRecord> translation;
  std::size_t stripLength = 0;
  // Entries translated as "=" give only a cost; the translation comes from a shorter prefix.
  for (auto match = search.matches.rbegin(); match != search.matches.rend(); ++match) {
    std::optional<nodelist::PhoneRecord> record = readTranslation(match->record);
    if (!record) {
      setError(fdn_error::kPhoneRecordRead);
      return -1;
    }
    if (!cost) cost = record->cost;
    if (record->text() == "=") continue;
    translation = record;
    stripLength = match->keyLength;
    break;
  }
  const bool costFromTable = cost.has_value();

  if (!translation) {
    uint16_t own = ownCountryCode();
    bool domestic = nodelist::leadingCountryCode(phone) == own;
    uint32_t fallback = domestic ? domPhoneRecord : intlPhoneRecord;
    if (fallback != 0) {
      translation = readTranslation(fallback);
      if (!translation) {
        setError(fdn_error::kPhoneRecordRead);
        return -1;
      }
      // A domestic number loses its country code and the hyphen after it.
      stripLength = domestic ? decimalLength(own) + 1 : 0;
      if (!cost) cost = translation->cost;
    }
  }

  if (dial) {
    if (translation)
      nodelist::buildDialString(translation->text(), phone, stripLength, *dial);
    else
      nodelist::setDialString(*dial, phone);
  }

  int16_t result = cost.value_or(0);
  if (costFromTable) {
    if (result == kCostOfDom) {
      result = kCostOfIntl;
      if (domPhoneRecord != 0) {
        std::optional<nodelist::PhoneRecord> dom = readTranslation(domPhoneRecord);
        if (!dom) {
          emptyDial(dial);
          setError(fdn_error::kPhoneRecordRead);
          return -1;
        }
        result = dom->cost;
      }
    }
    if (result == kCostOfIntl && intlPhoneRecord != 0) {
      std::optional<nodelist::PhoneRecord> intl = readTranslation(intlPhoneRecord);
      if (!intl) {
        emptyDial(dial);
        setError(fdn_error::kPhoneRecordRead);
        return -1;
      }
      result = intl->cost;
    }
  }
  return result;
}

int16_t FrontDoorNode::getCost(FDNFind& cursor, nodelist::DialString* dial) {
  uint16_t refusal = fdn_error::kNone;
  if (isClosed())
    refusal = fdn_error::kDatabaseClosed;
  else if (isStale(cursor))
    refusal = fdn_error::kStaleCursor;
  if (refusal != fdn_error::kNone) {
    emptyDial(dial);
    setError(refusal);
    return -1;
  }
  if (ownCountryCode() == 0) {
    // Without the own country no number can be told domestic: no dial string at all.
    emptyDial(dial);
    setError(fdn_error::kNoCountryCode);
    dial = nullptr;
  }
  int16_t cost = lookupPhone(getPhone(cursor), dial, phoneRootPageNumber());
  if (nldbRevision != 0 &&
      nodelist::format::RecordRef(cursor.recordRef).storage() == kStorageNodeData) {
    auto own = static_cast<int16_t>(
        platform::readLe16(*nodeRecord, nodelist::format::node_record::kCost.offset));
    if (own != kNoRecordCost) return own;
  }
  return cost;
}

void FrontDoorNode::lookUpDefaultPhoneRecords() {
  // Numbers of an older PHONE.FDA must not survive a reopen over rebuilt files.
  intlPhoneRecord = 0;
  domPhoneRecord = 0;
  if (phoneCache) phoneCache->clear();
  uint32_t root = phoneRootPageNumber();
  lookupPhone("INTL", nullptr, root);
  lookupPhone("DOM", nullptr, root);
}

int16_t FDNFind::cost(nodelist::DialString* dial) {
  if (!database) {
    if (dial) (*dial)[0] = '\0';
    return -1;
  }
  return database->getCost(*this, dial);
}
