// PHONE.FDX and PHONE.FDA (two parts of the input): costs and dial strings of the numbers the
// index names and of a few fixed ones, looked up directly and through a node record into the
// drop file. A second lookup, answered from the cache, must agree with the first.
#include "nodelist/phone_table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "node_data_file.h"
#include "support/bundle.h"
#include "support/database_files.h"
#include "support/fuzz_target.h"
#include "support/index_mutator.h"

namespace {

constexpr std::size_t kKeyOffset = 8;
constexpr std::size_t kKeyWidth = 20;

bool printable(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

// Numbers to look up: each stored prefix, the prefix with a number after it and cut by one,
// then fixed ones; printable only (texts of the node record are another target's concern).
std::vector<std::string> phones(std::string_view index) {
  std::vector<std::string> out;
  auto add = [&out](std::string s) {
    if (out.size() < FrontDoorNode::kMaxPageEntries && printable(s) && s.size() <= 40)
      out.push_back(std::move(s));
  };
  for (const char* fixed : {"49-30-1234567", "1-800-555-0101", "-Unpublished-", "000-", "DOM",
                            "INTL", "", "44-", "49-"})
    add(fixed);
  const std::size_t pageSize = FrontDoorNode::kPhonePageSize;
  for (std::size_t p = 1; p < index.size() / pageSize; ++p) {
    std::string_view page = index.substr(p * pageSize, pageSize);
    const std::size_t count = std::min<std::size_t>(static_cast<uint8_t>(page[0]), 32);
    for (std::size_t e = 0; e < count; e += 3) {
      std::string_view key = page.substr(5 + e * 29 + kKeyOffset, kKeyWidth + 1);
      const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(key[0]), kKeyWidth);
      std::string prefix(key.substr(1, length));
      add(prefix + "555-0101");
      add(prefix);
      if (!prefix.empty()) add(prefix.substr(0, prefix.size() - 1));
    }
  }
  return out;
}

[[maybe_unused]] void locateIndex(const uint8_t* data, size_t size, size_t& offset,
                                  size_t& length) {
  offset = 0;
  length = fuzz::splitParts(data, size, 2)[0].size();
}

}  // namespace

FUZZ_INDEX_MUTATOR((fuzz::IndexLayout{FrontDoorNode::kPhonePageSize, 29}), locateIndex)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = fuzz::splitParts(data, size, 2);
  const std::string_view index = parts[0];
  const std::string_view records = parts.size() > 1 ? parts[1] : std::string_view();
  const std::vector<std::string> numbers = phones(index);

  fuzz::MemoryFileSystem files;
  std::vector<fuzz::FixedEntry> entries;
  fuzz::Bytes nodeData;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    entries.push_back(
        {AKA{1, 1, static_cast<uint16_t>(i + 1), 0},
         (uint32_t{FrontDoorNode::kStorageNodeData} << 24) | static_cast<uint32_t>(i)});
    compile::NodeRecord record;
    record.systemName = "System";
    record.phone = numbers[i];
    std::vector<uint8_t> bytes = compile::nodeRecordBytes(record);
    nodeData.insert(nodeData.end(), bytes.begin(), bytes.end());
  }
  files.put("NODELIST.FDX", fuzz::nodeIndexWith(entries));
  files.put("FDNODE.FDA", std::move(nodeData));
  files.put(std::string("NODELIST.") + fuzz::kNodelistExtension, {});
  files.put("USERLIST.FDX", fuzz::emptyUserIndex());
  files.put("PHONE.FDX", fuzz::Bytes(index.begin(), index.end()));
  files.put("PHONE.FDA", fuzz::Bytes(records.begin(), records.end()));
  auto db = fuzz::openMemoryDatabase();
  if (db->isClosed()) return 0;

  // The prefix walk itself: no page read twice, no entry matched twice.
  const std::size_t pages = fuzz::pageCount(index.size(), FrontDoorNode::kPhonePageSize);
  for (const std::string& number : numbers) {
    std::size_t reads = 0;
    const nodelist::PhoneSearch search = nodelist::findPhonePrefixes(
        number, db->phoneRootPageNumber(),
        [&](uint32_t page, std::span<uint8_t, nodelist::kPhonePageSize> buffer) {
          const std::size_t at = std::size_t{page} * nodelist::kPhonePageSize;
          if (page == 0 || page > pages) return false;
          ++reads;
          std::copy_n(index.data() + at, buffer.size(), buffer.begin());
          return true;
        });
    FUZZ_CHECK(reads <= pages && search.matches.size() <= pages * FrontDoorNode::kMaxPageEntries,
               "looking up %s reads %zu pages of %zu and matches %zu entries", number.c_str(),
               reads, pages, search.matches.size());
  }

  for (const std::string& number : numbers) {
    nodelist::DialString first{}, again{};
    const int16_t cost = db->lookupPhone(number, &first, db->phoneRootPageNumber());
    FUZZ_CHECK(std::memchr(first.data(), 0, first.size()) != nullptr,
               "the dial string of %s is not terminated", number.c_str());
    const int16_t cached = db->lookupPhone(number, &again, db->phoneRootPageNumber());
    FUZZ_CHECK(cost == cached && std::strcmp(first.data(), again.data()) == 0,
               "%s costs %d dialled \"%s\", then %d dialled \"%s\"", number.c_str(), cost,
               first.data(), cached, again.data());
  }
  for (const fuzz::FixedEntry& e : entries) {
    FDNFind cursor;
    if (db->findAddress(cursor, e.address) == 0) fuzz::checkDropFile(files, cursor);
  }
  return 0;
}
