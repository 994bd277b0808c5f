#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

// Exactly `count` bytes of `file` from `offset`: each read names its own offset, so readers on
// other threads do not disturb one another.
inline bool readAllAt(HANDLE file, uint64_t offset, char* bytes, size_t count) {
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD ask = count > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(count);
    if (!ReadFile(file, bytes, ask, &got, &at) || got == 0) return false;
    offset += got;
    bytes += got;
    count -= got;
  }
  return true;
}

}  // namespace platform::win32
