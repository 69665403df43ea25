#pragma once
// Turns the pipeline-state cache (Graphics_StateBlock) into device objects right before a
// draw: blend, depth-stencil, rasterizer and sampler states and, for the built-in shaders,
// the transform, fog, light and pixel constant buffers. Only dirty groups are rebuilt; a
// rebuilt object replaces the previous one. Main thread only.
#include <cstdint>

namespace host::gpu {
enum class BlendOp : uint32_t;
}

// Total translations of a 32-bit value into the device's numbering.
int32_t StateManager_TranslateBlend(int32_t value);
int32_t StateManager_TranslateBlendAlpha(int32_t value);
int32_t StateManager_TranslateCompare(int32_t value);
int32_t StateManager_TranslateStencilOp(int32_t value);
host::gpu::BlendOp StateManager_TranslateBlendOp(int32_t value);
// 1 / (end - start) when that difference is above 0, else 1.
float StateManager_FogScale(float start, float end);

// fixedFunction: the built-in shaders draw (constant buffers are uploaded); false for a
// user shader, which leaves the four constant-buffer groups pending.
void StateManager_CreateStateObjects(bool fixedFunction);
// Rebuilds the sampler of every dirty stage; one more than the highest stage rebuilt, or 0.
int32_t StateManager_CreateSamplerStates();
void StateManager_ReleaseObjects();
