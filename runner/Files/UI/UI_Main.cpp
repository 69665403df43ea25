#include "Files/UI/UI_Main.h"

#include <iterator>

#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"

namespace {
int64_t g_OverlayFrameNumber = 0;
}  // namespace
int64_t DebugOverlay_FrameNumber() { return g_OverlayFrameNumber; }
void DebugOverlay_BeginTiming(const char*) {}
void DebugOverlay_EndTiming(const char*) {}
void DebugOverlay_BeginFrame() { ++g_OverlayFrameNumber; }
void DebugOverlay_Init() {}
void DebugOverlay_Draw() {}
bool DebugOverlay_WantsKeyboard() { return false; }
bool DebugOverlay_WantsMouse() { return false; }

namespace {
struct OverlayState {
    int32_t index;
    uint32_t value;
};
// Blend factors 5 and 6: source alpha and its inverse; cull mode 0: none.
constexpr OverlayState kOverlayStates[] = {
    {RS_ALPHABLENDENABLE, 1}, {RS_SRCBLEND, 5},  {RS_DESTBLEND, 6},     {RS_SRCBLENDALPHA, 5},
    {RS_DESTBLENDALPHA, 6},   {RS_ALPHATESTENABLE, 0}, {RS_CULLMODE, 0}, {RS_ZENABLE, 0},
    {RS_ZWRITEENABLE, 0},
};
uint32_t g_OverlaySavedStates[std::size(kOverlayStates)];
}  // namespace

void DebugOverlay_PushRenderState() {
    for (size_t i = 0; i < std::size(kOverlayStates); ++i) {
        g_OverlaySavedStates[i] = g_RenderStateManager.GetRenderState(kOverlayStates[i].index);
        g_RenderStateManager.SetRenderState(kOverlayStates[i].index, kOverlayStates[i].value);
    }
}

void DebugOverlay_PopRenderState() {
    // What was queued under the overlay's states is drawn with them.
    GR_Batch_Flush();
    for (size_t i = 0; i < std::size(kOverlayStates); ++i)
        g_RenderStateManager.SetRenderState(kOverlayStates[i].index, g_OverlaySavedStates[i]);
}

uint32_t g_DebugOverlayCollapsedMask = 0;
float g_DebugOverlayScale = 1.0f;
float g_DebugOverlayAlpha = 1.0f;
bool g_DebugOverlayGamepadInput = true;
int32_t g_DebugOverlayGamepadIndex = -1;
