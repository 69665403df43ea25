#include "Files/Graphics/Graphics_Surface.h"

#include <cstring>

#include "Files/Code/Code_RValue.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"

void Surface_FreeAllTargets() {}
void VertexBuffer_FreeAllGPU() {}

void Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format) {
    if (format != eSurfaceFormat_RGBA8) return;
    uint32_t packed;
    std::memcpy(&packed, pixel, 4);
    RValue_AssignReal(result, double(packed));
}

const char* SurfaceFormat_Name(int32_t format) {
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}
