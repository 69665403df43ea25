#pragma once
// Decoders for the encoded images that are not PNG or QOI: DDS (header check and a copy of the
// still block-compressed payload), GIF (first frame through giflib) and JPEG (libjpeg). Decoded
// pixels are one block of width x height x 4 bytes, rows top first, bytes red, green, blue,
// alpha, owned by the caller and freed with the matching Free call. No state is kept between
// calls, so decodes may run on several job workers at once.
#include <cstdint>

// Images wider or taller than this are refused before any pixel block is made.
constexpr int32_t kDecodedImageMaxSide = 16384;

// Texture format numbers a DDS header answers.
constexpr int32_t kDDSFormatDXT5 = 5;
constexpr int32_t kDDSFormatBC7 = 16;
constexpr int32_t kDDSFormatRunnerBlock = 17;

// Width, height and mip count are stored once the header size matched; the format is left as
// the caller set it for a "DX10" header of another DXGI format. extra1 and extra2 (may be null)
// receive two reserved words for the runner's own block format. False when the block is too
// short for its header or the header is not one of the accepted kinds.
bool DDS_ReadHeader(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, int32_t* mipCount,
                    int32_t* format, int32_t ignored, uint32_t* extra1, uint32_t* extra2);
// The bytes after the header (128 bytes, or 148 with a "DX10" extension) in a new block, or
// null when nothing follows the header; payloadSize receives the block's size.
uint8_t* DDS_ExtractPayload(const uint8_t* data, uint32_t length, uint32_t* payloadSize);
void FreeDDSPayload(uint8_t* payload);

// The first frame on the logical screen; with bleed, transparent pixels take the mean colour of
// their opaque neighbours. Null (sizes -1) when the data is not a readable GIF.
uint8_t* ReadGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool ignored, bool bleed);
bool GIF_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
void FreeGIFPixels(uint8_t* pixels);

// Null (sizes -1) when the header is incomplete or the image too large. A fatal libjpeg error
// is printed and raised as a script error.
uint8_t* ReadJPEG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
bool JPEG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
void FreeJPEGPixels(uint8_t* pixels);

// Completion callbacks of the asynchronous decodes. They run on the worker that decoded and own
// the pixels (null on failure, sizes then -1 unless the decoder had set them).
using GIFDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, uint64_t userData);
using JPEGDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, uint64_t userData, uint8_t flag);

// Queue a decode on the job manager, after the task token (-1 for none) is gone. The data must
// stay valid until the callback. False, with nothing queued, for missing data, length or
// callback, or when the job manager cannot take the job. The GIF decode always bleeds.
bool DecodeGIFAsync(const uint8_t* data, uint32_t length, GIFDecodeCallback callback, uint64_t userData,
                    int32_t taskToken, uint8_t flag);
bool DecodeJPEGAsync(const uint8_t* data, uint32_t length, JPEGDecodeCallback callback, uint64_t userData,
                     int32_t taskToken, uint8_t flag);
