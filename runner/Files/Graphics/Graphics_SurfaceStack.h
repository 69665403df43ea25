#pragma once
// The surface stack: drawing redirected into a surface and back. A stage-0 set saves the
// viewport, the camera's view and matrices, the sprite-culling switch and the bound targets in
// one of 17 entries; the matching reset restores them. Targets change (and the batch is
// flushed) only when the bound surfaces actually change. Main thread only.
#include <cstdint>

constexpr int32_t kSurfaceStackSize = 17;

struct SurfaceStackEntry {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    float viewX, viewY, viewWidth, viewHeight, viewAngle;
    float viewMatrix[16];
    float projMatrix[16];
    int32_t cameraId;  // -1 none; -2 once that camera was destroyed
    uint8_t spriteCullOff;
    int32_t targets[4];
    int32_t depthSurface;
};

// What is bound now: the colour surface of stages 0 to 3, and the surface whose depth target
// goes with stage 0 (-1 none).
extern int32_t g_SurfaceTargets[4];
extern int32_t g_SurfaceTargetDepth;
extern SurfaceStackEntry g_SurfaceStack[kSurfaceStackSize];
extern int32_t g_SurfaceStackDepth;

// Bound now on any stage or as the depth target.
bool Surface_IsBound(int32_t id);
// Bound now or saved in any entry.
bool Surface_IsInUse(int32_t id);
// stage 0..3; for stage 0 a depthSurface of -1 means the surface itself.
bool Surface_SetTarget(int32_t stage, int32_t surface, int32_t depthSurface);
bool Surface_ResetTarget();
int32_t Surface_GetTarget();
int32_t Surface_GetTargetDepth();
int32_t Surface_GetTargetExt(int32_t stage);
// A destroyed camera: the entries that saved it fall back to their saved view rectangle.
void Surface_ForgetCamera(int32_t cameraId);
// Back to the start: nothing bound, an empty stack (game restart, tests).
void Surface_ResetStack();

// The typed entry compiled code calls for surface_set_target.
bool Fast_surface_set_target(int32_t surface, int32_t depthSurface);
