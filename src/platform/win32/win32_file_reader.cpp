#include <windows.h>

#include "platform/file_reader.h"
#include "platform/win32/positional_read.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide.h"

namespace platform {

struct FileReader::Native {
  win32::UniqueHandle file;
};

FileReader::FileReader() : native_(std::make_unique<Native>()) {}
FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

bool FileReader::open(const std::string& path) {
  win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  native_->file = std::move(file);
  return true;
}

bool FileReader::readAt(uint64_t offset, char* bytes, size_t count) const {
  return native_->file && win32::readAllAt(native_->file.get(), offset, bytes, count);
}

}  // namespace platform
