// Putting a new file together from an old one: the old file's chunks copied in and the whole digested,
// fetched bytes checked chunk by chunk in pieces of any size, and the resume record that keeps
// only whole checked chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "delta/chunk_hasher.h"
#include "delta/delta_plan.h"
#include "delta/chunk_scanner.h"
#include "delta/chunk_verifier.h"
#include "delta/delta_record.h"
#include "patching/delta_assembly.h"
#include "patching/md5.h"
#include "platform/crypto.h"
#include "platform/mapped_file.h"
#include "text/byte_encodings.h"

namespace delta {
namespace {

std::string randomBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen());
  return bytes;
}

ChunkIndex indexOfBytes(const std::string& bytes) {
  ChunkScanner scanner{ChunkParams{}};
  scanner.feed(bytes.data(), bytes.size());
  EXPECT_TRUE(scanner.finish());
  return indexOf(scanner, ChunkParams{});
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string hexOf(const std::optional<platform::Sha256Digest>& d) {
  return d ? text::lowerHex({reinterpret_cast<const char*>(d->data()), d->size()}) : std::string();
}

// The old file's chunks, hashed on the hasher's thread while the scan cuts them, planned
// against the new file; the fetched ranges written where the engine would put them; then the
// one pass that copies the rest in and digests the whole.
TEST(DeltaAssembly, CopiesTheOldFilesChunksInAndDigestsTheWhole) {
  const std::string old = randomBytes(2 << 20, 1);
  // The new file: the old one's second half, fresh bytes, then the old one's first half twice.
  const std::string fresh = randomBytes(300000, 2);
  const std::string v2 = old.substr(1 << 20) + fresh + old.substr(0, 1 << 20) + old.substr(0, 1 << 20);
  ChunkIndex index = indexOfBytes(v2);
  ChunkHasher hasher;
  ChunkScanner scanner{ChunkParams{}, false};
  scanner.onCut([&](uint64_t at, const uint8_t* data, size_t length) { hasher.take(at, data, length); });
  for (size_t at = 0; at < old.size(); at += 77777) scanner.feed(old.data() + at, std::min<size_t>(77777, old.size() - at));
  ASSERT_TRUE(scanner.finish());
  ASSERT_TRUE(hasher.finish());
  ChunkScanner plain{ChunkParams{}};
  plain.feed(old.data(), old.size());
  ASSERT_TRUE(plain.finish());
  ASSERT_EQ(hasher.chunks().size(), plain.chunks().size());
  for (size_t i = 0; i < plain.chunks().size(); ++i) {
    EXPECT_EQ(hasher.chunks()[i].offset, plain.chunks()[i].offset);
    EXPECT_EQ(hasher.chunks()[i].hash, plain.chunks()[i].hash);
  }

  PlanRules rules;
  rules.bytesPerRequest = 64 * 1024;  // a small file: the seams become ranges of their own
  DeltaPlan plan = planDelta(index, {hasher.chunks()}, rules);
  ASSERT_FALSE(plan.whole);
  EXPECT_GT(plan.reusedBytes, v2.size() - fresh.size() - 4 * ChunkParams{}.maxSize);
  std::string base = (std::filesystem::temp_directory_path() / ("assembly_" + std::to_string(::getpid()))).string();
  std::string oldPath = base + ".old", tmpPath = base + ".tmp";
  writeAll(oldPath, old);
  {
    platform::MappedFile out;
    ASSERT_TRUE(out.create(tmpPath, static_cast<uint32_t>(v2.size())));
    for (const FetchRange& f : plan.fetches)
      ASSERT_TRUE(out.write(static_cast<uint32_t>(f.offset), v2.data() + f.offset, f.length));
  }
  patching::AssembledDigests digests;
  ASSERT_TRUE(patching::assembleDelta(oldPath, tmpPath, v2.size(), plan.copies, true, digests));
  EXPECT_EQ(readAll(tmpPath), v2);
  EXPECT_EQ(digests.sha256, hexOf(platform::sha256Of(v2)));
  EXPECT_EQ(digests.md5, patching::md5Hex(v2));
  // Without an old file to copy from nothing is put together.
  std::filesystem::remove(oldPath);
  EXPECT_FALSE(patching::assembleDelta(oldPath, tmpPath, v2.size(), plan.copies, false, digests));
  std::filesystem::remove(tmpPath);
}

TEST(DeltaAssembly, FetchedBytesPassChunkByChunkInPiecesOfAnySize) {
  const std::string file = randomBytes(1 << 20, 3);
  ChunkIndex index = indexOfBytes(file);
  ChunkMap map(index);
  ASSERT_GT(index.chunks.size(), 6u);
  EXPECT_EQ(checkFromChunk(map, static_cast<int64_t>(map.start(2) + 1)), nullptr);  // not a chunk's start

  std::mt19937 gen(4);
  auto feedFrom = [&](download::StoredCheck& check, const std::string& bytes, size_t from) {
    for (size_t at = from; at < bytes.size();) {
      size_t n = std::min<size_t>(1 + gen() % 50000, bytes.size() - at);
      if (!check.feed(bytes.data() + at, n)) return false;
      at += n;
    }
    return true;
  };
  auto good = checkFromChunk(map, static_cast<int64_t>(map.start(2)));
  ASSERT_TRUE(good);
  EXPECT_TRUE(feedFrom(*good, file, map.start(2)));
  EXPECT_EQ(good->checkedEnd(), static_cast<int64_t>(file.size()));

  std::string spoilt = file;
  spoilt[map.start(4) + 10] ^= 1;
  auto bad = checkFromChunk(map, static_cast<int64_t>(map.start(2)));
  EXPECT_FALSE(feedFrom(*bad, spoilt, map.start(2)));
  EXPECT_EQ(bad->checkedEnd(), static_cast<int64_t>(map.start(4)));  // chunks 2 and 3 passed
}

TEST(DeltaRecordFile, KeepsWholeCheckedChunksAndRefusesDamage) {
  const std::string file = randomBytes(1 << 20, 5);
  ChunkIndex index = indexOfBytes(file);
  ChunkMap map(index);
  int64_t a = static_cast<int64_t>(map.start(2)), b = static_cast<int64_t>(map.start(5));
  int64_t size = static_cast<int64_t>(file.size());
  DeltaRecord record;
  record.identity[0] = 7;
  record.fileSize = file.size();
  // Reused, fetching (received ends inside chunk 3), untouched.
  record.segments = {{0, a, a, 0}, {a, b - a, static_cast<int64_t>(map.start(3)) - a + 1000, 0}, {b, size - b, 0, 0}};
  std::string bytes = encodeDeltaRecord(record, map);
  DeltaRecord back;
  ASSERT_TRUE(decodeDeltaRecord(bytes, back));
  EXPECT_EQ(back.identity, record.identity);
  EXPECT_EQ(back.fileSize, record.fileSize);
  ASSERT_EQ(back.segments.size(), 3u);
  EXPECT_EQ(back.segments[0].received, a);
  EXPECT_EQ(back.segments[1].received, static_cast<int64_t>(map.start(3)) - a);  // back to chunk 3's start
  EXPECT_EQ(back.segments[2].received, 0);

  DeltaRecord outside = record;
  outside.segments[2].length += 1;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = bytes;
  flipped[60] ^= 1;
  const Case refused[] = {
      {"a flipped byte", flipped},
      {"cut short", bytes.substr(0, bytes.size() - 1)},
      {"a segment past the file's end", encodeDeltaRecord(outside, map)},
      {"another format", "VKDELTA2" + bytes.substr(8)},
      {"empty", ""},
  };
  for (const Case& c : refused) EXPECT_FALSE(decodeDeltaRecord(c.bytes, back)) << c.what;
}

// A resumed delta makes its copies from the old file as it is then: only a record whose complete
// segments hold every copy of the new plan is gone on with.
TEST(DeltaRecordFile, IsGoneOnWithOnlyWhenItsCompleteSegmentsHoldThePlansCopies) {
  // Two neighbouring copies joined into one segment, a fetched range, a range still fetching.
  const std::vector<download::Segment> table = {{0, 300, 300, 0}, {300, 100, 100, 0}, {400, 100, 40, 0}};
  struct Case {
    const char* what;
    std::vector<CopyStep> copies;
    bool holds;
  };
  const Case cases[] = {
      {"the plan the record was made for", {{0, 5000, 0, 100}, {0, 9000, 100, 200}}, true},
      {"no copies", {}, true},
      {"a copy where a range was fetched", {{0, 0, 300, 100}}, true},
      {"a copy reaching into a range still fetching", {{0, 0, 350, 100}}, false},
      {"a copy inside a range still fetching", {{0, 0, 420, 10}}, false},
      {"a copy across two segments", {{0, 0, 250, 100}}, false},
      {"a copy past the file's end", {{0, 0, 450, 100}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(recordHoldsCopies(table, c.copies), c.holds) << c.what;
}

}  // namespace
}  // namespace delta
