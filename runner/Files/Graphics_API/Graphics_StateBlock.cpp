#include "Files/Graphics_API/Graphics_StateBlock.h"

#include <cfloat>
#include <cstring>

#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"

namespace {

constexpr StateSamplerDesc kSamplerStart = {1, 1, 1, 1, 1, 0.0f, FLT_MAX, 0.0f, 1};

StateValues StartValues() {
    StateValues v{};
    v.blend = {1, 5, 6, 0, 5, 6, 0, 0xF};
    v.depthStencil = {0, 0, 4, 0, 0xFF, 0xFF, 1, 1, 1, 8, 0};
    v.rasterizer = {3, 2};
    for (auto& s : v.samplers) s = kSamplerStart;
    v.alphaTestEnable = 0;
    v.alphaRef = 0;
    v.fogEnable = 0;
    v.fogColour[0] = v.fogColour[1] = v.fogColour[2] = 0xFF;
    v.fogStart = 0.0f;
    v.fogEnd = 1.0f;
    v.lightingEnable = 1;
    return v;
}

float FloatOf(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void RefreshMirrors() {
    const StateValues& v = g_StateManager.values;
    g_StateManager.mirrorDepthTest = v.depthStencil.depthEnable != 0;
    g_StateManager.mirrorFog = v.fogEnable != 0;
    g_StateManager.mirrorLighting = v.lightingEnable != 0;
    g_StateManager.mirrorCull = v.rasterizer.cull;
}

} // namespace

StateManager g_StateManager = {0, StartValues(), StartValues(), false, false, true, 2,
                               nullptr, nullptr, nullptr, {}, nullptr, nullptr, nullptr, nullptr};

void StateManager_SetState(int32_t kind, int32_t value) {
    StateValues& v = g_StateManager.values;
    StateBlendDesc& b = v.blend;
    StateDepthStencilDesc& d = v.depthStencil;
    uint8_t flag = value != 0 ? 1 : 0;
    int32_t dirty = 0;
    switch (kind) {
    case 1: d.depthEnable = flag; g_StateManager.mirrorDepthTest = flag; dirty = kStateDirtyDepthStencil; break;
    case 4: d.depthWrite = flag; dirty = kStateDirtyDepthStencil; break;
    case 9: d.depthFunc = value; dirty = kStateDirtyDepthStencil; break;
    case 25: d.stencilEnable = flag; dirty = kStateDirtyDepthStencil; break;
    case 26: d.stencilFail = value; dirty = kStateDirtyDepthStencil; break;
    case 27: d.stencilDepthFail = value; dirty = kStateDirtyDepthStencil; break;
    case 28: d.stencilPass = value; dirty = kStateDirtyDepthStencil; break;
    case 29: d.stencilFunc = value; dirty = kStateDirtyDepthStencil; break;
    case 30: d.stencilRef = value; dirty = kStateDirtyDepthStencil; break;
    case 31: d.stencilReadMask = uint8_t(value); dirty = kStateDirtyDepthStencil; break;
    case 32: d.stencilWriteMask = uint8_t(value); dirty = kStateDirtyDepthStencil; break;
    case 2: v.rasterizer.fill = value; dirty = kStateDirtyRasterizer; break;
    case 8: v.rasterizer.cull = value; g_StateManager.mirrorCull = value; dirty = kStateDirtyRasterizer; break;
    case 6: b.src = value; dirty = kStateDirtyBlend; break;
    case 7: b.dst = value; dirty = kStateDirtyBlend; break;
    case 12: b.enable = flag; dirty = kStateDirtyBlend; break;
    case 24: b.writeMask = uint8_t(value); dirty = kStateDirtyBlend; break;
    case 34: b.srcAlpha = value; dirty = kStateDirtyBlend; break;
    case 35: b.dstAlpha = value; dirty = kStateDirtyBlend; break;
    case 36: b.op = value; dirty = kStateDirtyBlend; break;
    case 37: b.opAlpha = value; dirty = kStateDirtyBlend; break;
    case 5: v.alphaTestEnable = flag; dirty = kStateDirtyPixelConstants; break;
    case 10: v.alphaRef = value; dirty = kStateDirtyPixelConstants; break;
    case 15:
        v.fogColour[0] = uint8_t(value);
        v.fogColour[1] = uint8_t(value >> 8);
        v.fogColour[2] = uint8_t(value >> 16);
        dirty = kStateDirtyPixelConstants;
        break;
    case 13:
        v.fogEnable = flag;
        g_StateManager.mirrorFog = flag;
        dirty = kStateDirtyPixelConstants | kStateDirtyFogConstants;
        break;
    case 17: v.fogStart = FloatOf(value); dirty = kStateDirtyFogConstants; break;
    case 18: v.fogEnd = FloatOf(value); dirty = kStateDirtyFogConstants; break;
    case 21: v.lightingEnable = flag; g_StateManager.mirrorLighting = flag; dirty = kStateDirtyFogConstants; break;
    default: return;
    }
    g_StateManager.flags |= dirty;
}

void StateManager_SetSamplerState(int32_t stage, int32_t kind, int32_t value) {
    if (stage < 0 || stage >= kStateStages) return;
    StateSamplerDesc& s = g_StateManager.values.samplers[stage];
    switch (kind) {
    case 0: s.magFilter = value; break;
    case 1: s.minFilter = value; break;
    case 2: s.addressU = value; break;
    case 3: s.addressV = value; break;
    case 4: s.mipFilter = value; break;
    case 5: s.minLod = FloatOf(value); break;
    case 6: s.maxLod = FloatOf(value); break;
    case 7: s.mipBias = FloatOf(value); break;
    case 8: s.maxAnisotropy = value; break;
    default: return;
    }
    if (GR_StageHasTexture(stage)) g_StateManager.flags |= 0x10 << stage;
}

void StateManager_SetDefaults() {
    StateValues& v = g_StateManager.values;
    v.blend.src = v.blend.srcAlpha = 2;
    v.blend.dst = v.blend.dstAlpha = 1;
    v.blend.enable = 0;
    v.depthStencil.depthEnable = 1;
    v.lightingEnable = 1;
    v.rasterizer.cull = 0;
    v.rasterizer.fill = 3;
    RefreshMirrors();
    g_StateManager.flags |= kStateDirtyStates;
}

void StateManager_Save() { g_StateManager.saved = g_StateManager.values; }

void StateManager_Restore() {
    g_StateManager.values = g_StateManager.saved;
    RefreshMirrors();
    g_StateManager.flags |= kStateDirtyStates;
}
