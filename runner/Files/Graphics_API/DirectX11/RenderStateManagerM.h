#pragma once
// The script-level fixed-function state: 38 numbered render states and 10 sampler states for
// each of the 8 stages, recorded without touching the device. Pending changes reach the
// pipeline-state cache (StateManager_SetState / _SetSamplerState) only when the batcher
// flushes, so a change never affects vertices already queued. Also the GPU state stack behind
// gpu_push_state / gpu_pop_state, and the texture recorded per stage. Main thread only.
#include <cstdint>

class D3DTexture;
class IBuffer;

constexpr int32_t kRenderStateCount = 38;
constexpr int32_t kSamplerStateCount = 10;
constexpr int32_t kSamplerStages = 8;
constexpr int32_t kRenderStateStackSize = 32;

enum RenderStateIndex : int32_t {
    RS_ZENABLE = 1,
    RS_FILLMODE = 2,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTING = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
    RS_BLENDOP = 36,
    RS_BLENDOPALPHA = 37,
};

enum SamplerStateIndex : int32_t {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISOTROPY = 8,
    SS_MIPENABLE = 9,
};

class RenderStateManager {
public:
    RenderStateManager() { SetDefaults(); }

    void SetRenderState(int32_t index, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t state, uint32_t value);
    uint32_t GetRenderState(int32_t index) const;
    uint32_t GetSamplerState(int32_t stage, int32_t state) const;
    uint32_t GetAppliedSamplerState(int32_t stage, int32_t state) const;
    void RecordTexture(int32_t stage, D3DTexture* texture);
    D3DTexture* GetRecordedTexture(int32_t stage) const;
    void ForgetTexture(D3DTexture* texture);
    void Flush();
    void ApplyAll();
    // Defaults into current and applied values, everything dirty; the stack depth stays.
    void SetDefaults();
    void SaveStates();
    void RestoreStates(bool restoreTextures);
    uint32_t PeekPrevState(int32_t index);
    // Render states 1..37 as little-endian words at the buffer's position; answers 37.
    int32_t WriteStates(IBuffer* buffer) const;
    int32_t Depth() const { return depth; }

    struct StackEntry {
        uint32_t states[kRenderStateCount];
        uint32_t samplers[kSamplerStages * kSamplerStateCount];
        D3DTexture* textures[kSamplerStages];
    };

    uint64_t dirty = 0;
    uint64_t samplerDirty[2] = {0, 0};
    uint32_t appliedStates[kRenderStateCount] = {};
    uint32_t appliedSamplers[kSamplerStages * kSamplerStateCount] = {};
    D3DTexture* stageTextures[kSamplerStages] = {};
    uint32_t currentStates[kRenderStateCount] = {};
    uint32_t currentSamplers[kSamplerStages * kSamplerStateCount] = {};
    uint64_t anyDirty = 0;
    StackEntry stack[kRenderStateStackSize] = {};
    int32_t depth = 0;

private:
    void UpdateAnyDirty();
};

extern RenderStateManager g_RenderStateManager;

// Blend factor pairs: 1 add, 2 maximum, 3 subtract, anything else normal.
void GR_SetBlendMode(int32_t mode);
void GR_SetLighting(bool on);
// Linear (on) or point magnification and minification on every stage.
void GR_SetInterpolation(bool on);
bool GR_GetInterpolation();
