// Mapping a buffer's pages ahead of its fill must change nothing a reader of the buffer can
// see: bytes already there stay, fresh pages read as zero, everything stays writable, and
// memory next to the buffer is left alone.
#include "platform/prefault.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// Fresh anonymous pages, never touched; huge pages off, so a page is mapped alone.
struct Pages {
  explicit Pages(std::size_t count, int protection = PROT_READ | PROT_WRITE) : size(count * kPage) {
    void* p = ::mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, size, MADV_NOHUGEPAGE);
      bytes = static_cast<unsigned char*>(p);
    }
  }
  ~Pages() {
    if (bytes) ::munmap(bytes, size);
  }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  // Which pages are in memory.
  std::vector<bool> resident() const {
    std::vector<unsigned char> v(size / kPage);
    if (::mincore(bytes, size, v.data()) != 0) return {};
    std::vector<bool> in;
    in.reserve(v.size());
    for (unsigned char c : v) in.push_back((c & 1) != 0);
    return in;
  }

  std::size_t size;
  unsigned char* bytes = nullptr;
};

// Whether this kernel maps pages ahead at all (5.14 on), asked of it directly.
bool kernelMapsAhead() {
  Pages page(1);
  return page.bytes != nullptr && ::madvise(page.bytes, kPage, MADV_POPULATE_WRITE) == 0;
}

TEST(Prefault, BytesStayAsTheyWereAndOnlyWholePagesInsideAreMapped) {
  Pages pages(6);
  ASSERT_NE(pages.bytes, nullptr);
  // Something already written on the buffer's second page, and on a page after it.
  std::memcpy(pages.bytes + 2 * kPage + 10, "written before", 14);
  pages.bytes[5 * kPage + 1] = 0x5A;
  // Starts inside page 0 and ends inside page 4: pages 1 to 3 are wholly the buffer's.
  unsigned char* start = pages.bytes + 100;
  const std::size_t size = 4 * kPage;
  const bool mapped = platform::prefaultForWrite(start, size);
  // Looked at before any read below maps the pages that are left.
  const std::vector<bool> in = pages.resident();

  EXPECT_EQ(std::memcmp(pages.bytes + 2 * kPage + 10, "written before", 14), 0);
  EXPECT_EQ(pages.bytes[5 * kPage + 1], 0x5A);
  for (std::size_t i = 0; i < pages.size; ++i) {
    if (i >= 2 * kPage + 10 && i < 2 * kPage + 24) continue;
    if (i == 5 * kPage + 1) continue;
    if (pages.bytes[i] != 0) FAIL() << "byte " << i << " is " << int(pages.bytes[i]);
  }
  if (!kernelMapsAhead()) GTEST_SKIP() << "this kernel cannot map pages ahead";
  ASSERT_TRUE(mapped);
  // Page 0 and 4 are shared with whatever lies beside the buffer; 2 and 5 were written.
  const std::vector<bool> expected = {false, true, true, true, false, true};
  EXPECT_EQ(in, expected);
  // Mapped for writing: a write now lands and reads back.
  std::memset(start, 0xC3, size);
  EXPECT_EQ(start[0], 0xC3);
  EXPECT_EQ(start[size - 1], 0xC3);
  EXPECT_EQ(pages.bytes[99], 0);
  EXPECT_EQ(pages.bytes[100 + size], 0);
}

// The kind of buffer the compile fills: a string's room reserved for a whole list, part of
// it already filled.
TEST(Prefault, AStringsReservedRoomKeepsItsTextAndTakesTheRest) {
  std::string text = "Zone,1,Zone_One,Somewhere,Sysop,-Unpublished-,300\r\n";
  const std::string first = text;
  text.reserve(std::size_t{3} << 20);
  platform::prefaultForWrite(text.data(), text.capacity());
  EXPECT_EQ(text, first);
  std::string line = ",1,Node_One,Here,Sy,-Unpublished-,300\r\n";
  while (text.size() + line.size() <= text.capacity()) text += line;
  EXPECT_EQ(text.compare(0, first.size(), first), 0);
  EXPECT_EQ(text.compare(text.size() - line.size(), line.size(), line), 0);
}

TEST(Prefault, RangesItCannotMapChangeNothing) {
  Pages pages(4);
  ASSERT_NE(pages.bytes, nullptr);
  pages.bytes[kPage + 7] = 0x11;
  struct Case {
    const char* what;
    void* start;
    std::size_t size;
  };
  const Case cases[] = {
      {"nothing", nullptr, 0},
      {"no start", nullptr, 4 * kPage},
      {"no bytes", pages.bytes, 0},
      {"inside one page", pages.bytes + kPage + 1, kPage - 2},
      {"across one page boundary", pages.bytes + kPage + 8, kPage},
      {"past the end of memory", pages.bytes + kPage, SIZE_MAX - 16},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(platform::prefaultForWrite(c.start, c.size)) << c.what;
  }
  EXPECT_EQ(pages.bytes[kPage + 7], 0x11);
  const std::vector<bool> in = pages.resident();
  const std::vector<bool> expected = {false, true, false, false};
  EXPECT_EQ(in, expected);
}

// Memory the process may only read: refused, and still there to be read.
TEST(Prefault, ReadOnlyMemoryIsRefusedNotFaulted) {
  Pages pages(3, PROT_READ);
  ASSERT_NE(pages.bytes, nullptr);
  EXPECT_FALSE(platform::prefaultForWrite(pages.bytes, pages.size));
  EXPECT_EQ(pages.bytes[kPage], 0);
}

}  // namespace
