#pragma once
// What the back end needs of surfaces, frozen vertex buffers and pixel read-back. Stand-ins
// until surfaces, shaders and vertex buffers land: there are no surfaces or frozen buffers
// to release yet, and only 8-bit RGBA pixels convert.
#include <cstdint>

struct RValue;

// Releases the render-target textures of every surface.
void Surface_FreeAllTargets();
// Releases the GPU part of every frozen vertex buffer.
void VertexBuffer_FreeAllGPU();
// One read-back pixel of a surface format as a script value: rgba8unorm (6) is the number
// 0xAABBGGRR; other formats leave the result as it is.
void Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format);
// The name of a surface format in messages ("surface_unknown" for formats without one).
const char* SurfaceFormat_Name(int32_t format);
