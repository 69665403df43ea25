#pragma once
// What the buffer's surface copies need of the drawing side: the surface table and the whole
// pixels of a surface's colour texture (depth false) or depth texture.
#include <cstdint>

bool Surface_Exists(int32_t id);
// The texture's rows as stored: bytes per row (width x bytes per pixel; depth as one float per
// pixel) and the row count.
// False when the surface does not exist or that texture is not loaded.
bool BufferSurface_GetLayout(int32_t id, bool depth, int32_t* rowBytes, int32_t* rows);
// The whole texture read back into a new memory-manager block of rows x row bytes; null when
// it cannot be read.
uint8_t* BufferSurface_ReadPixels(int32_t id, bool depth);
// Replaces the whole texture with rows x row bytes and clears its flag 0x800 (contents not yet
// defined), so that the next bind as a target keeps the pixels. False when the texture refused.
bool BufferSurface_WritePixels(int32_t id, bool depth, const uint8_t* bytes);

// What the buffer copies read of a vertex buffer: its bytes as stored, its vertex count, its
// vertex format id (-1 none) and whether it is frozen. False for an index that names none.
struct VertexBufferView {
    const uint8_t* data;
    int32_t vertexCount;
    int32_t format;
    bool frozen;
};
bool VertexBuffer_GetView(int32_t index, VertexBufferView* out);
