#pragma once
#include <string>

#include "patching/delta_assembly.h"
#include "patching/patch_entry.h"
#include "state/app_state.h"

namespace patching {

// Fetches only what changed of an entry that has a chunk index, when an older version of the
// file is at its place (or a delta of it was begun on an earlier run): the old file is scanned
// for the chunks the new one holds, the missing ones are fetched as byte ranges of the
// published file into `target` + ".tmp", each checked against the index, then the old file's
// chunks are copied in, and the finished file is checked against the index's SHA-256 by the
// digests taken on the way (the MD5 too when the CheckCode is one). kComplete then, with the
// file in the ".tmp" as a whole download leaves it. kNotStarted when no delta was made or it
// did not succeed: nothing of it is left behind, the reason is in the support log, and the
// caller downloads the file whole. The old file is only read.
int downloadDelta(state::AppState& app, const PatchEntry& entry, const std::string& stamp, const std::string& target,
                  int index, int count, AssembledDigests& digests);

// The install's checks of a file downloadDelta assembled, from its digests: the CheckCode
// (a header code is read from the file) and, with keys, the signed sha256.
bool assembledMatches(state::AppState& app, const std::string& tmpPath, const PatchEntry& entry,
                      const AssembledDigests& digests);

}  // namespace patching
