#pragma once
// Test-only hooks: make the device and the swap chain take branches that the CPU device never
// takes by itself (device removal, occlusion, monitor changes, an older feature level), so that
// the code above them can be tested. Every hook stays set until `resetTestHooks`.
#include "host/gpu/Result.h"
#include "host/gpu/Types.h"

namespace host::gpu {

// The next `count` presents (resizes) answer `result` instead of doing their work.
void failPresents(Result result, int count = 1);
void failResizes(Result result, int count = 1);
// Legacy swap chains created for exclusive full screen answer kStatusOccluded.
void occludeLegacyFullscreen(bool on);
// What SwapChain::getContainingOutput answers in place of the window's display; on success
// the output of display `display`.
void setContainingOutput(Result result, int display = 0);
// The adapter lists no outputs (as one whose monitors are all detached).
void hideOutputs(bool on);
// New devices support no level above `highest`.
void limitFeatureLevel(FeatureLevel highest);
// The sync interval and flags of the last present that reached a swap chain.
void lastPresent(uint32_t* syncInterval, uint32_t* flags);
// The draw log: each draw of the immediate context that reaches a target is described in one
// line of text (topology, count, programs, textures, blend, scissor, target) and handed to
// `recorder`, for readable diffs of what a frame drew. Programs are numbered in creation order.
// Null stops it; resetTestHooks keeps it.
using DrawRecorder = void (*)(void* context, const char* line);
void setDrawRecorder(DrawRecorder recorder, void* context);
void resetTestHooks();

} // namespace host::gpu
