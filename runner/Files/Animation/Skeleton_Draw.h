#pragma once
// Skeleton drawing: a posed skeleton becomes textured triangles of the vertex batch, slot by
// slot in draw order, with the slot blend modes, premultiplied pages, the tint-black uniform of
// the current shader and clipping attachments; and the outlines of bounding polygons as lines.
// The switches are g_SkeletonBlendModes and g_SkeletonBlendOverride (Graphics_DrawState.h).
// Main thread only; the blend render states in force before a draw are in force after it.
#include <cstdint>

class CSkeletonSprite;
struct Shader;
namespace kit {
class Skeleton;
class SkeletonBounds;
}

// The uniform that carries a slot's dark colour (and the draw alpha) to a tint-black shader.
inline constexpr const char* kSkeletonTintBlackUniform = "kw_SpineTintBlackColour";

// The shader the tint-black uniform was last looked up in, the uniform's index there (-1: the
// shader has none) and the four values last uploaded; `forceUpload` after a shader change.
struct SkeletonTintBlack {
    const Shader* shader = nullptr;
    int32_t uniform = -1;
    float values[4] = {};
    bool forceUpload = false;
};
extern SkeletonTintBlack Skeleton_TintBlackState;

// The shared scratch buffer of world vertices (x, y pairs), aligned to 128 bytes; capacity in
// vertices. It only grows (to powers of two), so drawing allocates nothing per slot.
struct SkeletonVertexBuffer {
    float* data = nullptr;
    int32_t capacity = 0;
};
extern SkeletonVertexBuffer Skeleton_VertexBuffer;
// Room for n vertices; null only when n is negative or the allocation fails.
float* Skeleton_GetVertexBuffer(int32_t n);

// Draws the posed skeleton at (x, y) turned by `angle` degrees; colour 0xBBGGRR, alpha 0..1.
// The sprite record lends its clipper (made on first need); without one a shared clipper serves.
void Skeleton_Render(CSkeletonSprite* sprite, kit::Skeleton* skeleton, float x, float y, uint32_t colour, float alpha,
                     float angle);
// The box and the polygons of a bounds set as lines, offset by (x, y); nothing without polygons.
void Skeleton_DrawBounds(const kit::SkeletonBounds* bounds, float x, float y);
// One line in the current draw colour (batched with the white texture while a shader is set).
void Skeleton_DrawLine(float x1, float y1, float x2, float y2);
// Forgets the shader the tint-black uniform was looked up in (the shader table is going away).
void Skeleton_ForgetShader();
