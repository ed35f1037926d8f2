#include "compiled_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

constexpr std::size_t kPage = 741;
constexpr std::size_t kEntry = 23;

}  // namespace

long findNodeEntry(const std::vector<uint8_t>& fdx, const AKA& a) {
  for (std::size_t page = kPage; page + kPage <= fdx.size(); page += kPage) {
    std::size_t count = fdx[page];
    for (std::size_t i = 0; i < count && i < 32; ++i) {
      std::size_t e = page + 5 + i * kEntry;
      if (platform::readBe16(fdx, e + 9) == a.zone && platform::readBe16(fdx, e + 11) == a.net &&
          platform::readBe16(fdx, e + 13) == a.node && platform::readBe16(fdx, e + 15) == a.point)
        return static_cast<long>(e);
    }
  }
  return -1;
}

void setNodeEntryAddress(std::vector<uint8_t>& fdx, long entryOffset, const AKA& a) {
  auto e = static_cast<std::size_t>(entryOffset);
  platform::writeBe16(fdx, e + 9, a.zone);
  platform::writeBe16(fdx, e + 11, a.net);
  platform::writeBe16(fdx, e + 13, a.node);
  platform::writeBe16(fdx, e + 15, a.point);
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t o) { return platform::readLe32(b, o); }

void putLe32(std::vector<uint8_t>& b, std::size_t o, uint32_t v) { platform::writeLe32(b, o, v); }

}  // namespace test_db
