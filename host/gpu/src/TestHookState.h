#pragma once
// The state behind host/gpu/TestHooks.h, read by the device and the display code.
#include "host/gpu/Result.h"
#include "host/gpu/Types.h"

namespace host::gpu {

struct TestHookState {
    Result presentResult = kOk, resizeResult = kOk;
    int presentFailures = 0, resizeFailures = 0;
    bool occludeLegacyFullscreen = false;
    bool hideOutputs = false;
    bool containingOutputPlanned = false;
    Result containingOutputResult = kOk;
    int containingOutputDisplay = 0;
    FeatureLevel highestLevel = FeatureLevel::L11_0;
    uint32_t lastPresentInterval = 0, lastPresentFlags = 0;

    bool takePresent(Result* out);
    bool takeResize(Result* out);
};
extern TestHookState g_testHooks;

// The draw log's recorder (null: none); kept apart from the hooks that resetTestHooks clears.
struct DrawRecorderState {
    void (*recorder)(void* context, const char* line) = nullptr;
    void* context = nullptr;
};
extern DrawRecorderState g_drawRecorder;
// The creation number of the next program.
uint32_t nextProgramSerial();

} // namespace host::gpu
