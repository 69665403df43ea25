#include "Files/Graphics/Graphics_PNG.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Graphics/Graphics_ImageScale.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kSignatureSize = 8;

// libpng's errors longjmp back to ReadPNG: this record and the routines between hold no
// object with a destructor.
struct PNGReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
    int32_t width, height;
    png_structp png;
    png_infop info, endInfo;
    uint8_t* pixels;
    bool ownsPixels;
    png_bytep* rows;
    bool error;
};

PNGReader* g_SharedReader = nullptr;

void ReadCallback(png_structp png, png_bytep out, png_size_t length) {
    PNGReader* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += uint32_t(length);
}

void ErrorCallback(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

void DestroyStructs(PNGReader* reader) {
    if (reader->png) png_destroy_read_struct(&reader->png, &reader->info, &reader->endInfo);
    reader->png = nullptr;
    reader->info = reader->endInfo = nullptr;
}

void FreeReader(PNGReader* reader) {
    DestroyStructs(reader);
    if (reader->ownsPixels) MemoryManager_Free(reader->pixels);
    MemoryManager_Free(reader->rows);
    reader->pixels = nullptr;
    reader->rows = nullptr;
}

// Steps 1 to 6 of reading; the pixels go into `pixels` when given (width x height x 4 bytes),
// else into a block of the reader's own. false, with the error flag set, on failure.
bool ReadPNG(PNGReader* reader, bool headerOnly, uint8_t* pixels) {
    reader->error = false;
    if (reader->size < kSignatureSize || png_sig_cmp(reader->data, 0, kSignatureSize) != 0) {
        g_DebugConsole.Output("Not a PNG\n");
        reader->error = true;
        return false;
    }
    reader->position = kSignatureSize;
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, ErrorCallback, WarningCallback);
    if (reader->png) reader->info = png_create_info_struct(reader->png);
    if (reader->info) reader->endInfo = png_create_info_struct(reader->png);
    if (!reader->endInfo) {
        DestroyStructs(reader);
        ImageSubject_Report("ReadPNG :: a PNG error occured");
        reader->error = true;
        return false;
    }
    if (setjmp(png_jmpbuf(reader->png))) {
        DestroyStructs(reader);
        if (reader->ownsPixels) MemoryManager_Free(reader->pixels);
        reader->pixels = nullptr;
        MemoryManager_Free(reader->rows);
        reader->rows = nullptr;
        reader->width = reader->height = -1;
        ImageSubject_Report("ReadPNG :: a PNG error occured");
        reader->error = true;
        return false;
    }
    png_set_user_limits(reader->png, kMaxSide, kMaxSide);
    png_set_read_fn(reader->png, reader, ReadCallback);
    png_set_sig_bytes(reader->png, int(kSignatureSize));
    png_read_info(reader->png, reader->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(reader->png, reader->info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    bool transparency = png_get_valid(reader->png, reader->info, PNG_INFO_tRNS) != 0;
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(reader->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(reader->png);
        png_set_gray_to_rgb(reader->png);
    }
    if (transparency)
        png_set_tRNS_to_alpha(reader->png);
    else if (!(colour & PNG_COLOR_MASK_ALPHA))
        png_set_filler(reader->png, 0xFF, PNG_FILLER_AFTER);
    if (depth == 16) png_set_strip_16(reader->png);
    png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    reader->width = int32_t(w);
    reader->height = int32_t(h);
    if (headerOnly) {
        DestroyStructs(reader);
        return true;
    }
    size_t rowBytes = png_get_rowbytes(reader->png, reader->info);
    if (rowBytes != size_t(w) * 4) png_error(reader->png, "unexpected row size");
    reader->ownsPixels = pixels == nullptr;
    reader->pixels = pixels ? pixels : static_cast<uint8_t*>(MemoryManager_Alloc(rowBytes * h, __FILE__, __LINE__, false));
    reader->rows = static_cast<png_bytep*>(MemoryManager_Alloc(sizeof(png_bytep) * h, __FILE__, __LINE__, false));
    if (!reader->pixels || !reader->rows) png_error(reader->png, "out of memory");
    for (png_uint_32 i = 0; i < h; ++i) reader->rows[i] = reader->pixels + size_t(i) * rowBytes;
    png_read_image(reader->png, reader->rows);
    png_read_end(reader->png, reader->endInfo);
    DestroyStructs(reader);
    MemoryManager_Free(reader->rows);
    reader->rows = nullptr;
    return true;
}

PNGReader NewReader(const uint8_t* data, uint32_t size) {
    PNGReader reader{};
    reader.data = data;
    reader.size = size;
    reader.width = reader.height = -1;
    return reader;
}

struct PNGJob {
    const uint8_t* data;
    uint32_t size;
    PNGDecodeCallback callback;
    void* user;
    bool applyScale;
    std::string subject; // the caller's, for the messages of the worker's decode
};

void RunPNGJob(void* argument) {
    PNGJob* job = static_cast<PNGJob*>(argument);
    ImageSubjectScope subject(job->subject);
    int32_t width = -1, height = -1;
    uint8_t* pixels = nullptr;
    PNGReader header = NewReader(job->data, job->size);
    if (ReadPNG(&header, true, nullptr)) {
        pixels = static_cast<uint8_t*>(
            MemoryManager_Alloc(size_t(header.width) * size_t(header.height) * 4, __FILE__, __LINE__, false));
        PNGReader reader = NewReader(job->data, job->size);
        if (pixels && ReadPNG(&reader, false, pixels)) {
            width = reader.width;
            height = reader.height;
            if (job->applyScale) Image_ApplyTextureScale(pixels, &width, &height, g_TextureGlobalScale);
        } else {
            MemoryManager_Free(pixels);
            pixels = nullptr;
        }
    }
    job->callback(pixels, width, height, job->user);
    delete job;
}

// libpng's write side: bytes collect in a vector owned by the caller's frame, outside the
// frames an error jumps over.
void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushCallback(png_structp) {}

bool EncodePNG(std::vector<uint8_t>* out, const uint8_t* pixels, int32_t width, int32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (!png) {
        g_DebugConsole.Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        g_DebugConsole.Output("[write_png_file] png_create_info_struct failed\n");
        return false;
    }
    png_bytep* rows = static_cast<png_bytep*>(MemoryManager_Alloc(sizeof(png_bytep) * size_t(height), __FILE__, __LINE__, false));
    const char* volatile stage = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(png))) {
        g_DebugConsole.Output("%s", stage);
        MemoryManager_Free(rows);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (!rows) png_error(png, "out of memory");
    png_set_write_fn(png, out, WriteCallback, FlushCallback);
    stage = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = "[write_png_file] Error during writing bytes";
    for (int32_t i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(pixels + size_t(i) * size_t(width) * 4);
    png_write_image(png, rows);
    stage = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    MemoryManager_Free(rows);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

uint8_t* DecodePNG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool applyScale) {
    if (!g_SharedReader) {
        g_SharedReader = new PNGReader(NewReader(data, size));
        if (!data || !ReadPNG(g_SharedReader, false, nullptr)) {
            g_SharedReader->pixels = nullptr;
            g_SharedReader->width = g_SharedReader->height = -1;
        } else if (applyScale) {
            Image_ApplyTextureScale(g_SharedReader->pixels, &g_SharedReader->width, &g_SharedReader->height,
                                    g_TextureGlobalScale);
        }
    }
    *width = g_SharedReader->width;
    *height = g_SharedReader->height;
    return g_SharedReader->pixels;
}

void FreePNGReader() {
    if (!g_SharedReader) return;
    FreeReader(g_SharedReader);
    delete g_SharedReader;
    g_SharedReader = nullptr;
}

bool GetPNGSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
    PNGReader reader = NewReader(data, size);
    bool ok = data && ReadPNG(&reader, true, nullptr);
    *width = ok ? reader.width : -1;
    *height = ok ? reader.height : -1;
    return ok;
}

bool DecodePNGAsync(const uint8_t* data, uint32_t size, PNGDecodeCallback callback, void* user, int32_t,
                    bool applyScale) {
    if (!data || size == 0 || !callback || !g_JobManager) return false;
    PNGJob* job = new PNGJob{data, size, callback, user, applyScale, ImageSubject_Get()};
    if (g_JobManager->AddJob(RunPNGJob, job, -1, nullptr, 0, false) < 0) {
        delete job;
        return false;
    }
    return true;
}

bool write_png_to_path(const char* path, const uint8_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> encoded;
    if (!path || !pixels || width <= 0 || height <= 0 || !EncodePNG(&encoded, pixels, width, height)) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
    return std::fclose(file) == 0 && written;
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height, IBuffer* buffer) {
    if (!pixels || width <= 0 || height <= 0 || (!fileName && !buffer)) return false;
    std::vector<uint8_t> encoded;
    if (!EncodePNG(&encoded, pixels, width, height)) return false;
    if (fileName) return WriteSaveFile(fileName, encoded.data(), encoded.size());
    // Whole little-endian words through the buffer's typed writes (which grow it), then the
    // position is put back over the padding of the last word.
    size_t length = encoded.size();
    encoded.resize((length + 3) / 4 * 4, 0);
    int32_t usedBefore = buffer->m_UsedSize;
    for (size_t i = 0; i < encoded.size(); i += 4) {
        uint32_t word;
        std::memcpy(&word, encoded.data() + i, 4);
        RValue value{};
        RValue_InitReal(&value, double(word));
        if (buffer->Write(eBuffer_U32, &value) != 0) return false;
    }
    buffer->m_Position -= int32_t(encoded.size() - length);
    buffer->m_UsedSize = buffer->m_Position > usedBefore ? buffer->m_Position : usedBefore;
    return true;
}
