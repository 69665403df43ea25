#pragma once
// PNG images through libpng: decoded to 8-bit RGBA (bytes red, green, blue, alpha, rows top
// first) whatever the file's colour type and depth, and written from 32-bit pixels. Reads
// never go past the given size; images over 16384 on a side are refused before any pixel
// block is made.
#include <cstdint>

class IBuffer;

// Decodes into the shared reader (main thread): the pixels belong to it until FreePNGReader;
// a second call before that answers the first image again. Null with -1 x -1 on failure.
uint8_t* DecodePNG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool applyScale);
void FreePNGReader();
// Reads the header only; false with -1 x -1 on failure.
bool GetPNGSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);

// Called on a worker; the callback owns the pixels (MemoryManager block; null with -1 x -1).
using PNGDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user);
// Decodes on the job manager with a reader of its own; the data must stay valid until the
// callback. False when data, size or callback is missing or no job could be queued.
bool DecodePNGAsync(const uint8_t* data, uint32_t size, PNGDecodeCallback callback, void* user, int32_t jobFlags,
                    bool applyScale);

// Writes width x height 32-bit pixels as an RGBA PNG: into the named save-area file, or
// without a name at the position of the buffer. False on failure.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height,
                    IBuffer* buffer = nullptr);
// The same PNG written to a path of the host's own choosing (not the save area): frame captures.
bool write_png_to_path(const char* path, const uint8_t* pixels, int32_t width, int32_t height);
