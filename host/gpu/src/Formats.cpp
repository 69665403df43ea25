// Texel formats: sizes, conversion to and from float, half floats.
#include <cmath>

#include "Internal.h"

namespace host::gpu {

uint32_t formatBytes(Format f) {
    switch (f) {
    case Format::Rgba32Float: return 16;
    case Format::Rgb32Float: return 12;
    case Format::Rg32Float:
    case Format::Rgba16Float: return 8;
    case Format::R32Float:
    case Format::Rgba8Unorm:
    case Format::Rgba8Uint:
    case Format::Bgra8Unorm:
    case Format::R24G8Typeless:
    case Format::D24UnormS8Uint:
    case Format::R24UnormX8Typeless:
    case Format::R32Uint: return 4;
    case Format::R16Float:
    case Format::Bgra4Unorm:
    case Format::Rg8Unorm:
    case Format::R16Uint: return 2;
    case Format::R8Unorm: return 1;
    case Format::Bc1Unorm: return 8;
    case Format::Bc2Unorm:
    case Format::Bc3Unorm:
    case Format::Bc7Unorm: return 16;
    default: return 0;
    }
}

bool formatIsBlock(Format f) {
    return f == Format::Bc1Unorm || f == Format::Bc2Unorm || f == Format::Bc3Unorm || f == Format::Bc7Unorm;
}

namespace fmt {

Format storage(Format f) {
    if (formatIsBlock(f)) return Format::Rgba8Unorm;
    if (f == Format::D24UnormS8Uint || f == Format::R24UnormX8Typeless) return Format::R24G8Typeless;
    return f;
}
bool isDepth(Format f) {
    return f == Format::R24G8Typeless || f == Format::D24UnormS8Uint || f == Format::R24UnormX8Typeless;
}
bool isUnorm8x4(Format f) { return f == Format::Rgba8Unorm || f == Format::Bgra8Unorm; }
uint32_t blockBytes(Format f) { return f == Format::Bc1Unorm ? 8 : 16; }

float halfToFloat(uint16_t h) {
    uint32_t sign = uint32_t(h & 0x8000) << 16, exp = (h >> 10) & 0x1F, man = h & 0x3FF, bits;
    if (exp == 0) {
        if (man == 0) {
            bits = sign;
        } else { // subnormal: normalise
            int e = -1;
            do {
                ++e;
                man <<= 1;
            } while (!(man & 0x400));
            bits = sign | uint32_t(127 - 15 - e) << 23 | (man & 0x3FF) << 13;
        }
    } else if (exp == 31) {
        bits = sign | 0x7F800000 | man << 13;
    } else {
        bits = sign | (exp + 112) << 23 | man << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint16_t floatToHalf(float f) { // round to nearest even
    uint32_t x;
    std::memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000, ax = x & 0x7FFFFFFF;
    if (ax >= 0x7F800000) return uint16_t(sign | 0x7C00 | (ax > 0x7F800000 ? 0x200 : 0));
    if (ax >= 0x477FF000) return uint16_t(sign | 0x7C00); // rounds to infinity
    if (ax < 0x38800000) {                                // subnormal or zero in half
        if (ax < 0x33000000) return uint16_t(sign);
        uint32_t e = ax >> 23, m = (ax & 0x7FFFFF) | 0x800000;
        uint32_t shift = 126 - e; // 14 + (113 - e) ... bits dropped
        uint32_t r = m >> shift, rem = m & ((1u << shift) - 1), half = 1u << (shift - 1);
        if (rem > half || (rem == half && (r & 1))) ++r;
        return uint16_t(sign | r);
    }
    uint32_t r = ((ax - 0x38000000) >> 13), rem = ax & 0x1FFF;
    if (rem > 0x1000 || (rem == 0x1000 && (r & 1))) ++r;
    return uint16_t(sign | r);
}

static float unorm(uint32_t v, float max) { return float(v) / max; }
static uint32_t toUnorm(float v, float max) {
    if (!(v > 0.0f)) return 0; // NaN too
    if (v >= 1.0f) return uint32_t(max);
    return uint32_t(v * max + 0.5f);
}

void load(Format f, const uint8_t* p, float o[4]) {
    o[0] = o[1] = o[2] = 0.0f;
    o[3] = 1.0f;
    switch (f) {
    case Format::Rgba32Float: std::memcpy(o, p, 16); break;
    case Format::R32Float: std::memcpy(o, p, 4); break;
    case Format::Rgba16Float:
        for (int c = 0; c < 4; ++c) o[c] = halfToFloat(uint16_t(p[2 * c] | p[2 * c + 1] << 8));
        break;
    case Format::R16Float: o[0] = halfToFloat(uint16_t(p[0] | p[1] << 8)); break;
    case Format::Rgba8Unorm:
        for (int c = 0; c < 4; ++c) o[c] = unorm(p[c], 255.0f);
        break;
    case Format::Bgra8Unorm:
        o[0] = unorm(p[2], 255.0f);
        o[1] = unorm(p[1], 255.0f);
        o[2] = unorm(p[0], 255.0f);
        o[3] = unorm(p[3], 255.0f);
        break;
    case Format::Bgra4Unorm: {
        uint32_t w = p[0] | p[1] << 8;
        o[2] = unorm(w & 15, 15.0f);
        o[1] = unorm((w >> 4) & 15, 15.0f);
        o[0] = unorm((w >> 8) & 15, 15.0f);
        o[3] = unorm(w >> 12, 15.0f);
        break;
    }
    case Format::Rg8Unorm:
        o[0] = unorm(p[0], 255.0f);
        o[1] = unorm(p[1], 255.0f);
        break;
    case Format::R8Unorm: o[0] = unorm(p[0], 255.0f); break;
    case Format::R24G8Typeless: {
        uint32_t w = p[0] | p[1] << 8 | p[2] << 16;
        o[0] = unorm(w, 16777215.0f);
        break;
    }
    default: break;
    }
}

void store(Format f, const float v[4], uint8_t* p) {
    switch (f) {
    case Format::Rgba32Float: std::memcpy(p, v, 16); break;
    case Format::R32Float: std::memcpy(p, v, 4); break;
    case Format::Rgba16Float:
        for (int c = 0; c < 4; ++c) {
            uint16_t h = floatToHalf(v[c]);
            p[2 * c] = uint8_t(h);
            p[2 * c + 1] = uint8_t(h >> 8);
        }
        break;
    case Format::R16Float: {
        uint16_t h = floatToHalf(v[0]);
        p[0] = uint8_t(h);
        p[1] = uint8_t(h >> 8);
        break;
    }
    case Format::Rgba8Unorm:
        for (int c = 0; c < 4; ++c) p[c] = uint8_t(toUnorm(v[c], 255.0f));
        break;
    case Format::Bgra8Unorm:
        p[0] = uint8_t(toUnorm(v[2], 255.0f));
        p[1] = uint8_t(toUnorm(v[1], 255.0f));
        p[2] = uint8_t(toUnorm(v[0], 255.0f));
        p[3] = uint8_t(toUnorm(v[3], 255.0f));
        break;
    case Format::Bgra4Unorm: {
        uint32_t w = toUnorm(v[2], 15.0f) | toUnorm(v[1], 15.0f) << 4 | toUnorm(v[0], 15.0f) << 8 |
                     toUnorm(v[3], 15.0f) << 12;
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        break;
    }
    case Format::Rg8Unorm:
        p[0] = uint8_t(toUnorm(v[0], 255.0f));
        p[1] = uint8_t(toUnorm(v[1], 255.0f));
        break;
    case Format::R8Unorm: p[0] = uint8_t(toUnorm(v[0], 255.0f)); break;
    default: break;
    }
}

} // namespace fmt
} // namespace host::gpu
