#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform::posix {

// Exactly `count` bytes of `fd` from `offset`, without moving its file position.
inline bool readAllAt(int fd, uint64_t offset, char* bytes, size_t count) {
  while (count > 0) {
    ssize_t got = ::pread(fd, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    offset += static_cast<uint64_t>(got);
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace platform::posix
