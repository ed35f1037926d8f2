#include "nodelist/fdn_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bytes that tell every offset apart, so a read from the wrong place shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class FDNFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A DOS-sized path: the file takes at most 71 characters.
    folder = fs::temp_directory_path() /
             ("tsy-fdn-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(folder);
    fs::create_directories(folder);
    name = (folder / "NODELIST.TXT").string();
    write(patterned(kSize));
  }
  void TearDown() override { fs::remove_all(folder); }
  void write(const std::string& bytes) const {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // What a seek and a read give; ok says whether they succeeded.
  static std::string readAt(FDNFile& file, int64_t offset, uint16_t size, bool mustReadAll,
                            bool& ok) {
    std::string out(size, '\0');
    ok = file.seek(static_cast<int32_t>(offset), FDNFile::kFromStart) &&
         file.read(out.data(), 1, size, mustReadAll);
    return out;
  }

  static constexpr std::size_t kSize = std::size_t{300} * 1024;
  static inline int serial = 0;
  fs::path folder;
  std::string name;
};

// Reads as a lookup, a list and the index make them: far apart, near each other going back
// and forth, the same bytes again, across the window's edges and up to the end of the file.
TEST_F(FDNFileTest, EveryReadGivesTheFileBytesWhereverTheWindowLies) {
  const std::string expected = patterned(kSize);
  FDNFile file;
  ASSERT_TRUE(file.setPath(name.c_str()));
  ASSERT_TRUE(file.open());
  struct Step {
    int64_t offset;
    uint16_t size;
  };
  std::vector<Step> steps = {{0, 263}, {272, 34}, {741, 741}, {200000, 286}, {100, 286}};
  // A list: lines of one stretch in another order, many times over, so the window widens.
  for (int round = 0; round < 40; ++round) {
    steps.push_back({150000 + (round * 7919) % 60000, 286});
    steps.push_back({150000 + (round * 3571) % 60000, 286});
    steps.push_back({150000, 741});  // the same index page again
  }
  // Byte by byte onwards: some read ends exactly at a window's last byte, and the next one
  // byte past it.
  for (int64_t at = 230000; at < 230000 + 70000; ++at) steps.push_back({at, 286});
  // Jumps past what any window holds, and the stretch just before the end.
  steps.push_back({10, 286});
  steps.push_back({static_cast<int64_t>(kSize) - 5000, 4000});
  steps.push_back({static_cast<int64_t>(kSize) - 286, 286});
  // As wide as windows grow, kept to the first window's width (a list screen's page), and
  // narrower than some reads, which still come whole.
  for (const std::size_t widest : {std::size_t{0}, std::size_t{4096}, std::size_t{300}}) {
    SCOPED_TRACE(widest);
    file.forgetWindow();
    file.limitWindow(widest);
    for (const Step& step : steps) {
      bool ok = false;
      const std::string got = readAt(file, step.offset, step.size, true, ok);
      ASSERT_TRUE(ok) << step.offset;
      ASSERT_EQ(got, expected.substr(static_cast<std::size_t>(step.offset), step.size))
          << "at " << step.offset;
    }
  }
}

// A line at the end of the file is shorter than the read: what is there comes back (or the
// read fails when all was asked for), both straight away and from a window that reaches
// the end.
TEST_F(FDNFileTest, ShortReadsAtTheEndStayShort) {
  const std::string expected = patterned(kSize);
  for (const bool warmed : {false, true}) {
    FDNFile file;
    ASSERT_TRUE(file.setPath(name.c_str()));
    ASSERT_TRUE(file.open());
    bool ok = false;
    if (warmed) {
      // Near reads first, so the last one has a wide window that ends at the file's end.
      for (int64_t at = kSize - 40000; at < static_cast<int64_t>(kSize) - 300; at += 5000)
        readAt(file, at, 286, true, ok);
    }
    const int64_t tail = kSize - 100;
    std::string got = readAt(file, tail, 286, false, ok);
    EXPECT_TRUE(ok) << warmed;
    EXPECT_EQ(got.substr(0, 100), expected.substr(kSize - 100)) << warmed;
    readAt(file, tail, 286, true, ok);
    EXPECT_FALSE(ok) << warmed;
    // Past the end: nothing, and no bytes of an earlier read.
    got = readAt(file, kSize + 10, 50, false, ok);
    EXPECT_TRUE(ok) << warmed;
    EXPECT_EQ(got, std::string(50, '\0')) << warmed;
  }
}

// A search reads long stretches straight from the file between the window's reads: each
// stretch starts where the position says, not where the last window read left the file.
TEST_F(FDNFileTest, LongReadsBetweenWindowReadsStartAtThePosition) {
  const std::string expected = patterned(kSize);
  FDNFile file;
  ASSERT_TRUE(file.setPath(name.c_str()));
  ASSERT_TRUE(file.open());
  bool ok = false;
  // Far apart, so each window holds just the line read; the stretch starts right after it,
  // and once at a place the file was never read.
  for (const int64_t at : {int64_t{1000}, int64_t{90000}, int64_t{180000}, int64_t{5000}}) {
    readAt(file, at, 286, true, ok);
    ASSERT_TRUE(ok);
    for (const int64_t from : {at + 286, at + 70000}) {
      std::string got(10000, '\0');
      ASSERT_TRUE(file.seek(static_cast<int32_t>(from), FDNFile::kFromStart));
      ASSERT_EQ(file.readUpTo(got.data(), got.size()), 10000);
      EXPECT_EQ(got, expected.substr(static_cast<std::size_t>(from), 10000)) << from;
      // And onwards, as the next chunk of a search.
      ASSERT_EQ(file.readUpTo(got.data(), 500), 500);
      EXPECT_EQ(got.substr(0, 500), expected.substr(static_cast<std::size_t>(from) + 10000, 500))
          << from;
    }
  }
}

// Bytes kept from the file are not taken for what it holds once they are forgotten (the
// database does so at every semaphore check) or the file is opened again.
TEST_F(FDNFileTest, ARewrittenFileIsReadAnewAfterForgetOrReopen) {
  FDNFile file;
  ASSERT_TRUE(file.setPath(name.c_str()));
  ASSERT_TRUE(file.open());
  bool ok = false;
  for (int64_t at = 1000; at < 40000; at += 3000) readAt(file, at, 286, true, ok);
  const std::string before = readAt(file, 20000, 286, true, ok);
  ASSERT_EQ(before, patterned(kSize).substr(20000, 286));

  write(std::string(kSize, 'N'));
  file.forgetWindow();
  EXPECT_EQ(readAt(file, 20000, 286, true, ok), std::string(286, 'N'));

  write(std::string(kSize, 'R'));
  file.close();
  ASSERT_TRUE(file.open());
  EXPECT_EQ(readAt(file, 20000, 286, true, ok), std::string(286, 'R'));
}

}  // namespace
