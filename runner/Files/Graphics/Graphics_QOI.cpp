#include "Files/Graphics/Graphics_QOI.h"

#include <bzlib.h>

#include <cstring>

#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr int32_t kMaxSide = 16384;
// The longest operation a pixel can need: a literal with all four channels.
constexpr uint64_t kMaxBytesPerPixel = 5;

uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

bool IsMagic(const uint8_t* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

int32_t SignExtend(uint32_t value, int bits) {
    uint32_t sign = 1u << (bits - 1);
    return int32_t((value ^ sign) - sign);
}

// Decodes the operation stream after a "fioq" header into pixels; false when it ends early,
// runs past the last pixel or leaves bytes over.
bool DecodeOperations(const uint8_t* p, const uint8_t* end, uint8_t* pixels, uint64_t count) {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    uint8_t index[64][4] = {};
    uint64_t written = 0;
    auto put = [&](uint64_t n) {
        if (n > count - written) return false;
        for (uint64_t i = 0; i < n; ++i) {
            uint8_t* out = pixels + (written + i) * 4;
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
        }
        written += n;
        return true;
    };
    auto remember = [&] {
        uint8_t* slot = index[(r ^ g ^ b ^ a) & 63];
        slot[0] = r;
        slot[1] = g;
        slot[2] = b;
        slot[3] = a;
    };
    while (written < count) {
        if (p >= end) return false;
        uint8_t op = *p++;
        if ((op & 0xC0) == 0x00) {
            const uint8_t* e = index[op & 63];
            r = e[0];
            g = e[1];
            b = e[2];
            a = e[3];
            if (!put(1)) return false;
            continue;
        }
        if ((op & 0xE0) == 0x40) {
            if (!put(uint64_t(op & 31) + 1)) return false;
            continue;
        }
        if ((op & 0xE0) == 0x60) {
            if (p >= end) return false;
            uint64_t n = ((uint64_t(op & 31) << 8) | *p++) + 33;
            if (!put(n)) return false;
            continue;
        }
        if ((op & 0xC0) == 0x80) {
            r = uint8_t(r + SignExtend((op >> 4) & 3, 2));
            g = uint8_t(g + SignExtend((op >> 2) & 3, 2));
            b = uint8_t(b + SignExtend(op & 3, 2));
        } else if ((op & 0xE0) == 0xC0) {
            if (end - p < 1) return false;
            uint8_t next = *p++;
            r = uint8_t(r + SignExtend(op & 31, 5));
            g = uint8_t(g + SignExtend(next >> 4, 4));
            b = uint8_t(b + SignExtend(next & 15, 4));
        } else if ((op & 0xF0) == 0xE0) {
            if (end - p < 2) return false;
            uint32_t bits = uint32_t(op & 15) << 16 | uint32_t(p[0]) << 8 | p[1];
            p += 2;
            r = uint8_t(r + SignExtend((bits >> 15) & 31, 5));
            g = uint8_t(g + SignExtend((bits >> 10) & 31, 5));
            b = uint8_t(b + SignExtend((bits >> 5) & 31, 5));
            a = uint8_t(a + SignExtend(bits & 31, 5));
        } else {
            uint8_t* channels[4] = {&r, &g, &b, &a};
            for (int c = 0; c < 4; ++c) {
                if (!(op & (8 >> c))) continue;
                if (p >= end) return false;
                *channels[c] = *p++;
            }
        }
        remember();
        if (!put(1)) return false;
    }
    return p == end;
}

struct QOIJob {
    const uint8_t* data;
    uint32_t size;
    QOIDecodeCallback callback;
    void* user;
    int32_t flag;
};

void RunQOIJob(void* argument) {
    QOIJob* job = static_cast<QOIJob*>(argument);
    int32_t width = -1, height = -1;
    uint8_t* pixels = DecodeQOI(job->data, job->size, &width, &height);
    job->callback(pixels, width, height, job->user, job->flag);
    delete job;
}

} // namespace

bool QOI_GetSize(const uint8_t* header, int32_t* width, int32_t* height) {
    *width = int32_t(Load16(header + 4));
    *height = int32_t(Load16(header + 6));
    return true;
}

uint8_t* DecodeQOI(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (!data || size < kHeaderSize) return nullptr;
    if (!IsMagic(data, "fioq") && !IsMagic(data, "2zoq")) return nullptr;
    uint32_t w = Load16(data + 4), h = Load16(data + 6);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    uint64_t count = uint64_t(w) * h;
    const uint8_t* file = data;
    uint32_t fileSize = size;
    char* inflated = nullptr;
    if (IsMagic(data, "2zoq")) {
        uint32_t claimed = Load32(data + 8);
        // Refused before allocating: more than any "fioq" stream of this image can need.
        if (claimed < kHeaderSize || claimed > kHeaderSize + count * kMaxBytesPerPixel) return nullptr;
        inflated = static_cast<char*>(MemoryManager_Alloc(claimed, __FILE__, __LINE__, false));
        if (!inflated) return nullptr;
        unsigned int produced = claimed;
        int rc = BZ2_bzBuffToBuffDecompress(inflated, &produced,
                                            const_cast<char*>(reinterpret_cast<const char*>(data + kHeaderSize)),
                                            size - kHeaderSize, 1, 0);
        // The inner file must describe the same image as the outer header.
        if (rc != BZ_OK || produced < kHeaderSize || !IsMagic(reinterpret_cast<uint8_t*>(inflated), "fioq") ||
            Load16(reinterpret_cast<uint8_t*>(inflated) + 4) != w ||
            Load16(reinterpret_cast<uint8_t*>(inflated) + 6) != h) {
            MemoryManager_Free(inflated);
            return nullptr;
        }
        file = reinterpret_cast<const uint8_t*>(inflated);
        fileSize = produced;
    }
    uint8_t* pixels = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(count) * 4, __FILE__, __LINE__, true));
    bool ok = pixels && DecodeOperations(file + kHeaderSize, file + fileSize, pixels, count);
    MemoryManager_Free(inflated);
    if (!ok) {
        MemoryManager_Free(pixels);
        return nullptr;
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return pixels;
}

void FreeQOIPixels(uint8_t* pixels) { MemoryManager_Free(pixels); }

bool DecodeQOIAsync(const uint8_t* data, uint32_t size, QOIDecodeCallback callback, void* user, int32_t,
                    int32_t flag) {
    if (!data || size == 0 || !callback || !g_JobManager) return false;
    QOIJob* job = new QOIJob{data, size, callback, user, flag};
    if (g_JobManager->AddJob(RunQOIJob, job, -1, nullptr, 0, false) < 0) {
        delete job;
        return false;
    }
    return true;
}
