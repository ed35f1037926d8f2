#pragma once
// One read-only database file. The stream comes from platform::fileSystem(), so tests can
// hand in files of their own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/files.h"

class FDNFile {
 public:
  static constexpr uint16_t kFromStart = 0;
  static constexpr uint16_t kFromCurrent = 1;
  static constexpr uint16_t kFromEnd = 2;

  FDNFile() = default;
  FDNFile(const FDNFile&) = delete;
  FDNFile& operator=(const FDNFile&) = delete;
  virtual void clearError();
  virtual void setError(uint16_t code);
  virtual ~FDNFile();

  // Copies the full name; false (and an empty path) when it does not fit in 71 characters.
  bool setPath(const char* fullName);
  // The file is name in folder (path stays the name for messages); opens go there, whatever
  // the folder's name has come to mean since. Forgets the identity of an earlier file.
  void setFolder(std::shared_ptr<platform::Folder> folder, const char* name);
  // Lets go of the folder; opens go by path again.
  void forgetFolder();

  // Each true on success; false with error set (the C library's number) on failure. Every
  // open after the first must find the file the first found: one that is gone, replaced or
  // of another length fails, with changedSinceFirstOpen().
  bool open();
  // Takes the identity of the file in its folder without opening it, as if opened now;
  // false when it cannot be had (no such file).
  bool noteIdentity();
  bool changedSinceFirstOpen() const { return changed_; }
  // False, and nothing done, when no file is open.
  bool close();
  bool seek(int32_t offset, uint16_t origin);
  // With mustReadAll, fewer items than asked is a failure (error 0).
  bool read(void* buffer, uint16_t itemSize, uint16_t count, bool mustReadAll);
  // Up to size bytes from the current position: the number read, 0 at the end, -1 on failure.
  int64_t readUpTo(void* buffer, std::size_t size);
  // Bytes in the open file; -1 when it is not open or the size cannot be had.
  int64_t size();
  // The bytes kept from earlier reads count no more: the next read asks the file again.
  void forgetWindow();
  // Changes whenever the window is forgotten: bytes kept elsewhere from a read are as good
  // as the window while it stays the same.
  uint32_t windowGeneration() const { return windowGeneration_; }
  // The widest window reads may fill from now on; 0 for the usual widest. A few reads
  // scattered over a stretch of the file (a page of a list, drawn) are served better by
  // small windows than by ones that grow to the whole stretch.
  void limitWindow(std::size_t widest) { widest_ = widest; }

  std::array<char, 72> path{};
  uint16_t isOpen = 0;
  uint16_t error = 0;
  std::unique_ptr<platform::FileHandle> stream;

 private:
  // The window holds at least the bytes asked for at start; 0 when nothing could be read.
  long fillWindow(int64_t start, std::size_t wanted);

  std::shared_ptr<platform::Folder> folder_;
  std::string name_;
  bool identityKnown_ = false;
  bool changed_ = false;
  platform::FileIdentity identity_;

  int64_t position_ = 0;
  // Where the handle's own position is; -1 when unknown (seeks are made only before a read).
  int64_t streamAt_ = -1;
  // Reads go through a window of the file: one read of the exact bytes while reads are far
  // apart (a lookup), widening up to kMaxSpan while each lands near the one before (a list,
  // whose records lie together in the file, or the same index page read again).
  // Allocated without clearing: only the bytes read count.
  std::unique_ptr<uint8_t[]> window_;
  std::size_t windowRoom_ = 0;
  int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  bool windowAtEnd_ = false;
  int64_t lastEnd_ = -1;
  std::size_t span_ = 0;
  std::size_t widest_ = 0;
  uint32_t windowGeneration_ = 0;
};
