#pragma once
// The vertex buffer built-ins (the second part of the "Buffers.." group) with their two
// families of writers, and the typed entries compiled game code calls in their place.
#include <cstdint>

// Registers the built-ins with the validating writers, and the writer pairs with the checking
// switch (kwl_release_mode).
void VertexBuffer_RegisterBuiltins();
// Puts the validating (true) or fast (false) writers, submits and freeze in place.
void VertexBuffer_RegisterWriters(bool validating);

// Typed entries: integer buffer index, native numbers; they do nothing for an index that
// names no buffer or a buffer that is not being written.
void Fast_vertex_begin(int32_t index, int32_t format);
void Fast_vertex_end(int32_t index);
void Fast_vertex_position(int32_t index, float x, float y);
void Fast_vertex_position_3d(int32_t index, float x, float y, float z);
void Fast_vertex_colour(int32_t index, uint32_t colour, float alpha);
void Fast_vertex_argb(int32_t index, uint32_t value);
void Fast_vertex_float2(int32_t index, float a, float b);
void Fast_vertex_normal(int32_t index, float nx, float ny, float nz);
void Fast_vertex_texcoord(int32_t index, float u, float v);
