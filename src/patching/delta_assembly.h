#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "delta/delta_plan.h"

namespace patching {

// The digests of a finished file taken while it was put together, so that the install's checks
// need not read it again.
struct AssembledDigests {
  std::string sha256;  // lower-case hexadecimal
  std::string md5;     // upper-case hexadecimal; empty when not asked for
};

// Puts the new file at `tmpPath` (its fetched ranges already in place) together in one pass in
// its own order: the bytes of each copy are read from `oldPath` and written into place, the
// fetched ones read back, and all of them digested on the way (SHA-256, and the MD5 on a
// second thread when `withMd5`). The copies must not overlap. False when a read or a write
// fails or a digest cannot be made.
bool assembleDelta(const std::string& oldPath, const std::string& tmpPath, uint64_t fileSize,
                   std::vector<delta::CopyStep> copies, bool withMd5, AssembledDigests& digests);

}  // namespace patching
