#pragma once
// Files held in memory, installed as the program's file system for one fuzz input: every
// open, create and delete goes to the map, never to the disk.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

class MemoryFileSystem : public platform::FileSystem {
 public:
  // Installs itself; the destructor puts the host file system back.
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Names are compared without regard to case, as the DOS names are.
  void put(std::string_view name, Bytes bytes);
  // nullptr when there is no such file.
  const Bytes* get(std::string_view name) const;

  std::unique_ptr<platform::FileHandle> openRead(std::string_view dosPath) override;
  std::unique_ptr<platform::FileHandle> createExclusive(std::string_view dosPath) override;
  std::unique_ptr<platform::FileHandle> createTruncate(std::string_view dosPath) override;
  bool remove(std::string_view dosPath) override;
  bool findFile(std::string_view dosDirectory, std::string_view name) override;
  const platform::FileFailure& lastFailure() const override { return failure_; }

 private:
  static std::string key(std::string_view name);
  std::unique_ptr<platform::FileHandle> create(std::string_view dosPath, bool exclusive);

  std::map<std::string, std::shared_ptr<Bytes>> files_;
  platform::FileFailure failure_;
};

}  // namespace fuzz
