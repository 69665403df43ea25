// libFuzzer target for the rollback state reader. The first byte chooses what the rest is:
// 0 an instance section loaded into the running room with the id list of its managed
// instances (1: with one more id that names nothing), 2 a section loaded without id list (the
// managed instances taken out first, as the session does), 3 a lone value, 4 a section decoded
// into standalone instances. Every input loads or stops at a script error; the room stays whole
// and saves again. The normal test run replays the corpus.
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Rollback/Rollback_State.h"
#include "tests/fuzz/RollbackFuzzGame.h"

using namespace rollback_fuzz;

namespace {

template <typename Action> void Guarded(Action action) {
    try {
        action();
    } catch (const VXKWLException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool loaded = (LoadGame(), true);
    (void)loaded;
    if (size < 1 || size > 1 << 20) return 0;
    StartRunning();
    const uint8_t mode = data[0] % 5;
    std::vector<uint8_t> rest(data + 1, data + size);
    IBuffer buffer;
    buffer.InitFromMemory(rest.data(), static_cast<int32_t>(rest.size()), eBuffer_Fixed, 1, false);
    if (mode <= 2) {
        std::vector<int32_t> list;
        if (mode < 2) {
            std::vector<int32_t> ids = ManagedIds();
            if (mode == 1) ids.push_back(4000000);
            list.push_back(static_cast<int32_t>(ids.size()));
            list.insert(list.end(), ids.begin(), ids.end());
        } else {
            g_CurrentRoom->RemoveManagedInstances();
        }
        Guarded([&] {
            RollbackState_LoadInstances(&buffer, list.empty() ? nullptr : list.data(),
                                        static_cast<int32_t>(list.size() * 4));
        });
        CheckRunningRoom();
        IBuffer again(128, eBuffer_Grow, 1);
        int32_t* ids = nullptr;
        int32_t bytes = 0, count = 0;
        Guarded([&] { RollbackState_SaveInstances(&again, &ids, &bytes, &count); });
        Runtime_Free(ids);
    } else if (mode == 3) {
        RValue value;
        value.flags = 0;
        RValue_InitUndefined(&value);
        Guarded([&] {
            RollbackStateReader reader;
            reader.ReadValue(&buffer, nullptr, nullptr, &value);
        });
        RValue_Release(&value);
    } else {
        std::vector<CInstance*> instances;
        Guarded([&] { ReadStateInstances(&buffer, &instances); });
        for (CInstance* i : instances) delete i;
    }
    StopRunning();
    return 0;
}
