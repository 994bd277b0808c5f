/*
 * Builds the new file in one sequential pass over 1 MiB blocks: fill gives each block its copied
 * bytes from the old file, writing them into place, and reads back the fetched ones. Every block
 * is hashed with SHA-256 on the calling thread and, when MD5 is wanted, passed to Md5Line, which
 * hashes it on a second thread. Md5Line limits the blocks waiting and recycles their buffers
 * through a spare pool. fill keeps a cursor into the sorted copies that carries over from one
 * block to the next, so no search starts again from the first copy.
 */
#include "patching/delta_assembly.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "patching/md5.h"
#include "platform/crypto.h"
#include "platform/file_reader.h"
#include "platform/mapped_file.h"
#include "text/byte_encodings.h"

namespace patching {

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr size_t kMostWaiting = 8;

// Blocks of the file handed to the MD5 on its own thread, at most a few at a time; their
// buffers come back for the next blocks.
class Md5Line {
 public:
  Md5Line() : thread_(&Md5Line::run, this) {}
  ~Md5Line() { close(); }
  Md5Line(const Md5Line&) = delete;
  Md5Line& operator=(const Md5Line&) = delete;

  std::vector<char> buffer() {
    std::unique_lock lock(lock_);
    // Waits while eight blocks are queued; a new 1 MiB buffer is made only when no hashed one has
    // come back.
    changed_.wait(lock, [&] { return waiting_.size() < kMostWaiting; });
    if (spare_.empty()) return std::vector<char>(kBlock);
    std::vector<char> b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }
  void push(std::vector<char> block, size_t size) {
    std::lock_guard guard(lock_);
    waiting_.push_back({std::move(block), size});
    changed_.notify_all();
  }
  std::string finish() {
    close();
    // close has joined the worker, which leaves only once the queue is empty, so every pushed
    // block is in the digest.
    auto digest = md5_.finish();
    return upperHex(digest.data(), digest.size());
  }

 private:
  struct Block {
    std::vector<char> bytes;
    size_t size = 0;
  };
  void run() {
    std::unique_lock lock(lock_);
    for (;;) {
      changed_.wait(lock, [&] { return !waiting_.empty() || closing_; });
      // After closing the loop still drains the queue; it exits only when nothing is left.
      if (waiting_.empty()) return;
      Block b = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      md5_.update(b.bytes.data(), b.size);
      lock.lock();
      // The buffer goes back whole, so its size stays kBlock and the caller never resizes it.
      spare_.push_back(std::move(b.bytes));
      changed_.notify_all();
    }
  }
  void close() {
    {
      std::lock_guard guard(lock_);
      closing_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  Md5 md5_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Block> waiting_;
  std::vector<std::vector<char>> spare_;
  bool closing_ = false;
  std::thread thread_;
};

// Fills `bytes` with the new file's [at, at + size): copies from the old file, written into
// place on the way, and fetched bytes read back. `next` is the first copy not wholly before `at`.
bool fill(const platform::FileReader& old, const platform::MappedFile& out, const std::vector<delta::CopyStep>& copies,
          size_t& next, uint64_t at, char* bytes, size_t size) {
  uint64_t end = at + size;
  while (at < end) {
    while (next < copies.size() && copies[next].to + copies[next].length <= at) ++next;
    bool copied = next < copies.size() && copies[next].to <= at;
    // With a copy at [100, 300) and at = 50: not copied, stop = 100, so 50 fetched bytes are read
    // back; the next turn copies from 100 up to 300 or the block's end.
    uint64_t stop = copied ? copies[next].to + copies[next].length : next < copies.size() ? copies[next].to : end;
    auto take = static_cast<size_t>(std::min(stop, end) - at);
    // Offsets are narrowed to 32 bits, like the size the mapped file is opened with.
    auto offset = static_cast<uint32_t>(at);
    bool ok = copied ? old.readAt(copies[next].from + (at - copies[next].to), bytes, take) &&
                           out.writeThrough(offset, bytes, take)
                     : out.read(offset, bytes, take);
    if (!ok) return false;
    at += take;
    bytes += take;
  }
  return true;
}

}  // namespace

bool assembleDelta(const std::string& oldPath, const std::string& tmpPath, uint64_t fileSize,
                   std::vector<delta::CopyStep> copies, bool withMd5, AssembledDigests& digests) {
  // fill depends on this order by destination.
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.to < b.to; });
  platform::FileReader old;
  platform::MappedFile out;
  // The old file is opened only when something is copied from it.
  if ((!copies.empty() && !old.open(oldPath)) || !out.openExisting(tmpPath, static_cast<uint32_t>(fileSize)))
    return false;
  platform::Sha256 sha;
  std::optional<Md5Line> md5;
  if (withMd5) md5.emplace();
  // Without MD5 a single buffer serves every block; with it, buffers come from Md5Line and travel
  // to its thread.
  std::vector<char> own(withMd5 ? 0 : kBlock);
  size_t next = 0;
  for (uint64_t at = 0; at < fileSize;) {
    std::vector<char> block = md5 ? md5->buffer() : std::move(own);
    auto size = static_cast<size_t>(std::min<uint64_t>(kBlock, fileSize - at));
    // An early return destroys the optional Md5Line, whose destructor closes and joins its thread.
    if (!fill(old, out, copies, next, at, block.data(), size)) return false;
    sha.update(block.data(), size);
    if (md5) md5->push(std::move(block), size);
    else own = std::move(block);
    at += size;
  }
  auto digest = sha.finish();
  if (!digest) return false;
  digests.sha256 = text::lowerHex({reinterpret_cast<const char*>(digest->data()), digest->size()});
  // The MD5 stays empty when it was not asked for.
  digests.md5 = md5 ? md5->finish() : std::string();
  return true;
}

}  // namespace patching
