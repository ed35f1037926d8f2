#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "nodelist/front_door_node.h"
#include "nodelist/phone_table.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "record_fixture.h"

namespace {

using nodelist::DialString;

const char* nodelistText =
    "Zone,2,Zone_Two,Somewhere,Zone_Coordinator,49-30-111,9600,CM\r\n"
    "Host,280,Net_280,Some_City,Net_Host,49-30-222,2400,XA\r\n"
    ",100,Fido_Node,Some_City,John_Doe,1-555-0100,9600,CM,XA\r\n";

const char* nodesText =
    "2:280/200|Own Cost|Record Town|Rec Sysop|49-30-555-200|9600|CM|12\n"
    "2:280/201|Table Cost|Record Town|Rec Sysop|49-30-555-201|9600|CM|\n";

// Own country 49: domestic calls dial 0, international ones 00.
const char* phoneText =
    "DIAL  0  00\n"
    "  49-30  0/\n"
    "  1-  001-\n"
    "  86-  0\n"
    "  44-  0044-/#\n"
    "  000-  Internet\n"
    "  7-  810-7-\n"
    "END\n"
    "COST  3  9\n"
    "  49-30  5\n"
    "  1-  8\n"
    "  1-1  4\n"
    "  1-15  4\n"
    "  1-19  4\n"
    "  1-212  7\n"
    "  86-755-  0\n"
    "  86-756-  6\n"
    "  44-  -32768\n"
    "  7-  -1\n"
    "END\n";

struct PhoneCase {
  const char* phone;
  const char* dial;
  int16_t cost;
};

const PhoneCase phoneCases[] = {
    {"49-30-555-123", "0-555-123", 5},
    {"49-89-555-123", "089-555-123", 3},      // domestic default
    {"33-1-555-123", "0033-1-555-123", 9},    // international default
    {"1-212-555-123", "001-212-555-123", 7},  // cost of 1-212, translation of 1-
    {"1-555-0100", "001-555-0100", 8},
    {"1-155-1234", "001-155-1234", 4},  // through 1-15 and 1-1 to 1-
    {"1-199", "001-199", 4},
    {"86-756-1234", "0756-1234", 6},  // 86-755- lies between, and is no prefix
    {"86-755-1234", "0755-1234", 0},
    {"86-10-1234", "010-1234", 9},
    {"44-20-1234", "0044-20-1234#", 3},  // -32768: the domestic cost
    {"7-095-111", "810-7-095-111", 9},   // -1: the international cost
    {"000-192-168-1-1", "192.168.1.1", 9},
    {"-Unpublished-", "-Unpublished-", 9},
    {"-unpublished-", "-unpublished-", 9},
    {"", "", 9},
    // Shorter than the keys: every key it begins compares equal, the last one leads.
    {"1", "001-", 7},
    {"4", "0", 5},
};

struct PhoneDatabase {
  std::unique_ptr<CompiledDatabase> files;
  std::string folder;
};

PhoneDatabase compilePhones(const std::string& name, int pageEntries, int layout = 1,
                            int country = 49) {
  PhoneDatabase d;
  d.files = std::make_unique<CompiledDatabase>(name);
  std::string nodelist = d.files->input("NODELIST.001", nodelistText);
  std::string nodes = d.files->input("nodes.txt", nodesText);
  std::string phones = d.files->input("FDNODE.CTL", phoneText);
  d.folder = d.files->compile(
      "db", {"--phone", phones, "--nodes", nodes, "--country", std::to_string(country), "--layout",
             std::to_string(layout), "--page-entries", std::to_string(pageEntries), nodelist});
  return d;
}

DialString garbage() {
  DialString dial{};
  std::memset(dial.data(), 'G', dial.size() - 1);
  return dial;
}

TEST(PhoneCost, TranslationsAndCostsDoNotDependOnThePageSplit) {
  for (int pageEntries : {32, 3, 2}) {
    PhoneDatabase d = compilePhones("split", pageEntries);
    FrontDoorNode database(d.folder.c_str(), "", 0);
    ASSERT_FALSE(database.isClosed());
    ASSERT_NE(database.intlPhoneRecord, 0u);
    ASSERT_NE(database.domPhoneRecord, 0u);
    for (const PhoneCase& c : phoneCases) {
      DialString dial = garbage();
      int16_t cost = database.lookupPhone(c.phone, &dial, database.phoneRootPageNumber());
      EXPECT_STREQ(dial.data(), c.dial) << c.phone << " with " << pageEntries << " a page";
      EXPECT_EQ(cost, c.cost) << c.phone << " with " << pageEntries << " a page";
    }
  }
}

TEST(PhoneCost, NodeCostsAndTheirRefusals) {
  PhoneDatabase d = compilePhones("cost", 2);
  FrontDoorNode database(d.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  struct Case {
    AKA address;
    const char* dial;
    int16_t cost;
  };
  const Case cases[] = {
      {{2, 280, 100, 0}, "001-555-0100", 8},
      {{2, 280, 200, 0}, "0-555-200", 12},  // its own cost beats the table
      {{2, 280, 201, 0}, "0-555-201", 5},
  };
  for (const Case& c : cases) {
    FDNFind cursor;
    ASSERT_EQ(database.findAddress(cursor, c.address), 0);
    DialString dial = garbage();
    EXPECT_EQ(cursor.cost(&dial), c.cost) << c.address.node;
    EXPECT_STREQ(dial.data(), c.dial);
    EXPECT_EQ(cursor.cost(nullptr), c.cost);
  }

  FDNFind cursor;
  ASSERT_EQ(database.findAddress(cursor, {2, 280, 100, 0}), 0);
  database.close();
  DialString dial = garbage();
  EXPECT_EQ(cursor.cost(&dial), -1);
  EXPECT_EQ(database.getError(), fdn_error::kDatabaseClosed);
  EXPECT_STREQ(dial.data(), "");

  ASSERT_NE(database.open(), 0);
  dial = garbage();
  EXPECT_EQ(cursor.cost(&dial), -1);
  EXPECT_EQ(database.getError(), fdn_error::kStaleCursor);
  EXPECT_STREQ(dial.data(), "");

  // A stale cursor placed again by its internal reference is fresh: its cost is given.
  const uint32_t reference = cursor.internalReference();
  ASSERT_EQ(cursor.seekInternal(reference), 1);
  EXPECT_EQ(cursor.cost(&dial), 8);
  EXPECT_STREQ(dial.data(), "001-555-0100");

  FrontDoorNode other(d.folder.c_str(), "", 0);
  ASSERT_EQ(database.findAddress(cursor, {2, 280, 100, 0}), 0);
  EXPECT_EQ(other.getCost(cursor, &dial), -1);
  EXPECT_EQ(other.getError(), fdn_error::kStaleCursor);
}

TEST(PhoneCost, WithoutOwnCountryThereIsNoDialString) {
  // The older layout keeps no own country code.
  PhoneDatabase d = compilePhones("nocountry", 32, 0);
  FrontDoorNode database(d.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  EXPECT_EQ(database.ownCountryCode(), 0);
  FDNFind cursor;
  ASSERT_EQ(database.findAddress(cursor, {2, 280, 200, 0}), 0);
  DialString dial = garbage();
  // The record's own cost counts only in the newer layout.
  EXPECT_EQ(cursor.cost(&dial), 5);
  EXPECT_EQ(database.getError(), fdn_error::kNoCountryCode);
  EXPECT_STREQ(dial.data(), "");
}

TEST(PhoneCost, AnUnreadableRecordIsNoFreeCall) {
  PhoneDatabase d = compilePhones("unreadable", 32);
  writeFile(d.files->path("db/FDNODE.FDA"), "");
  FrontDoorNode database(d.folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  FDNFind cursor;
  ASSERT_EQ(database.findAddress(cursor, {2, 280, 200, 0}), 0);
  DialString dial{};
  // Nothing is known of the node, not even its phone: the unpublished cost.
  EXPECT_EQ(cursor.cost(&dial), 9);
  EXPECT_STREQ(dial.data(), "");
}

TEST(PhoneCost, PerUseTableFilesAreClosedAgain) {
  PhoneDatabase d = compilePhones("peruse", 2);
  FrontDoorNode database(d.folder.c_str(), "",
                         FrontDoorNode::perUsePhoneIndex | FrontDoorNode::perUsePhoneData, 0);
  ASSERT_FALSE(database.isClosed());
  DialString dial{};
  EXPECT_EQ(database.lookupPhone("1-212-555-123", &dial, database.phoneRootPageNumber()), 7);
  EXPECT_STREQ(dial.data(), "001-212-555-123");
  EXPECT_EQ(database.phoneIndexFile.isOpen, 0);
  EXPECT_EQ(database.phoneDataFile.isOpen, 0);

  std::filesystem::remove(d.files->path("db/PHONE.FDA"));
  dial = garbage();
  EXPECT_EQ(database.lookupPhone("1-212-555-123", &dial, database.phoneRootPageNumber()), -1);
  EXPECT_EQ(database.getError(), fdn_error::kListChanged);
  EXPECT_EQ(database.changedFile(), &database.phoneDataFile);
  EXPECT_STREQ(dial.data(), "");
  EXPECT_EQ(database.phoneIndexFile.isOpen, 0);
}

// Twenty-nine prefixes, the default line, INTL and DOM fill the one PHONE.FDX page: each
// is found.
TEST(PhoneCost, EveryPrefixOfAFullPageTranslates) {
  CompiledDatabase files("fullphone");
  std::string table = "DIAL\n  0  00\n";
  for (int i = 10; i < 39; ++i)
    table += "  1-2" + std::to_string(i) + "-  9" + std::to_string(i) + "-\n";
  table += "END\n";
  std::string nodelist = files.input("NODELIST.001", nodelistText);
  std::string phones = files.input("FDNODE.CTL", table);
  std::string folder = files.compile("db", {"--phone", phones, "--country", "49", nodelist});
  std::string index = readFile(files.path("db/PHONE.FDX"));
  ASSERT_GE(index.size(), 2u * 933);
  EXPECT_EQ(static_cast<uint8_t>(index[933]), 32);
  FrontDoorNode database(folder.c_str(), "", 0);
  ASSERT_FALSE(database.isClosed());
  for (int i = 10; i < 39; ++i) {
    DialString dial = garbage();
    const std::string phone = "1-2" + std::to_string(i) + "-555";
    database.lookupPhone(phone, &dial, database.phoneRootPageNumber());
    EXPECT_EQ(std::string(dial.data()), "9" + std::to_string(i) + "-555") << phone;
  }
}

// Damages every PHONE.FDX page but the root.
void damagePages(const std::filesystem::path& index,
                 const std::function<void(std::string&, std::size_t, uint32_t)>& damage) {
  std::string bytes = readFile(index);
  auto header = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), 16);
  uint32_t root = platform::readLe32(header, 8);
  for (std::size_t page = 1; (page + 1) * 933 <= bytes.size(); ++page)
    damage(bytes, page * 933, root);
  writeFile(index, bytes);
}

TEST(PhoneCost, DamagedPagesFailTheLookupWithoutOldText) {
  struct Damage {
    const char* name;
    bool defaultsLost;  // the INTL and DOM entries lie in damaged pages
    std::function<void(std::string&, std::size_t, uint32_t)> apply;
  };
  const Damage damages[] = {
      {"count 0", true,
       [](std::string& b, std::size_t at, uint32_t root) {
         if (at != std::size_t{root} * 933) b[at] = 0;
       }},
      {"count 40", true,
       [](std::string& b, std::size_t at, uint32_t root) {
         if (at != std::size_t{root} * 933) b[at] = 40;
       }},
      // Every leftmost child leads back to the root.
      {"cycle", false,
       [](std::string& b, std::size_t at, uint32_t root) {
         if (b[at + 1] || b[at + 2] || b[at + 3] || b[at + 4]) {
           for (int i = 0; i < 4; ++i) b[at + 1 + i] = static_cast<char>(root >> (8 * i));
         }
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    PhoneDatabase d = compilePhones("damaged", 2);
    FrontDoorNode database(d.folder.c_str(), "", 0);
    ASSERT_FALSE(database.isClosed());
    uint32_t intl = database.intlPhoneRecord;
    database.close();
    damagePages(d.files->path("db/PHONE.FDX"), damage.apply);
    ASSERT_NE(database.open(), 0);
    // Defaults in pages that can no longer be read: no numbers of the old table.
    EXPECT_NE(intl, 0u);
    if (damage.defaultsLost) {
      EXPECT_EQ(database.intlPhoneRecord, 0u);
      EXPECT_EQ(database.domPhoneRecord, 0u);
    }

    DialString dial = garbage();
    EXPECT_EQ(database.lookupPhone("1-212-555-123", &dial, database.phoneRootPageNumber()), -1);
    EXPECT_EQ(database.getError(), fdn_error::kPhonePageRead);
    EXPECT_STREQ(dial.data(), "");
  }
}

// Pages of a hand-made PHONE.FDX tree, by number.
class PageSet {
 public:
  void add(uint32_t number, uint32_t leftmost,
           std::vector<std::tuple<std::string, uint32_t, uint32_t>> entries) {
    std::array<uint8_t, nodelist::kPhonePageSize> page{};
    page[0] = static_cast<uint8_t>(entries.size());
    platform::writeLe32(page, 1, leftmost);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      auto& [key, record, child] = entries[i];
      std::size_t at = 5 + i * 29;
      platform::writeLe32(page, at, record);
      platform::writeLe32(page, at + 4, child);
      page[at + 8] = static_cast<uint8_t>(key.size());
      std::memcpy(page.data() + at + 9, key.data(), key.size());
    }
    pages_[number] = page;
  }
  nodelist::PhonePageSource source() const {
    return [this](uint32_t number, std::span<uint8_t, nodelist::kPhonePageSize> out) {
      auto found = pages_.find(number);
      if (found == pages_.end()) return false;
      std::memcpy(out.data(), found->second.data(), out.size());
      return true;
    };
  }

 private:
  std::map<uint32_t, std::array<uint8_t, nodelist::kPhonePageSize>> pages_;
};

std::vector<uint32_t> recordsOf(const nodelist::PhoneSearch& search) {
  std::vector<uint32_t> records;
  for (const nodelist::PhoneMatch& m : search.matches) records.push_back(m.record);
  return records;
}

TEST(PhonePrefixSearch, FindsPrefixesLeftOfWhereThePhoneWouldBe) {
  // 1- and 1-1 in the root, 1-15 and 1-19 in the leaf right of 1-1; an empty key, which
  // matches every phone, at the far left.
  PageSet pages;
  pages.add(1, 2, {{"1-", 10, 3}, {"1-1", 11, 4}});
  pages.add(2, 0, {{"", 9, 0}, {"0-", 1, 0}});
  pages.add(3, 0, {{"1-0", 2, 0}});
  pages.add(4, 0, {{"1-15", 12, 0}, {"1-19", 13, 0}});

  auto search = nodelist::findPhonePrefixes("1-212-555", 1, pages.source());
  EXPECT_FALSE(search.pageFailed);
  EXPECT_EQ(recordsOf(search), (std::vector<uint32_t>{9, 10}));
  ASSERT_EQ(search.matches.size(), 2u);
  EXPECT_EQ(search.matches[1].keyLength, 2);

  EXPECT_EQ(recordsOf(nodelist::findPhonePrefixes("1-155", 1, pages.source())),
            (std::vector<uint32_t>{9, 10, 11, 12}));
  // A phone shorter than the keys matches the keys it begins.
  EXPECT_EQ(recordsOf(nodelist::findPhonePrefixes("1-1", 1, pages.source())),
            (std::vector<uint32_t>{9, 10, 11, 12, 13}));
  EXPECT_EQ(recordsOf(nodelist::findPhonePrefixes("2-1", 1, pages.source())),
            (std::vector<uint32_t>{9}));

  PageSet looping;
  looping.add(1, 2, {{"1-", 10, 1}});
  looping.add(2, 0, {{"0-", 1, 0}});
  EXPECT_TRUE(nodelist::findPhonePrefixes("1-5", 1, looping.source()).pageFailed);

  // Two parents of one leaf, no loop on any path: the walk meets the leaf twice and stops.
  PageSet shared;
  shared.add(1, 2, {{"1-", 10, 3}, {"1-1", 11, 3}});
  shared.add(2, 0, {{"0-", 1, 0}});
  shared.add(3, 0, {{"1-15", 12, 0}});
  auto twice = nodelist::findPhonePrefixes("1-1", 1, shared.source());
  EXPECT_TRUE(twice.pageFailed);
  EXPECT_LE(twice.matches.size(), 3u);
}

TEST(PhonePrefixSearch, ComparisonAndDialStrings) {
  auto key = [](std::string text) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
  };
  struct Compare {
    const char* phone;
    std::string key;
    int expected;
  };
  const Compare compares[] = {
      {"49-30-555", "49-30", 0},
      {"49", "49-30", 0},
      {"49-89", "49-30", 1},
      {"1-2", "49-", -1},
      {"anything", "", 0},
      {"\x81-1", "1-", 1},  // unsigned bytes
      {"123456789012345678901234", "12345678901234567890", 0},
      {"12345678901234567891", "12345678901234567890", 1},  // the 20th character counts
  };
  for (const Compare& c : compares)
    EXPECT_EQ(nodelist::comparePhonePrefix(c.phone, key(c.key)), c.expected) << c.phone;
  // Only the first 20 characters count, even where the length byte claims more.
  std::vector<uint8_t> overlong = key(std::string(20, '1'));
  overlong[0] = 200;
  EXPECT_EQ(nodelist::comparePhonePrefix(std::string(20, '1') + "9", overlong), 0);

  struct Dial {
    const char* translation;
    const char* phone;
    std::size_t strip;
    const char* expected;
  };
  const Dial dials[] = {
      {"0/", "49-30-555-123", 5, "0-555-123"},
      {"00", "1-212-555", 0, "001-212-555"},
      {"0044-/#", "44-20-1234", 3, "0044-20-1234#"},
      {"Internet", "000-192-168-1-1", 4, "192.168.1.1"},
      {"Internet9-/-x", "000-1", 4, "9.1.x"},
      {"0", "49", 3, "0"},  // nothing left after the strip
  };
  for (const Dial& d : dials) {
    DialString dial = garbage();
    nodelist::buildDialString(d.translation, d.phone, d.strip, dial);
    EXPECT_STREQ(dial.data(), d.expected) << d.translation << " " << d.phone;
  }
  // The longest result: a 40-character translation without "/" before a 40-character phone.
  DialString dial = garbage();
  nodelist::buildDialString(std::string(40, 'T'), std::string(40, 'P'), 0, dial);
  EXPECT_EQ(std::string(dial.data()), std::string(40, 'T') + std::string(40, 'P'));

  // A damaged length byte reads no further than the translation field.
  std::array<uint8_t, nodelist::kPhoneRecordSize> record{};
  record[4] = 200;
  std::memset(record.data() + 5, 'T', 40);
  record[45] = 0x00;
  record[46] = 0x80;
  nodelist::PhoneRecord parsed = nodelist::PhoneRecord::parse(record);
  EXPECT_EQ(parsed.text(), std::string(40, 'T'));
  EXPECT_EQ(parsed.cost, -32768);

  EXPECT_EQ(nodelist::leadingCountryCode("49-30"), 49);
  EXPECT_EQ(nodelist::leadingCountryCode("-U"), 0);
  EXPECT_EQ(nodelist::leadingCountryCode("65585-1"), 49);  // compared as 16 bits
}

}  // namespace
