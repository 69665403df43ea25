#include "host/gpu/TestHooks.h"

#include "TestHookState.h"

#include <atomic>

namespace host::gpu {

TestHookState g_testHooks;

void failPresents(Result result, int count) {
    g_testHooks.presentResult = result;
    g_testHooks.presentFailures = count;
}
void failResizes(Result result, int count) {
    g_testHooks.resizeResult = result;
    g_testHooks.resizeFailures = count;
}
void occludeLegacyFullscreen(bool on) { g_testHooks.occludeLegacyFullscreen = on; }
void setContainingOutput(Result result, int display) {
    g_testHooks.containingOutputPlanned = true;
    g_testHooks.containingOutputResult = result;
    g_testHooks.containingOutputDisplay = display;
}
void hideOutputs(bool on) { g_testHooks.hideOutputs = on; }
void limitFeatureLevel(FeatureLevel highest) { g_testHooks.highestLevel = highest; }
void lastPresent(uint32_t* syncInterval, uint32_t* flags) {
    if (syncInterval) *syncInterval = g_testHooks.lastPresentInterval;
    if (flags) *flags = g_testHooks.lastPresentFlags;
}
void resetTestHooks() { g_testHooks = TestHookState{}; }

// Takes one planned failure, if any.
bool TestHookState::takePresent(Result* out) {
    if (presentFailures <= 0) return false;
    --presentFailures;
    *out = presentResult;
    return true;
}
bool TestHookState::takeResize(Result* out) {
    if (resizeFailures <= 0) return false;
    --resizeFailures;
    *out = resizeResult;
    return true;
}

DrawRecorderState g_drawRecorder;

void setDrawRecorder(DrawRecorder recorder, void* context) {
    g_drawRecorder.recorder = recorder;
    g_drawRecorder.context = context;
}

uint32_t nextProgramSerial() {
    static std::atomic<uint32_t> serial{0};
    return ++serial;
}

} // namespace host::gpu
