#include "Files/Graphics_API/JPEG_Main.h"

namespace {
uint8_t* Fail(int32_t* width, int32_t* height) {
    *width = *height = -1;
    return nullptr;
}
} // namespace

uint8_t* ReadGIF(const uint8_t*, uint32_t, int32_t* width, int32_t* height, bool) { return Fail(width, height); }
bool GIF_GetSize(const uint8_t*, uint32_t, int32_t* width, int32_t* height) { return Fail(width, height) != nullptr; }
void FreeGIFPixels(uint8_t*) {}
uint8_t* ReadJPEG(const uint8_t*, uint32_t, int32_t* width, int32_t* height, bool) { return Fail(width, height); }
bool JPEG_GetSize(const uint8_t*, uint32_t, int32_t* width, int32_t* height) { return Fail(width, height) != nullptr; }
void FreeJPEGPixels(uint8_t*) {}
bool DDS_ReadHeader(const uint8_t*, uint32_t, int32_t* width, int32_t* height, int32_t* mipLevels, int32_t* format) {
    *mipLevels = *format = 0;
    return Fail(width, height) != nullptr;
}
const uint8_t* DDS_ExtractPayload(const uint8_t*, uint32_t, uint32_t* payloadSize) {
    *payloadSize = 0;
    return nullptr;
}
