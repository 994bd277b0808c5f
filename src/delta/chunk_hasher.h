#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "delta/chunk_scanner.h"

namespace delta {

// Hashes the chunks a scanner cuts on a thread of its own, so that cutting and hashing share
// the processors while the old file is read once. At most 8 MiB wait between them, and at
// most 8 MiB of buffers are kept for reuse.
class ChunkHasher {
 public:
  ChunkHasher();
  ~ChunkHasher();
  ChunkHasher(const ChunkHasher&) = delete;
  ChunkHasher& operator=(const ChunkHasher&) = delete;

  // The scanner's sink (ChunkScanner::onCut).
  void take(uint64_t offset, const uint8_t* data, size_t length);
  // Waits for every chunk; false when a digest could not be made.
  bool finish();

  // After finish: the chunks in file order.
  const std::vector<LocalChunk>& chunks() const { return chunks_; }

 private:
  struct Cut {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
  };
  void worker();

  std::vector<LocalChunk> chunks_;  // the worker's until finish

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Cut> queue_;
  std::vector<std::vector<uint8_t>> spare_;  // buffers handed back, so the scan allocates few
  size_t queuedBytes_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace delta
