#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"

RenderStateManager g_RenderStateManager;

namespace {

constexpr uint32_t kFloatZero = 0x00000000u, kFloatOne = 0x3F800000u, kFloatSixteen = 0x41800000u;

// Defaults of render states 1..35; 0, 36 and 37 are never reset.
constexpr uint32_t kStateDefaults[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, kFloatZero, kFloatOne, 0, 0, 0, 0, 3, 15,
    0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6, 0, 0};
constexpr uint32_t kSamplerDefaults[kSamplerStateCount] = {1, 1, 1, 1, 1, kFloatZero, kFloatSixteen, kFloatZero,
                                                           16, 2};

constexpr int32_t kSamplerSlots = kSamplerStages * kSamplerStateCount;

bool BitSet(const uint64_t* words, int32_t bit) { return (words[bit >> 6] >> (bit & 63)) & 1; }
void SetBit(uint64_t* words, int32_t bit, bool on) {
    uint64_t mask = uint64_t(1) << (bit & 63);
    if (on)
        words[bit >> 6] |= mask;
    else
        words[bit >> 6] &= ~mask;
}

} // namespace

void RenderStateManager::UpdateAnyDirty() {
    anyDirty = dirty | ((samplerDirty[0] | samplerDirty[1]) != 0 ? 1u : 0u);
}

void RenderStateManager::SetRenderState(int32_t index, uint32_t value) {
    if (index < 0 || index >= kRenderStateCount || currentStates[index] == value) return;
    SetBit(&dirty, index, value != appliedStates[index]);
    currentStates[index] = value;
    UpdateAnyDirty();
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, uint32_t value) {
    if (stage < 0 || stage >= kSamplerStages || state < 0 || state >= kSamplerStateCount) return;
    int32_t slot = stage * kSamplerStateCount + state;
    if (currentSamplers[slot] == value) return;
    SetBit(samplerDirty, slot, value != appliedSamplers[slot]);
    currentSamplers[slot] = value;
    UpdateAnyDirty();
}

uint32_t RenderStateManager::GetRenderState(int32_t index) const {
    return index >= 0 && index < kRenderStateCount ? currentStates[index] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state) const {
    if (stage < 0 || stage >= kSamplerStages || state < 0 || state >= kSamplerStateCount) return 0;
    return currentSamplers[stage * kSamplerStateCount + state];
}

uint32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t state) const {
    if (stage < 0 || stage >= kSamplerStages || state < 0 || state >= kSamplerStateCount) return 0;
    return appliedSamplers[stage * kSamplerStateCount + state];
}

void RenderStateManager::RecordTexture(int32_t stage, D3DTexture* texture) {
    if (stage >= 0 && stage < kSamplerStages) stageTextures[stage] = texture;
}

D3DTexture* RenderStateManager::GetRecordedTexture(int32_t stage) const {
    return stage >= 0 && stage < kSamplerStages ? stageTextures[stage] : nullptr;
}

void RenderStateManager::ForgetTexture(D3DTexture* texture) {
    if (!texture) return;
    for (auto& t : stageTextures)
        if (t == texture) t = nullptr;
    for (int32_t level = 0; level < depth; ++level)
        for (auto& t : stack[level].textures)
            if (t == texture) t = nullptr;
}

void RenderStateManager::Flush() {
    if (dirty != 0) {
        for (int32_t i = 0; i < kRenderStateCount; ++i) {
            if (!BitSet(&dirty, i)) continue;
            StateManager_SetState(i, int32_t(currentStates[i]));
            appliedStates[i] = currentStates[i];
        }
        dirty = 0;
    }
    if ((samplerDirty[0] | samplerDirty[1]) != 0) {
        for (int32_t j = 0; j < kSamplerSlots; ++j) {
            if (!BitSet(samplerDirty, j)) continue;
            StateManager_SetSamplerState(j / kSamplerStateCount, j % kSamplerStateCount, int32_t(currentSamplers[j]));
            appliedSamplers[j] = currentSamplers[j];
        }
        samplerDirty[0] = samplerDirty[1] = 0;
    }
    anyDirty = 0;
}

void RenderStateManager::ApplyAll() {
    dirty = (uint64_t(1) << kRenderStateCount) - 1;
    samplerDirty[0] = ~uint64_t(0);
    samplerDirty[1] = (uint64_t(1) << (kSamplerSlots - 64)) - 1;
    Flush();
}

void RenderStateManager::SetDefaults() {
    for (int32_t i = 1; i < kRenderStateCount - 2; ++i) appliedStates[i] = currentStates[i] = kStateDefaults[i];
    for (int32_t j = 0; j < kSamplerSlots; ++j)
        appliedSamplers[j] = currentSamplers[j] = kSamplerDefaults[j % kSamplerStateCount];
    for (auto& t : stageTextures) t = nullptr;
    dirty = (uint64_t(1) << kRenderStateCount) - 1;
    samplerDirty[0] = ~uint64_t(0);
    samplerDirty[1] = (uint64_t(1) << (kSamplerSlots - 64)) - 1;
    UpdateAnyDirty();
}

void RenderStateManager::SaveStates() {
    StackEntry& entry = stack[depth];
    std::memcpy(entry.states, currentStates, sizeof entry.states);
    std::memcpy(entry.samplers, currentSamplers, sizeof entry.samplers);
    std::memcpy(entry.textures, stageTextures, sizeof entry.textures);
    if (depth > kRenderStateStackSize - 2) {
        g_DebugConsole.Output("GPU state stack has run out of space\n");
        return;
    }
    ++depth;
}

void RenderStateManager::RestoreStates(bool restoreTextures) {
    if (depth < 1)
        g_DebugConsole.Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --depth;
    // A copy: binding textures below can forget one in the stack.
    StackEntry entry = stack[depth];
    for (int32_t i = 0; i < kRenderStateCount; ++i) SetRenderState(i, entry.states[i]);
    for (int32_t j = 0; j < kSamplerSlots; ++j)
        SetSamplerState(j / kSamplerStateCount, j % kSamplerStateCount, entry.samplers[j]);
    if (!restoreTextures) return;
    GR_Batch_Flush();
    for (int32_t stage = 0; stage < kSamplerStages; ++stage) GR_SetStageTexture(stage, entry.textures[stage]);
}

uint32_t RenderStateManager::PeekPrevState(int32_t index) {
    if (depth < 1) {
        g_DebugConsole.Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    if (index < 0 || index >= kRenderStateCount) return 0;
    return stack[depth - 1].states[index];
}

int32_t RenderStateManager::WriteStates(IBuffer* buffer) const {
    for (int32_t i = 1; i < kRenderStateCount; ++i) {
        RValue word{};
        RValue_InitReal(&word, double(currentStates[i]));
        buffer->Write(eBuffer_U32, &word);
    }
    return kRenderStateCount - 1;
}

void GR_SetBlendMode(int32_t mode) {
    uint32_t src = 5, dst = 6;
    switch (mode) {
    case 1: dst = 2; break;
    case 2: dst = 4; break;
    case 3: src = 1; dst = 4; break;
    default: break;
    }
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, src);
    g_RenderStateManager.SetRenderState(RS_SRCBLENDALPHA, src);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, dst);
    g_RenderStateManager.SetRenderState(RS_DESTBLENDALPHA, dst);
}

void GR_SetLighting(bool on) { g_RenderStateManager.SetRenderState(RS_LIGHTING, on ? 1 : 0); }

void GR_SetInterpolation(bool on) {
    for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
        g_RenderStateManager.SetSamplerState(stage, SS_MAGFILTER, on ? 1 : 0);
        g_RenderStateManager.SetSamplerState(stage, SS_MINFILTER, on ? 1 : 0);
    }
}

bool GR_GetInterpolation() { return g_RenderStateManager.GetSamplerState(0, SS_MAGFILTER) == 1; }
