#include "compiled_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../support/compile_run.h"
#include "../support/file_text.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace test_db {

namespace fs = std::filesystem;

// Database paths live in 72-character fields: keep fixtures in a short folder of their own,
// removed when the test program ends.
fs::path scratchFolder(const std::string& name) {
  static int counter = 0;
  static const fs::path base = [] {
    fs::path b = fs::temp_directory_path() / ("tnl" + std::to_string(::getpid()));
    fs::remove_all(b);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(base, ignored);
    });
    return b;
  }();
  fs::path folder = base / (name.substr(0, 8) + std::to_string(++counter));
  fs::create_directories(folder);
  return folder;
}

std::string listText(const std::string& name) {
  std::ifstream in(fs::path(TESSARY_SOURCE_DIR) / "tests/nodelist/lists" / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path compile(const fs::path& folder, const std::string& text,
                 const std::vector<std::string>& options) {
  fs::create_directories(folder);
  fs::path list = folder / "NODELIST.123";
  test_files::writeFile(list, text);
  fs::path db = folder / "db";
  std::vector<std::string> args = {"-o", db.string(), "--quiet"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(list.string());
  return test_compile::compileExpectingSuccess(args) ? db : fs::path();
}

std::string dosDirectory(const fs::path& folder) { return folder.string() + "/"; }

std::vector<uint8_t> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

namespace {

namespace index_header = nodelist::format::index_header;
namespace index_page = nodelist::format::index_page;
namespace node_entry = nodelist::format::node_entry;

constexpr std::size_t kPage = node_entry::kPageSize;
constexpr std::size_t kEntry = node_entry::kSize;
constexpr std::size_t kFull = index_page::kMaxEntries;

// Where entry i of the page at byte at starts, and its child pointer.
std::size_t entryAt(std::size_t at, std::size_t i, std::size_t entrySize) {
  return at + index_page::kEntriesOffset + i * entrySize;
}
std::size_t childAt(std::size_t at, std::size_t i, std::size_t entrySize) {
  return entryAt(at, i, entrySize) + index_page::kEntryChild.offset;
}

}  // namespace

long findNodeEntry(const std::vector<uint8_t>& fdx, const AKA& a) {
  for (std::size_t page = kPage; page + kPage <= fdx.size(); page += kPage) {
    std::size_t count = fdx[page + index_page::kCount.offset];
    for (std::size_t i = 0; i < count && i < kFull; ++i) {
      std::size_t e = entryAt(page, i, kEntry);
      if (platform::readBe16(fdx, e + node_entry::kZone.offset) == a.zone &&
          platform::readBe16(fdx, e + node_entry::kNet.offset) == a.net &&
          platform::readBe16(fdx, e + node_entry::kNode.offset) == a.node &&
          platform::readBe16(fdx, e + node_entry::kPoint.offset) == a.point)
        return static_cast<long>(e);
    }
  }
  return -1;
}

void setNodeEntryAddress(std::vector<uint8_t>& fdx, long entryOffset, const AKA& a) {
  auto e = static_cast<std::size_t>(entryOffset);
  platform::writeBe16(fdx, e + node_entry::kZone.offset, a.zone);
  platform::writeBe16(fdx, e + node_entry::kNet.offset, a.net);
  platform::writeBe16(fdx, e + node_entry::kNode.offset, a.node);
  platform::writeBe16(fdx, e + node_entry::kPoint.offset, a.point);
}

std::string bigNet(int nodes, int points) {
  std::ostringstream list;
  list << "Zone,2,Z,Here,Zone_Keeper,49-1-1,9600,\r\nHost,280,H,Here,Net_Keeper,49-30-1,9600,\r\n";
  for (int node = 1; node <= nodes; ++node) {
    list << "," << node << ",N" << node << ",Here,J_Smith,49-30-" << node << ",9600,\r\n";
    if (node == 1) {
      for (int point = 1; point <= points; ++point)
        list << "Point," << point << ",P" << point << ",Here,J_Smith,-Unpublished-,9600,\r\n";
    }
  }
  return list.str();
}

void shareChildren(std::vector<uint8_t>& index, std::size_t pageSize, std::size_t entrySize,
                   Sharing how) {
  for (std::size_t at = pageSize; at + pageSize <= index.size(); at += pageSize) {
    const std::size_t count = std::min<std::size_t>(index[at + index_page::kCount.offset], kFull);
    const uint32_t leftmost = platform::readLe32(index, at + index_page::kLeftmostChild.offset);
    if (leftmost == 0 || count == 0) continue;
    auto child = [&](std::size_t i) { return childAt(at, i, entrySize); };
    if (how == Sharing::kAllWithLeftmost) {
      for (std::size_t i = 0; i < count; ++i) platform::writeLe32(index, child(i), leftmost);
    } else {
      const uint32_t previous = count >= 2 ? platform::readLe32(index, child(count - 2)) : leftmost;
      platform::writeLe32(index, child(count - 1), previous);
    }
  }
}

void chainOfFullPages(std::vector<uint8_t>& index, std::size_t pageSize, std::size_t entrySize,
                      std::size_t templateEntry, int levels) {
  const std::vector<uint8_t> entry(index.begin() + static_cast<long>(templateEntry),
                                   index.begin() + static_cast<long>(templateEntry + entrySize));
  const uint32_t root = platform::readLe32(index, index_header::kRootPage.offset);
  std::vector<uint32_t> chain{root};
  for (uint32_t page = 1; static_cast<int>(chain.size()) < levels; ++page) {
    ASSERT_LE((page + 1) * pageSize, index.size()) << "too few pages for the chain";
    if (page != root) chain.push_back(page);
  }
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const std::size_t at = chain[k] * pageSize;
    const uint32_t next = k + 1 < chain.size() ? chain[k + 1] : 0;
    index[at + index_page::kCount.offset] = static_cast<uint8_t>(kFull);
    platform::writeLe32(index, at + index_page::kLeftmostChild.offset, next);
    for (std::size_t i = 0; i < kFull; ++i) {
      std::copy(entry.begin(), entry.end(),
                index.begin() + static_cast<long>(entryAt(at, i, entrySize)));
      platform::writeLe32(index, childAt(at, i, entrySize), next);
    }
  }
}

std::size_t capacity(const std::vector<uint8_t>& index, std::size_t pageSize) {
  return index.size() / pageSize < 2 ? 0 : (index.size() / pageSize - 1) * kFull;
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t o) { return platform::readLe32(b, o); }

void putLe32(std::vector<uint8_t>& b, std::size_t o, uint32_t v) { platform::writeLe32(b, o, v); }

namespace {

// f(page number, byte offset) for every whole page after the header page.
template <typename F>
void forEachPage(std::vector<uint8_t>& fdx, std::size_t pageSize, F f) {
  for (std::size_t page = 1; (page + 1) * pageSize <= fdx.size(); ++page) f(page, page * pageSize);
}

const PageDamage kPageDamages[] = {
    {"truncated", [](std::vector<uint8_t>& fdx, uint32_t,
                     IndexShape shape) { fdx.resize(shape.page * 3 + 100); }},
    {"count 0",
     [](std::vector<uint8_t>& fdx, uint32_t root, IndexShape shape) {
       forEachPage(fdx, shape.page, [&](std::size_t page, std::size_t at) {
         if (page != root) fdx[at] = 0;
       });
     }},
    {"count 255",
     [](std::vector<uint8_t>& fdx, uint32_t root, IndexShape shape) {
       forEachPage(fdx, shape.page, [&](std::size_t page, std::size_t at) {
         if (page != root) fdx[at] = 255;
       });
     }},
    {"leaves point back to the root",
     [](std::vector<uint8_t>& fdx, uint32_t root, IndexShape shape) {
       forEachPage(fdx, shape.page, [&](std::size_t, std::size_t at) {
         const std::size_t left = at + index_page::kLeftmostChild.offset;
         if (le32(fdx, left) == 0) putLe32(fdx, left, root);
       });
     }},
    {"leaves point to further leaves (level 6)",
     [](std::vector<uint8_t>& fdx, uint32_t, IndexShape shape) {
       std::vector<std::size_t> leaves;
       forEachPage(fdx, shape.page, [&](std::size_t page, std::size_t at) {
         if (le32(fdx, at + index_page::kLeftmostChild.offset) == 0) leaves.push_back(page);
       });
       for (std::size_t i = 0; i < leaves.size(); ++i)
         putLe32(fdx, leaves[i] * shape.page + index_page::kLeftmostChild.offset,
                 static_cast<uint32_t>(leaves[(i + 1) % leaves.size()]));
     }},
    {"internal page without children",
     [](std::vector<uint8_t>& fdx, uint32_t root, IndexShape shape) {
       std::size_t at = root * shape.page;
       for (std::size_t i = 0; i < fdx[at + index_page::kCount.offset]; ++i)
         putLe32(fdx, childAt(at, i, shape.entry), 0);
     }},
};

}  // namespace

std::span<const PageDamage> pageDamages() { return kPageDamages; }

}  // namespace test_db
