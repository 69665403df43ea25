// libFuzzer target for the rollback state diff: the input is two blocks (a u16 length, then the
// base block, the rest the rollback block) compared as two saved states. Every input ends with
// the diff's report or a script error from the reader. The normal test run replays the corpus.
#include <cstring>

#include "Files/Rollback/Rollback_StateDiff.h"
#include "tests/fuzz/RollbackFuzzGame.h"

using namespace rollback_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool loaded = (LoadGame(), true);
    (void)loaded;
    if (size < 2 || size > 1 << 20) return 0;
    StartRunning();
    uint16_t first;
    std::memcpy(&first, data, 2);
    const size_t baseLength = std::min<size_t>(first, size - 2);
    std::vector<uint8_t> base(data + 2, data + 2 + baseLength);
    std::vector<uint8_t> rollback(data + 2 + baseLength, data + size);
    try {
        StateDiff diff;
        diff.Run(base.data(), static_cast<int32_t>(base.size()), rollback.data(), static_cast<int32_t>(rollback.size()));
    } catch (const VXKWLException&) {
    }
    StopRunning();
    return 0;
}
