#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include "platform/file_reader.h"
#include "platform/posix/host_text.h"
#include "platform/posix/positional_read.h"
#include "platform/posix/unique_fd.h"

namespace platform {

struct FileReader::Native {
  posix::UniqueFd fd;
};

FileReader::FileReader() : native_(std::make_unique<Native>()) {}
FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

bool FileReader::open(const std::string& path) {
  // Not blocking on a pipe or a device that stands in the file's place: only a regular file is read.
  posix::UniqueFd fd(::open(posix::hostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st{};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  native_->fd = std::move(fd);
  return true;
}

bool FileReader::readAt(uint64_t offset, char* bytes, size_t count) const {
  return native_->fd && posix::readAllAt(native_->fd.get(), offset, bytes, count);
}

}  // namespace platform
