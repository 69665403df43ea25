#include "Files/Graphics_API/JPEG_Main.h"

#include <gif_lib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Debug/Debug_Console.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Graphics_API/JPEG_Main";

uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kDDSHeaderSize = 128;
constexpr uint32_t kDDSExtendedHeaderSize = 148;
constexpr uint32_t kDXGIFormatBC7 = 98;

bool SizeAllowed(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kDecodedImageMaxSide && height <= kDecodedImageMaxSide;
}

uint8_t* NewPixels(int32_t width, int32_t height) {
    return static_cast<uint8_t*>(MemoryManager_Alloc(size_t(width) * size_t(height) * 4, kUnit, __LINE__, true));
}

// ---- GIF ----

struct MemoryReader {
    const uint8_t* data;
    uint32_t length;
    uint32_t position;
};

// All or nothing: giflib treats a short read as the end of the data.
int GIF_ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (count <= 0 || uint32_t(count) > reader->length - reader->position) return 0;
    std::memcpy(out, reader->data + reader->position, size_t(count));
    reader->position += uint32_t(count);
    return count;
}

GifFileType* OpenGIF(MemoryReader* reader) {
    if (!reader->data) return nullptr;
    int error = 0;
    return DGifOpen(reader, GIF_ReadFromMemory, &error);
}

void CloseGIF(GifFileType* gif) {
    int error = 0;
    DGifCloseFile(gif, &error);
}

int32_t TransparentIndex(const SavedImage& image) {
    int32_t index = -1;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function != GRAPHICS_EXT_FUNC_CODE || block.ByteCount != 4) continue;
        index = (block.Bytes[0] & 1) ? int32_t(block.Bytes[3]) : -1;
    }
    return index;
}

// Transparent pixels take the truncated mean colour of the opaque pixels around them, so that
// filtering at the edge of a transparent area does not pull in its (often black) colour.
void Bleed(uint8_t* pixels, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (p[3] != 0) continue;
            uint32_t sum[3] = {0, 0, 0}, count = 0;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const uint8_t* q = pixels + (size_t(ny) * size_t(width) + size_t(nx)) * 4;
                    if (q[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q[c];
                    ++count;
                }
            if (count)
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / count);
        }
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg must not be unwound through: its fatal exit jumps back to the decoder's frame, which
// destroys the decompressor before anything is raised.
[[noreturn]] void JpegFatal(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    info->err->output_message(info);
    std::longjmp(error->escape, 1);
}

void JpegOutput(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    g_DebugConsole.Output("%s\n", text);
}

void SourceNothing(j_decompress_ptr) {}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Past the data the decoder sees the end of the image, so a truncated file ends where it stops.
boolean SourceFill(j_decompress_ptr info) {
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SourceSkip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    if (size_t(count) > src->bytes_in_buffer) count = long(src->bytes_in_buffer);
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void SetMemorySource(j_decompress_ptr info, jpeg_source_mgr* src, const uint8_t* data, uint32_t length) {
    src->init_source = SourceNothing;
    src->fill_input_buffer = SourceFill;
    src->skip_input_data = SourceSkip;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = SourceNothing;
    src->next_input_byte = data;
    src->bytes_in_buffer = length;
    info->src = src;
}

// Header read, repeated while the data holds tables only; false when it suspends.
bool ReadJpegHeader(j_decompress_ptr info) {
    for (;;) {
        int result = jpeg_read_header(info, FALSE);
        if (result == JPEG_HEADER_OK) return true;
        if (result != JPEG_HEADER_TABLES_ONLY) return false;
    }
}

// The decode itself. A fatal libjpeg error leaves null with its message in `fatal` (and
// `failed` set); the caller decides whether that is a script error.
uint8_t* DecodeJpeg(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool* failed,
                    char* fatal) {
    *failed = false;
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_source_mgr src;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFatal;
    error.manager.output_message = JpegOutput;
    // Everything the escape must release lives in volatile locals, whose values survive the jump.
    uint8_t* volatile pixels = nullptr;
    uint8_t* volatile row = nullptr;
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&info);
        MemoryManager_Free(row);
        MemoryManager_Free(pixels);
        std::memcpy(fatal, error.message, sizeof error.message);
        *failed = true;
        return nullptr;
    }
    jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    SetMemorySource(&info, &src, data, length);
    if (!ReadJpegHeader(&info)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    int32_t w = int32_t(info.output_width), h = int32_t(info.output_height);
    int32_t components = info.output_components;
    if (!SizeAllowed(w, h)) {
        g_DebugConsole.Output("ReadJPEG :: image of %d x %d is too large\n", w, h);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    row = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(w) * size_t(components), kUnit, __LINE__, false));
    pixels = NewPixels(w, h);
    // Off the main thread a failed allocation answers null (the report waits for the main thread).
    if (!row || !pixels) {
        jpeg_destroy_decompress(&info);
        MemoryManager_Free(row);
        MemoryManager_Free(pixels);
        return nullptr;
    }
    while (info.output_scanline < info.output_height) {
        size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint8_t* out = pixels + y * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x, out += 4) {
            const uint8_t* in = row + size_t(x) * size_t(components);
            switch (components) {
            case 1: out[0] = out[1] = out[2] = in[0]; out[3] = 255; break;
            case 3: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 255; break;
            case 4: std::memcpy(out, in, 4); break;
            default: break;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    MemoryManager_Free(row);
    *width = w;
    *height = h;
    return pixels;
}

// ---- Jobs ----

struct ImageDecodeJob {
    const uint8_t* data;
    uint32_t length;
    uint8_t flag;
    void (*callback)();  // the GIF or JPEG callback, by the job function
    uint64_t userData;
};

void RunGIFJob(void* argument) {
    auto* job = static_cast<ImageDecodeJob*>(argument);
    int32_t w = -1, h = -1;
    uint8_t* pixels = ReadGIF(job->data, job->length, &w, &h, false, true);
    reinterpret_cast<GIFDecodeCallback>(job->callback)(pixels, w, h, job->userData);
    delete job;
}

void RunJPEGJob(void* argument) {
    auto* job = static_cast<ImageDecodeJob*>(argument);
    int32_t w = -1, h = -1;
    bool failed = false;
    char fatal[JMSG_LENGTH_MAX];
    // No script can catch an error here; the null pixels are the report.
    uint8_t* pixels = DecodeJpeg(job->data, job->length, &w, &h, &failed, fatal);
    reinterpret_cast<JPEGDecodeCallback>(job->callback)(pixels, w, h, job->userData, job->flag);
    delete job;
}

bool QueueDecode(JobFunction function, const uint8_t* data, uint32_t length, void (*callback)(), uint64_t userData,
                 int32_t taskToken, uint8_t flag) {
    if (!data || length == 0 || !callback || !g_JobManager) return false;
    auto* job = new ImageDecodeJob{data, length, flag, callback, userData};
    const int32_t* dependency = taskToken >= 0 ? &taskToken : nullptr;
    if (g_JobManager->AddJob(function, job, -1, dependency, dependency ? 1 : 0, false) < 0) {
        delete job;
        return false;
    }
    return true;
}

} // namespace

bool DDS_ReadHeader(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, int32_t* mipCount,
                    int32_t* format, int32_t, uint32_t* extra1, uint32_t* extra2) {
    if (!data || length < kDDSHeaderSize || U32At(data + 4) != 124) return false;
    *height = int32_t(U32At(data + 12));
    *width = int32_t(U32At(data + 16));
    *mipCount = int32_t(U32At(data + 28));
    if (U32At(data + 76) != 32 || U32At(data + 80) != 4) return false;
    uint32_t fourCC = U32At(data + 84);
    if (fourCC == FourCC('D', 'X', 'T', '5')) {
        *format = kDDSFormatDXT5;
        return true;
    }
    if (fourCC == 0xFFFFFFFFu) {
        *format = kDDSFormatRunnerBlock;
        if (extra1) *extra1 = U32At(data + 32);
        if (extra2) *extra2 = U32At(data + 36);
        return true;
    }
    if (fourCC == FourCC('D', 'X', '1', '0')) {
        if (length < kDDSExtendedHeaderSize) return false;
        if (U32At(data + 128) == kDXGIFormatBC7) *format = kDDSFormatBC7;
        return true;
    }
    return false;
}

uint8_t* DDS_ExtractPayload(const uint8_t* data, uint32_t length, uint32_t* payloadSize) {
    *payloadSize = 0;
    if (!data || length < kDDSHeaderSize) return nullptr;
    uint32_t header = U32At(data + 84) == FourCC('D', 'X', '1', '0') ? kDDSExtendedHeaderSize : kDDSHeaderSize;
    if (length <= header) return nullptr;
    uint32_t size = length - header;
    auto* payload = static_cast<uint8_t*>(MemoryManager_Alloc(size, kUnit, __LINE__, false));
    if (!payload) return nullptr;
    std::memcpy(payload, data + header, size);
    *payloadSize = size;
    return payload;
}

void FreeDDSPayload(uint8_t* payload) { MemoryManager_Free(payload); }

uint8_t* ReadGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, bool, bool bleed) {
    *width = *height = -1;
    MemoryReader reader{data, length, 0};
    GifFileType* gif = OpenGIF(&reader);
    if (!gif) return nullptr;
    int32_t w = gif->SWidth, h = gif->SHeight;
    if (!SizeAllowed(w, h)) {
        CloseGIF(gif);
        return nullptr;
    }
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        CloseGIF(gif);
        ImageSubject_Report("ReadGIF :: a GIF error occured");
        return nullptr;
    }
    const SavedImage& first = gif->SavedImages[0];
    int32_t transparent = TransparentIndex(first);
    uint8_t* pixels = NewPixels(w, h);
    *width = w;
    *height = h;
    const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : first.ImageDesc.ColorMap;
    if (!map || !map->Colors || !pixels) {
        CloseGIF(gif);
        return pixels;
    }
    size_t raster = first.RasterBits ? size_t(first.ImageDesc.Width) * size_t(first.ImageDesc.Height) : 0;
    size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count && i < raster; ++i) {
        int32_t k = first.RasterBits[i];
        if (k >= map->ColorCount) continue;
        uint8_t* p = pixels + i * 4;
        p[0] = map->Colors[k].Red;
        p[1] = map->Colors[k].Green;
        p[2] = map->Colors[k].Blue;
        p[3] = k == transparent ? 0 : 255;
    }
    if (bleed) Bleed(pixels, w, h);
    CloseGIF(gif);
    return pixels;
}

bool GIF_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
    *width = *height = -1;
    MemoryReader reader{data, length, 0};
    GifFileType* gif = OpenGIF(&reader);
    if (!gif) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    CloseGIF(gif);
    return true;
}

void FreeGIFPixels(uint8_t* pixels) { MemoryManager_Free(pixels); }

uint8_t* ReadJPEG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (!data) return nullptr;
    bool failed = false;
    char fatal[JMSG_LENGTH_MAX];
    uint8_t* pixels = DecodeJpeg(data, length, width, height, &failed, fatal);
    // Raised from here, after libjpeg's frames are gone.
    if (failed) RaiseRuntimeError("%s", fatal);
    return pixels;
}

bool JPEG_GetSize(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (!data) return false;
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_source_mgr src;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFatal;
    error.manager.output_message = JpegOutput;
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    SetMemorySource(&info, &src, data, length);
    bool ok = ReadJpegHeader(&info);
    if (ok) {
        jpeg_calc_output_dimensions(&info);
        *width = int32_t(info.output_width);
        *height = int32_t(info.output_height);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

void FreeJPEGPixels(uint8_t* pixels) { MemoryManager_Free(pixels); }

bool DecodeGIFAsync(const uint8_t* data, uint32_t length, GIFDecodeCallback callback, uint64_t userData,
                    int32_t taskToken, uint8_t flag) {
    return QueueDecode(RunGIFJob, data, length, reinterpret_cast<void (*)()>(callback), userData, taskToken, flag);
}

bool DecodeJPEGAsync(const uint8_t* data, uint32_t length, JPEGDecodeCallback callback, uint64_t userData,
                     int32_t taskToken, uint8_t flag) {
    return QueueDecode(RunJPEGJob, data, length, reinterpret_cast<void (*)()>(callback), userData, taskToken, flag);
}
