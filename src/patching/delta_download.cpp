/*
 * Carries out the delta update of one patch entry. It obtains a chunk index, scans the old file to
 * plan which chunks can be copied, makes the new ".tmp" at full size and writes a resume record,
 * then fetches only the missing ranges on the shared download task. After the fetch it assembles
 * and digests the file and compares its SHA-256 with the index. Each failure after setup removes
 * the delta's working files and logs a reason with kNotStarted returned. The index and map are
 * held through a shared_ptr so that the closures given to the task keep them alive.
 */
#include "patching/delta_download.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "delta/chunk_hasher.h"
#include "delta/chunk_scanner.h"
#include "delta/chunk_verifier.h"
#include "delta/delta_plan.h"
#include "delta/delta_record.h"
#include "patching/check_code.h"
#include "patching/delta_index.h"
#include "patching/disk_room.h"
#include "patching/format_size.h"
#include "patching/signed_files.h"
#include "patching/file_download.h"
#include "platform/mapped_file.h"
#include "support/support_notes.h"
#include "text/byte_encodings.h"

namespace patching {

namespace {

constexpr int32_t kDeltaConnections = 5;
// The old file is read in 1 MiB blocks during the scan.
constexpr size_t kScanBlock = 1 << 20;

struct DeltaPaths {
  explicit DeltaPaths(const std::string& target)
      : tmp(target + ".tmp"), record(tmp + ".delta"), index(target + ".chunks"), indexData(index + ".tmp") {}
  std::string tmp, record, index, indexData;
};

// The index and its map stay alive with the download task that checks and records by them.
struct DeltaIndex {
  explicit DeltaIndex(delta::ChunkIndex i, const platform::Sha256Digest& digest)
      : index(std::move(i)), map(index), identity(digest) {}
  delta::ChunkIndex index;
  delta::ChunkMap map;
  platform::Sha256Digest identity;
};

// The index's bytes and the entry's codes: a record made for either of another release is stale.
std::optional<platform::Sha256Digest> identityOf(const PatchEntry& entry, const std::string& indexBytes) {
  std::string text = indexBytes;
  // Each of the four codes follows a newline, so a change to the index bytes or to any code
  // changes the digest.
  for (const std::string* field : {&entry.CheckCode, &entry.size, &entry.sha256, &entry.chunks_sha256})
    text += '\n' + *field;
  return platform::sha256Of(text);
}

struct DeltaStart {
  std::shared_ptr<const DeltaIndex> index;
  std::vector<download::Segment> segments;
  bool resumed = false;
  uint64_t indexBytes = 0;  // fetched in this run
  std::vector<delta::CopyStep> copies;  // the old file's bytes the new one holds, copied in last
  uint64_t scanned = 0;
  uint32_t scanMs = 0;
  uint32_t assembleMs = 0;
};

void dropDelta(platform::Files& files, const DeltaPaths& paths) {
  // Removes the new file, the record, and the index data with its ".work" file.
  for (const std::string& p : {paths.tmp, paths.record, paths.indexData, paths.indexData + ".work"})
    files.deleteFile(p);
}

int notUsed(state::AppState& app, const PatchEntry& entry, const std::string& why) {
  app.log.write("delta " + support::manifestText(entry.name) + " not used, the file is fetched whole: " + why);
  // Logs the reason and returns kNotStarted.
  return kNotStarted;
}

std::shared_ptr<const DeltaIndex> usableIndex(const state::AppState& app, const PatchEntry& entry,
                                               const std::string& bytes, std::string& why) {
  delta::ChunkIndex index;
  why = chunkIndexProblem(app, entry, bytes, index);
  auto digest = identityOf(entry, bytes);
  // A problem reported by chunkIndexProblem takes precedence over a missing digest.
  if (why.empty() && !digest) why = "no digest of its chunk index could be made";
  if (!why.empty()) return nullptr;
  return std::make_shared<const DeltaIndex>(std::move(index), *digest);
}

// Reused stretches as complete segments, the ranges to fetch as empty ones, in file order.
std::vector<download::Segment> tableOf(const delta::DeltaPlan& plan) {
  std::vector<download::Segment> segments;
  for (const delta::CopyStep& c : plan.copies) {
    auto length = static_cast<int64_t>(c.length);
    // A copy enters with received equal to its length, which makes it complete.
    segments.push_back({static_cast<int64_t>(c.to), length, length, 0});
  }
  for (const delta::FetchRange& f : plan.fetches)
    segments.push_back({static_cast<int64_t>(f.offset), static_cast<int64_t>(f.length), 0, 0});
  std::sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<download::Segment> joined;
  for (const download::Segment& s : segments) {
    // Copies [0, 100) and [100, 250) join into one complete segment of 250; a gap or a fetch
    // between them keeps them apart, and fetch segments, never complete, are never joined.
    bool whole = !joined.empty() && joined.back().complete() && s.complete() &&
                 joined.back().start + joined.back().length == s.start;
    if (whole) {
      joined.back().length += s.length;
      joined.back().received += s.length;
    } else {
      joined.push_back(s);
    }
  }
  return joined;
}

// Reads the old file once, cutting and hashing its chunks, and plans from them. Empty when the
// plan can go on, else why not.
std::string scanOld(state::AppState& app, const PatchEntry& entry, DeltaStart& start) {
  const DeltaIndex& di = *start.index;
  delta::ChunkHasher hasher;
  delta::ChunkScanner scanner(di.index.params, false);
  // take copies the bytes into its own buffer before returning.
  scanner.onCut([&hasher](uint64_t at, const uint8_t* data, size_t length) { hasher.take(at, data, length); });
  uint32_t began = app.platform.system.tickCount();
  bool read = app.platform.files.readBlocks(entry.localPath, kScanBlock, [&](const char* data, size_t size) {
    scanner.feed(data, size);
    // Returning true keeps reading to the end.
    return true;
  });
  bool cut = read && scanner.finish();
  // The hasher is finished even when reading or cutting failed, so its thread is always joined
  // here.
  bool hashed = hasher.finish();
  start.scanMs = app.platform.system.tickCount() - began;
  start.scanned = scanner.size();
  if (!cut || !hashed) return "the old file could not be read";
  // The chunks are read only after hasher.finish has joined the worker.
  delta::DeltaPlan plan = delta::planDelta(di.index, {hasher.chunks()});
  if (plan.whole) return "too little of the old file is reused (" + std::to_string(plan.reusedBytes) + " bytes)";
  start.segments = tableOf(plan);
  start.copies = std::move(plan.copies);
  return std::string();
}

// The ".tmp" at its full size, so that a full disk shows before anything is fetched.
std::string createNewFile(state::AppState& app, const DeltaPaths& paths, const DeltaIndex& di) {
  int64_t freeBytes = 0;
  // Room is asked for the whole new file plus kWorkFileRoom.
  if (!volumeHasRoom(app, addSizes(static_cast<int64_t>(di.index.fileSize), kWorkFileRoom), freeBytes))
    return "the disk has no room for the new file";
  // Any earlier ".tmp" is removed so that the file is created afresh at the index's size.
  app.platform.files.deleteFile(paths.tmp);
  platform::MappedFile out;
  if (!out.create(paths.tmp, static_cast<uint32_t>(di.index.fileSize))) return "the new file could not be created";
  return std::string();
}

// A delta an earlier run began, when its record, index and ".tmp" still belong together and to
// this entry.
bool resumeDelta(state::AppState& app, const PatchEntry& entry, const DeltaPaths& paths, DeltaStart& start) {
  auto& files = app.platform.files;
  std::string record, bytes, why;
  delta::DeltaRecord table;
  int64_t size = -1;
  // Any piece that cannot be read or decoded ends the resume; resumeOrBegin then drops all the
  // files.
  if (!files.readWhole(paths.record, record) || !delta::decodeDeltaRecord(record, table) ||
      !files.readWhole(paths.indexData, bytes))
    return false;
  start.index = usableIndex(app, entry, bytes, why);
  // The record must name this index and entry, and the ".tmp" must still be the index's size.
  if (!start.index || start.index->identity != table.identity || table.fileSize != start.index->index.fileSize ||
      !files.fileSize(paths.tmp, size) || static_cast<uint64_t>(size) != table.fileSize)
    return false;
  // The copies are made last, from the old file as it is now: its plan must be the record's.
  if (!scanOld(app, entry, start).empty() || !delta::recordHoldsCopies(table.segments, start.copies)) return false;
  // The record's table replaces the one the scan built, keeping what earlier runs fetched; the
  // copies from the new scan stay in start.copies.
  start.segments = std::move(table.segments);
  start.resumed = true;
  return true;
}

std::string beginDelta(state::AppState& app, const PatchEntry& entry, const std::string& stamp,
                       const DeltaPaths& paths, DeltaStart& start) {
  std::string bytes, why;
  if (!fetchChunkIndex(app, chunkIndexAddresses(entry, stamp), paths.index, bytes, why)) return why;
  // Counted only when the index is fetched, so a resumed run logs zero index bytes.
  start.indexBytes = bytes.size();
  start.index = usableIndex(app, entry, bytes, why);
  if (!start.index) return why;
  why = scanOld(app, entry, start);
  // The ".tmp" is created only for a plan that can go on.
  return why.empty() ? createNewFile(app, paths, *start.index) : why;
}

std::string encodeRecord(const DeltaIndex& di, const std::vector<download::Segment>& segments) {
  // The record is rebuilt from whatever table it is given, both for the first write and for each
  // write the task makes.
  return delta::encodeDeltaRecord({di.identity, di.index.fileSize, segments}, di.map);
}

// Fetches the missing ranges on the launcher's download task: the window shows its progress,
// the reused bytes counted as done.
int fetchRanges(state::AppState& app, const PatchEntry& entry, const std::string& stamp, const std::string& target,
                const DeltaStart& start) {
  download::DownloadTask& task = app.downloadTask;
  clearDownloadEnd(app);
  bindDownloadHooks(app, task);
  std::shared_ptr<const DeltaIndex> di = start.index;
  // Set for this fetch only and reset after it ends.
  task.params().rangesOnly = true;
  // The closure holds its own shared_ptr, so the map stays valid for as long as the task keeps the
  // function.
  task.params().checkFrom = [di](int64_t at) { return delta::checkFromChunk(di->map, at); };
  download::DownloadTask::Seeded seeded;
  seeded.table.fileSize = static_cast<int32_t>(di->index.fileSize);
  seeded.table.connections = kDeltaConnections;
  seeded.table.segments = start.segments;
  seeded.recordPath = DeltaPaths(target).record;
  seeded.encode = [di](const download::TaskState& t) { return encodeRecord(*di, t.segments); };
  task.expectSizeOfNextStart(static_cast<int64_t>(di->index.fileSize));
  std::string url = downloadAddresses(entry.url, entry.mirrors, stamp);
  // When the start fails nothing is awaited and kNotStarted is returned.
  int result = task.startSeeded(url, target, downloadEvents(app), kDeltaConnections, std::move(seeded))
                   ? awaitDownloadEnd(app)
                   : kNotStarted;
  // Restored so that a later whole download on the same task is not limited to ranges or checked
  // by this map.
  task.params().rangesOnly = false;
  task.params().checkFrom = nullptr;
  return result;
}

uint64_t completeBytes(const std::vector<download::Segment>& segments) {
  uint64_t bytes = 0;
  // Sums received over every segment, so reused bytes and bytes fetched by any run all count.
  for (const download::Segment& s : segments) bytes += static_cast<uint64_t>(s.received);
  return bytes;
}

void noteDelta(state::AppState& app, const PatchEntry& entry, const DeltaStart& start, uint32_t began) {
  const download::DownloadTask& task = app.downloadTask;
  size_t ranges = 0;
  // Incomplete segments of the starting table are the ranges left to fetch.
  for (const download::Segment& s : start.segments) ranges += s.complete() ? 0 : 1;
  // Bytes the task had at its end less those it resumed with, clamped at 0.
  int64_t fetched = std::max<int64_t>(task.bytesAtEnd() - task.resumedBytes(), 0);
  app.log.write("delta " + support::manifestText(entry.name) + ": reused " + std::to_string(completeBytes(start.segments)) +
                " bytes, fetched " + std::to_string(fetched) + " bytes in " + std::to_string(ranges) +
                " ranges, index " + std::to_string(start.indexBytes) + " bytes, scanned " +
                std::to_string(start.scanned) + " bytes in " + std::to_string(start.scanMs) + " ms, assembled in " +
                std::to_string(start.assembleMs) + " ms, " +
                std::to_string(app.platform.system.tickCount() - began) + " ms in all" +
                (start.resumed ? ", resumed" : ""));
}

// The delta an earlier run began, else a new one whose reused chunks are in place and whose
// record is written, so that from here a killed run goes on where it stopped. Empty when the
// ranges can be fetched, else why not.
std::string resumeOrBegin(state::AppState& app, const PatchEntry& entry, const std::string& stamp,
                          const DeltaPaths& paths, DeltaStart& start) {
  auto& files = app.platform.files;
  if (files.exists(paths.record) && resumeDelta(app, entry, paths, start)) return std::string();
  // Stale or unmatched files are removed and start reset, since a failed resume may have filled
  // parts of it.
  dropDelta(files, paths);
  start = DeltaStart{};
  if (!files.exists(entry.localPath)) return "no older version of it is on disk";
  std::string why = beginDelta(app, entry, stamp, paths, start);
  if (!why.empty()) return why;
  // The record is written before any fetching, so a run killed during the fetch can resume.
  if (!files.replaceWhole(paths.record, encodeRecord(*start.index, start.segments)))
    return "its resume record could not be written";
  return std::string();
}

bool assembleTimed(state::AppState& app, const PatchEntry& entry, const DeltaPaths& paths, DeltaStart& start,
                   AssembledDigests& digests) {
  uint32_t began = app.platform.system.tickCount();
  bool done = assembleDelta(entry.localPath, paths.tmp, start.index->index.fileSize, start.copies,
                            entry.CheckCode.size() == kMd5Length, digests);
  start.assembleMs = app.platform.system.tickCount() - began;
  return done;
}

bool matchesIndex(const AssembledDigests& digests, const DeltaIndex& di) {
  const auto& sha = di.index.fileSha256;
  // Both sides are lower-case hexadecimal, so a string compare suffices.
  return digests.sha256 == text::lowerHex({reinterpret_cast<const char*>(sha.data()), sha.size()});
}

}  // namespace

int downloadDelta(state::AppState& app, const PatchEntry& entry, const std::string& stamp, const std::string& target,
                  int index, int count, AssembledDigests& digests) {
  // An entry without chunks returns kNotStarted without logging anything.
  if (entry.chunks.empty()) return kNotStarted;
  auto& files = app.platform.files;
  DeltaPaths paths(target);
  // A whole download an earlier run began goes on as it was.
  if (files.exists(paths.tmp + ".work")) return notUsed(app, entry, "a whole download of it was begun before");
  // The index and count are set on the app before the fetch begins.
  app.downloadIndex = index;
  app.downloadCount = count;
  uint32_t began = app.platform.system.tickCount();
  DeltaStart start;
  std::string why = resumeOrBegin(app, entry, stamp, paths, start);
  if (!why.empty()) {
    dropDelta(files, paths);
    return notUsed(app, entry, why);
  }
  int result = fetchRanges(app, entry, stamp, target, start);
  if (result != kComplete) {
    // The first cause a source gave for abandoning the task, if any, is added to the reason.
    std::string cause = app.downloadTask.engine().abandonedFor();
    why = "its ranges could not be fetched" + (cause.empty() ? std::string() : ": a source " + cause);
  } else if (!assembleTimed(app, entry, paths, start, digests)) {
    why = "the new file could not be put together";
  } else if (!matchesIndex(digests, *start.index)) {
    why = "the assembled file differs from its chunk index";
  }
  if (!why.empty()) {
    dropDelta(files, paths);
    return notUsed(app, entry, why);
  }
  noteDelta(app, entry, start, began);
  // On success the ".tmp" stays for the install; only the record and index data files are removed.
  for (const std::string& p : {paths.record, paths.indexData, paths.indexData + ".work"}) files.deleteFile(p);
  return kComplete;
}

bool assembledMatches(state::AppState& app, const std::string& tmpPath, const PatchEntry& entry,
                      const AssembledDigests& digests) {
  std::string header;
  // A code that cannot be matched passes; otherwise the MD5 taken during assembly is used when
  // present, else the code is computed from the file.
  bool code = !isMatchableCode(entry.CheckCode) ||
              (digests.md5.empty()
                   ? computeCheckCode(app.platform.files, tmpPath, entry.CheckCode, header) && header == entry.CheckCode
                   : digests.md5 == entry.CheckCode);
  // The SHA-256 is compared only when the entry has a signed digest.
  return code && (!hasSignedDigest(app, entry) || digests.sha256 == entry.sha256);
}

}  // namespace patching
