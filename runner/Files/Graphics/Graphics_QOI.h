#pragma once
// The runner's QOI-style images: "fioq" (an operation stream after a 12-byte header) and
// "2zoq" (a bzip2 stream whose decompressed data is a whole "fioq" file, its size at byte 8).
// Decoded pixels are width x height words, bytes red, green, blue, alpha, rows top first.
//
// The decoder reads only the bytes it is given and writes only inside the image: a stream
// that ends early, runs past the last pixel or leaves bytes over fails.
#include <cstdint>

class JobManager;

// Pixels (free with FreeQOIPixels) or null with width and height -1.
uint8_t* DecodeQOI(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
void FreeQOIPixels(uint8_t* pixels);
// The 16-bit width and height of a header of at least 8 bytes.
bool QOI_GetSize(const uint8_t* header, int32_t* width, int32_t* height);

// Called on a worker; the callback owns the pixels (null with -1 x -1 on failure).
using QOIDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user, int32_t flag);
// Decodes on the job manager; the data must stay valid until the callback. False when data,
// size or callback is missing or no job could be queued.
bool DecodeQOIAsync(const uint8_t* data, uint32_t size, QOIDecodeCallback callback, void* user, int32_t jobFlags,
                    int32_t flag);
