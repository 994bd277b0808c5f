/*
 * Runs chunk hashing on a worker thread started in the constructor. take copies each cut into a
 * queued buffer, reusing a spare one when it can, and the worker hashes cuts in arrival order,
 * appends a LocalChunk and hands the buffer back. One mutex and one condition variable guard the
 * queue, the byte count, the spare pool and both flags. finish sets closing, lets the worker drain
 * the queue, joins it and reports whether every digest was made.
 */
#include "delta/chunk_hasher.h"

namespace delta {

namespace {

constexpr size_t kMostQueued = 8 << 20;
// Buffers kept for reuse, each as large as the largest chunk it held: at most 8 MiB of them.
constexpr size_t kMostSpare = 32;

}  // namespace

ChunkHasher::ChunkHasher() : thread_(&ChunkHasher::worker, this) {}

ChunkHasher::~ChunkHasher() { finish(); }

void ChunkHasher::take(uint64_t offset, const uint8_t* data, size_t length) {
  std::unique_lock lock(lock_);
  // A cut is admitted while fewer bytes than the limit are queued, so the total can pass it by one
  // cut; a failure also releases a blocked caller.
  changed_.wait(lock, [&] { return queuedBytes_ < kMostQueued || failed_; });
  if (failed_) return;
  Cut cut{offset, {}};
  if (!spare_.empty()) {
    cut.bytes = std::move(spare_.back());
    spare_.pop_back();
  }
  cut.bytes.assign(data, data + length);
  queuedBytes_ += length;
  queue_.push_back(std::move(cut));
  changed_.notify_all();
}

void ChunkHasher::worker() {
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;
    Cut cut = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    auto hash = chunkHashOf(cut.bytes.data(), cut.bytes.size());
    if (hash) chunks_.push_back({cut.offset, static_cast<uint32_t>(cut.bytes.size()), *hash});
    lock.lock();
    queuedBytes_ -= cut.bytes.size();
    failed_ = failed_ || !hash;
    if (spare_.size() < kMostSpare) spare_.push_back(std::move(cut.bytes));
    changed_.notify_all();
  }
}

bool ChunkHasher::finish() {
  {
    std::lock_guard guard(lock_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard guard(lock_);
  return !failed_;
}

}  // namespace delta
