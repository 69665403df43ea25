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
