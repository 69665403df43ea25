#pragma once
// The GIF, JPEG and DDS readers. Stand-ins until the run-time sprite code lands: every read
// fails, so such images take the callers' failure paths.
#include <cstdint>

// Decoded pixels (bytes red, green, blue, alpha) or null; width and height -1 on failure.
uint8_t* ReadGIF(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool applyScale);
bool GIF_GetSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
void FreeGIFPixels(uint8_t* pixels);
uint8_t* ReadJPEG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool applyScale);
bool JPEG_GetSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
void FreeJPEGPixels(uint8_t* pixels);
// Width, height, mip level count and surface format of a DDS image; false when unreadable.
bool DDS_ReadHeader(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t* mipLevels,
                    int32_t* format);
// The pixel payload inside the block (not copied), or null.
const uint8_t* DDS_ExtractPayload(const uint8_t* data, uint32_t size, uint32_t* payloadSize);
