#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A file read at offsets of the caller's choosing, without touching it: others may read and
// write it meanwhile. Offsets are 64-bit, so a 32-bit process reads files of any size. Paths
// are launcher paths (GBK, '\' separators).
class FileReader {
 public:
  FileReader();
  ~FileReader();
  FileReader(FileReader&&) noexcept;
  FileReader& operator=(FileReader&&) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // False when `path` is not a regular file that can be read.
  bool open(const std::string& path);
  // Exactly `count` bytes from `offset`; false when the file ends first or a read fails.
  bool readAt(uint64_t offset, char* bytes, size_t count) const;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace platform
