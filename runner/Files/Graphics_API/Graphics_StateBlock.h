#pragma once
// The pipeline-state cache: the device pipeline description that the render-state manager
// fills from the script-visible render and sampler states, kept as plain values with a
// dirty word, so that state objects and constant buffers are rebuilt (DirectX11/StateManagerM)
// only when something changed. One saved copy serves the back end's own full-screen draws.
//
// Blend factors, comparisons and stencil operations keep the device's numbers; blend
// equations count 0 add, 1 reverse subtract, 2 subtract, 3 minimum, 4 maximum; cull modes
// 0 none, 1 front, 2 back; fill modes 1 and 2 wireframe, others solid.
#include <cstdint>

namespace host::gpu {
class BlendState;
class DepthStencilState;
class RasterizerState;
class SamplerState;
class Buffer;
}

constexpr int32_t kStateStages = 8;

// Dirty groups.
enum StateDirty : int32_t {
    kStateDirtyTransform = 0x1,
    kStateDirtyBlend = 0x2,
    kStateDirtyDepthStencil = 0x4,
    kStateDirtyRasterizer = 0x8,
    kStateDirtySamplers = 0xFF0,  // 0x10 << stage
    kStateDirtyPixelConstants = 0x1000,
    kStateDirtyFogConstants = 0x2000,
    kStateDirtyLights = 0x4000,
    kStateDirtyStates = 0x3FFE,   // every group from blend to fog
};

struct StateBlendDesc {
    uint8_t enable;
    int32_t src, dst, op, srcAlpha, dstAlpha, opAlpha;
    uint8_t writeMask;
};
struct StateDepthStencilDesc {
    uint8_t depthEnable, depthWrite;
    int32_t depthFunc;
    uint8_t stencilEnable, stencilReadMask, stencilWriteMask;
    int32_t stencilFail, stencilDepthFail, stencilPass, stencilFunc, stencilRef;
};
struct StateRasterizerDesc {
    int32_t fill, cull;
};
struct StateSamplerDesc {
    int32_t magFilter, minFilter, mipFilter, addressU, addressV;
    float minLod, maxLod, mipBias;
    int32_t maxAnisotropy;
};

// Everything StateManager_Save copies.
struct StateValues {
    StateBlendDesc blend;
    StateDepthStencilDesc depthStencil;
    StateRasterizerDesc rasterizer;
    StateSamplerDesc samplers[kStateStages];
    uint8_t alphaTestEnable;
    int32_t alphaRef;
    uint8_t fogEnable;
    uint8_t fogColour[3];  // red, green, blue
    float fogStart, fogEnd;
    uint8_t lightingEnable;
};

struct StateManager {
    int32_t flags;
    StateValues values;
    StateValues saved;
    // Mirrors for readers outside, set with their fields and by restore.
    bool mirrorDepthTest, mirrorFog, mirrorLighting;
    int32_t mirrorCull;
    // Device objects, owned (DirectX11/StateManagerM).
    host::gpu::BlendState* blendState;
    host::gpu::DepthStencilState* depthStencilState;
    host::gpu::RasterizerState* rasterizerState;
    host::gpu::SamplerState* samplers[kStateStages];
    host::gpu::Buffer* transformBuffer;  // 192 bytes
    host::gpu::Buffer* pixelBuffer;      // 32 bytes
    host::gpu::Buffer* fogBuffer;        // 16 bytes
    host::gpu::Buffer* lightBuffer;      // 528 bytes
};
extern StateManager g_StateManager;

// Stores a render state (numbering of RenderStateIndex) into its field and marks its group;
// kinds without a field are ignored.
void StateManager_SetState(int32_t kind, int32_t value);
// Stages 0..7, kinds 0..8; marks the stage only while a texture is bound there.
void StateManager_SetSamplerState(int32_t stage, int32_t kind, int32_t value);
void StateManager_SetDefaults();
void StateManager_Save();
void StateManager_Restore();
