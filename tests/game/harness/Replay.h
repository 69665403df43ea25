#pragma once
// Replays: tests/game/replays/<name>.input (an input script, may be missing: no input) and
// <name>.hashes, which pins each frame's pixel and state hash. Its header holds the content
// hash of the data file the hashes were taken with:
//   # replay <name>
//   data 0123456789abcdef
//   <frame> <pixel hash> <state hash>      one line per frame, hashes in hexadecimal
// KW_UPDATE_REPLAYS=1 rewrites the expected file from the run (explain a changed hash in the
// commit that changes it).
#include <cstdint>
#include <string>
#include <vector>

#include "harness/Harness.h"

namespace harness {

// 64-bit FNV-1a of the file's bytes; 0 when it cannot be read.
uint64_t ContentHash(const std::string& path);

// The replay's input script (empty without an .input file).
std::string ReplayInput(const std::string& name);

// What a run's comparison with a replay's expected hashes found.
struct ReplayCheck {
    // Frames that differ (the first few), a different frame count, expected hashes that cannot
    // be read: empty when the run agrees with the replay.
    std::string failures;
    // A data file other than the one the hashes were taken with. Not a failure: every new row
    // of the game changes the file, and the frames tell whether it changed the run.
    std::string notes;
    bool Passed() const { return failures.empty(); }
};

// Compares a run with the replay's expected hashes (or rewrites them, see above).
ReplayCheck CheckReplay(const std::string& name, const std::string& dataFile, const std::vector<FrameHashes>& frames);

} // namespace harness
