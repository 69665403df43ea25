// Texture sampling: addressing, point/linear/anisotropic filtering, level of detail from
// 2x2-quad derivatives. One quad at a time, identical for bytecode and native programs.
#include <algorithm>
#include <cmath>

#include "Internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::gpu {

namespace {

// floor() of a coordinate that may be huge, infinite or NaN, as a safe integer.
inline int32_t safeFloor(float v) {
    v = v > -16777216.0f ? (v < 16777216.0f ? v : 16777216.0f) : -16777216.0f; // NaN becomes the low end
    int32_t i = int32_t(v);
    return i - (v < float(i) ? 1 : 0);
}

int32_t address(int32_t i, int32_t size, AddressMode m) {
    switch (m) {
    case AddressMode::Wrap: {
        int32_t r = i % size;
        return r < 0 ? r + size : r;
    }
    case AddressMode::Mirror: {
        int32_t p = i % (2 * size);
        if (p < 0) p += 2 * size;
        return p < size ? p : 2 * size - 1 - p;
    }
    case AddressMode::Border: return i < 0 || i >= size ? -1 : i;
    default: return std::clamp(i, 0, size - 1);
    }
}

struct Source {
    const TextureImpl* tex;
    const TextureViewImpl* view;
    const SamplerDesc* s;
};

void texel(const Source& src, uint32_t level, int32_t x, int32_t y, float out[4]) {
    const MipLevel& lv = src.tex->levels[level];
    int32_t ax = address(x, int32_t(lv.width), src.s->addressU);
    int32_t ay = address(y, int32_t(lv.height), src.s->addressV);
    if (ax < 0 || ay < 0) {
        std::memcpy(out, src.s->border, 16);
        return;
    }
    fmt::load(src.tex->storage, src.tex->texels(level) + size_t(ay) * lv.rowPitch + size_t(ax) * src.tex->texelBytes,
              out);
    if (src.view->depthAsRed) out[1] = out[2] = 0.0f, out[3] = 1.0f;
}

void filterLevel(const Source& src, uint32_t level, float u, float v, bool linear, float out[4]) {
    const MipLevel& lv = src.tex->levels[level];
    if (!linear) {
        texel(src, level, safeFloor(u * float(lv.width)), safeFloor(v * float(lv.height)), out);
        return;
    }
    float fu = u * float(lv.width) - 0.5f, fv = v * float(lv.height) - 0.5f;
    int32_t x0 = safeFloor(fu), y0 = safeFloor(fv);
    float a = fu - float(x0), b = fv - float(y0);
    if (!(a == a)) a = 0.0f;
    if (!(b == b)) b = 0.0f;
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    float t00[4], t10[4], t01[4], t11[4];
    texel(src, level, x0, y0, t00);
    texel(src, level, x0 + 1, y0, t10);
    texel(src, level, x0, y0 + 1, t01);
    texel(src, level, x0 + 1, y0 + 1, t11);
    for (int c = 0; c < 4; ++c) {
        float top = t00[c] * (1.0f - a) + t10[c] * a;
        float bottom = t01[c] * (1.0f - a) + t11[c] * a;
        out[c] = top * (1.0f - b) + bottom * b;
    }
}

// Samples at one level of detail (after clamping), choosing the filters it implies.
void sampleAt(const Source& src, float lod, float u, float v, bool forceLinear, float out[4]) {
    const SamplerDesc& s = *src.s;
    bool minify = lod > 0.0f;
    bool linear = forceLinear || (minify ? s.minFilter : s.magFilter) == FilterMode::Linear;
    float maxLevel = float(src.view->mipCount - 1);
    float l = std::clamp(lod, std::max(0.0f, s.minLod), std::min(maxLevel, s.maxLod));
    if (!(l == l) || l < 0.0f) l = 0.0f;
    if (l > maxLevel) l = maxLevel;
    uint32_t first = src.view->firstMip;
    if (forceLinear || s.mipFilter == FilterMode::Linear) {
        uint32_t l0 = uint32_t(l);
        float f = l - float(l0);
        filterLevel(src, first + l0, u, v, linear, out);
        if (f > 0.0f && l0 + 1 < src.view->mipCount) {
            float o2[4];
            filterLevel(src, first + l0 + 1, u, v, linear, o2);
            for (int c = 0; c < 4; ++c) out[c] = out[c] * (1.0f - f) + o2[c] * f;
        }
    } else {
        filterLevel(src, first + uint32_t(std::floor(l + 0.5f)), u, v, linear, out);
    }
}

} // namespace

void sampleQuad(const PixelResources& r, int texSlot, int samplerSlot, const float u[4], const float v[4], LodMode mode,
                const float lod[4], float out[4][4]) {
    const TextureViewImpl* view = texSlot >= 0 && texSlot < kTextureSlots ? r.views[texSlot] : nullptr;
    if (!view) {
        for (int l = 0; l < 4; ++l) out[l][0] = out[l][1] = out[l][2] = out[l][3] = 0.0f;
        return;
    }
    const SamplerDesc* sd = samplerSlot >= 0 && samplerSlot < kTextureSlots && r.samplers[samplerSlot]
                                ? r.samplers[samplerSlot]
                                : &defaultSampler();
    Source src{view->tex.get(), view, sd};
    const MipLevel& top = src.tex->levels[view->firstMip];
    float W = float(top.width), H = float(top.height);
    // Coarse derivatives: one level of detail for the whole quad.
    float dudx = (u[1] - u[0]) * W, dvdx = (v[1] - v[0]) * H;
    float dudy = (u[2] - u[0]) * W, dvdy = (v[2] - v[0]) * H;
    float lx = dudx * dudx + dvdx * dvdx, ly = dudy * dudy + dvdy * dvdy;
    float rho2 = std::max(lx, ly);
    float base = rho2 > 0.0f && rho2 == rho2 ? 0.5f * std::log2(rho2) : -64.0f;
    if (!std::isfinite(base)) base = base > 0.0f ? 64.0f : -64.0f;
    int taps = 1;
    float axisU = 0.0f, axisV = 0.0f;
    if (sd->anisotropic && mode != LodMode::Level) {
        float pmin2 = std::min(lx, ly);
        if (rho2 > 0.0f && std::isfinite(rho2)) {
            float ratio = pmin2 > 0.0f ? std::sqrt(rho2 / pmin2) : float(sd->maxAnisotropy);
            taps = int(std::min(std::ceil(std::min(ratio, 16.0f)), float(sd->maxAnisotropy)));
            taps = std::max(taps, 1);
            base -= std::log2(float(taps));
            bool xMajor = lx >= ly;
            axisU = xMajor ? (u[1] - u[0]) : (u[2] - u[0]);
            axisV = xMajor ? (v[1] - v[0]) : (v[2] - v[0]);
        }
    }
    for (int l = 0; l < 4; ++l) {
        float level = mode == LodMode::Level ? lod[l] : base + sd->mipBias + (mode == LodMode::Bias ? lod[l] : 0.0f);
        if (!(level == level)) level = 0.0f;
        if (taps == 1) {
            sampleAt(src, level, u[l], v[l], sd->anisotropic, out[l]);
            continue;
        }
        float acc[4] = {0, 0, 0, 0};
        for (int t = 0; t < taps; ++t) {
            float off = (float(t) + 0.5f) / float(taps) - 0.5f;
            float o[4];
            sampleAt(src, level, u[l] + axisU * off, v[l] + axisV * off, true, o);
            for (int c = 0; c < 4; ++c) acc[c] += o[c];
        }
        for (int c = 0; c < 4; ++c) out[l][c] = acc[c] / float(taps);
    }
}

int32_t pointTexel(float coord, int32_t size, bool wrap) {
    int32_t i = safeFloor(coord * float(size));
    if (uint32_t(i) >= uint32_t(size)) i = wrap ? address(i, size, AddressMode::Wrap) : std::clamp(i, 0, size - 1);
    return i;
}

void sampleBatch(const PixelBatch& b, int slot, const float* u, const float* v, float* out[4]) {
    const PixelResources& r = *b.resources;
    float zero[4] = {0, 0, 0, 0}, o[4][4];
    for (int q = 0; q < b.quads; ++q) {
        sampleQuad(r, slot, slot, u + 4 * q, v + 4 * q, LodMode::Implicit, zero, o);
        for (int l = 0; l < 4; ++l)
            for (int c = 0; c < 4; ++c) out[c][4 * q + l] = o[l][c];
    }
}

void sampleBatchPacked(const PixelBatch& b, int slot, const float* u, const float* v, uint32_t* out) {
    const PixelResources& r = *b.resources;
    const TextureViewImpl* view = slot >= 0 && slot < kTextureSlots ? r.views[slot] : nullptr;
    const int lanes = b.quads * 4;
    if (!view) {
        for (int l = 0; l < lanes; ++l) out[l] = 0;
        return;
    }
    const SamplerDesc& s = r.samplers[slot] ? *r.samplers[slot] : defaultSampler();
    const TextureImpl& t = *view->tex;
    const bool bgra = t.storage == Format::Bgra8Unorm;
    if ((t.storage == Format::Rgba8Unorm || bgra) && view->mipCount == 1 && !s.anisotropic &&
        s.minFilter == FilterMode::Point && s.magFilter == FilterMode::Point &&
        (s.addressU == AddressMode::Wrap || s.addressU == AddressMode::Clamp) &&
        (s.addressV == AddressMode::Wrap || s.addressV == AddressMode::Clamp)) {
        // Byte texels straight through: the path of ordinary sprites.
        const MipLevel& lv = t.levels[view->firstMip];
        const uint8_t* base = t.texels(view->firstMip);
        const int32_t w = int32_t(lv.width), h = int32_t(lv.height);
        const float fw = float(w), fh = float(h);
        const bool wrapU = s.addressU == AddressMode::Wrap, wrapV = s.addressV == AddressMode::Wrap;
        int l = 0;
        auto fix = [&](int32_t& x, int32_t& y) {
            if (uint32_t(x) >= uint32_t(w)) x = wrapU ? address(x, w, AddressMode::Wrap) : std::clamp(x, 0, w - 1);
            if (uint32_t(y) >= uint32_t(h)) y = wrapV ? address(y, h, AddressMode::Wrap) : std::clamp(y, 0, h - 1);
        };
        auto fetch = [&](int32_t x, int32_t y) {
            uint32_t px;
            std::memcpy(&px, base + size_t(y) * lv.rowPitch + size_t(x) * 4, 4);
            if (bgra) px = (px & 0xFF00FF00u) | (px >> 16 & 0xFF) | (px & 0xFF) << 16;
            return px;
        };
        if (b.spans && b.internal && !r.reference) {
            // Row spans of a sprite whose u runs along x and v along y: texel offsets per
            // column and per row, worked out once for the primitive in this tile.
            const SpanBatchInfo& info = *static_cast<const SpanBatchInfo*>(b.internal);
            auto component = [&](const float* p) -> int {
                const uintptr_t a = uintptr_t(p), o = uintptr_t(info.in), lanes = kMaxBatchLanes * sizeof(float);
                if (a < o || (a - o) % lanes != 0 || (a - o) / lanes >= uintptr_t(kMaxVaryings * 4)) return -1;
                return int((a - o) / lanes);
            };
            const int cu = component(u), cv = component(v);
            if (cu >= 0 && cv >= 0 && (info.alongX >> cu & 1) && (info.alongY >> cv & 1)) {
                SpanBatchInfo::Cache& c = *info.cache;
                // The key: what the offsets are made of. The two triangles of a sprite share it.
                SpanBatchInfo::Key key;
                std::memcpy(key.planes, info.planes + 3 * cu, sizeof(float) * 3);
                std::memcpy(key.planes + 3, info.planes + 3 * cv, sizeof(float) * 3);
                key.texture = &t;
                key.sampler = &s;
                key.level = view->firstMip;
                key.origin[0] = info.originX;
                key.origin[1] = info.originY;
                key.origin[2] = info.qx0;
                key.origin[3] = info.qy0;
                key.origin[4] = info.cols;
                key.origin[5] = info.rows;
                if (!c.valid || std::memcmp(&c.key, &key, sizeof key) != 0) {
                    // A lane's u is col[cu][i] + row[cu][j] with the row term +-0, and its v is
                    // col[cv][i] + row[cv][j] with the column term the same for every i (or +-0):
                    // either way the floor below is the lane's.
                    for (int i = 0; i < info.cols; ++i) {
                        int32_t x = safeFloor((info.col[cu][i] + info.row[cu][0]) * fw), y = 0;
                        fix(x, y);
                        c.colOffset[i] = x * 4;
                    }
                    for (int j = 0; j < info.rows; ++j) {
                        int32_t x = 0, y = safeFloor((info.col[cv][0] + info.row[cv][j]) * fh);
                        fix(x, y);
                        c.rowOffset[j] = int32_t(size_t(y) * lv.rowPitch);
                    }
                    c.key = key;
                    c.valid = true;
                }
                for (int k = 0; k < info.runs; ++k) {
                    const int32_t* co = c.colOffset + (info.runX[k] - info.qx0);
                    const uint8_t* row = base + c.rowOffset[info.runY[k] - info.qy0];
                    uint32_t* o = out + info.runLane[k];
                    const int n = (info.runLen[k] + 3) & ~3;
                    for (int i = 0; i < n; i += 4) {
                        std::memcpy(o + i, row + co[i], 4);
                        std::memcpy(o + i + 1, row + co[i + 1], 4);
                        std::memcpy(o + i + 2, row + co[i + 2], 4);
                        std::memcpy(o + i + 3, row + co[i + 3], 4);
                    }
                    if (bgra)
                        for (int i = 0; i < n; ++i)
                            o[i] = (o[i] & 0xFF00FF00u) | (o[i] >> 16 & 0xFF) | (o[i] & 0xFF) << 16;
                }
                return;
            }
        }
#if defined(__SSE2__)
        // Coordinates four lanes at a time; only a group with a lane outside the texture
        // (helper lanes past a sprite's edge, wrapping) fixes its lanes one by one.
        if (!r.reference && lv.rowPitch < 32768) {
            const __m128 vw = _mm_set1_ps(fw), vh = _mm_set1_ps(fh);
            const __m128i mul = _mm_set1_epi32(int32_t(lv.rowPitch << 16 | 4)); // offset = x * 4 + y * pitch
            const __m128i iw = _mm_set1_epi32(w), ih = _mm_set1_epi32(h), minus1 = _mm_set1_epi32(-1);
            alignas(16) int32_t xs[4], ys[4];
            for (; l + 4 <= lanes; l += 4) {
                __m128i x = floor4(_mm_mul_ps(_mm_loadu_ps(u + l), vw));
                __m128i y = floor4(_mm_mul_ps(_mm_loadu_ps(v + l), vh));
                __m128i in = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, minus1), _mm_cmplt_epi32(x, iw)),
                                           _mm_and_si128(_mm_cmpgt_epi32(y, minus1), _mm_cmplt_epi32(y, ih)));
                if (_mm_movemask_epi8(in) != 0xFFFF) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
                    _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
                    for (int k = 0; k < 4; ++k) {
                        fix(xs[k], ys[k]);
                        out[l + k] = fetch(xs[k], ys[k]);
                    }
                    continue;
                }
                // In range, so x and y fit 16 bits: one multiply-add gives the four byte offsets.
                __m128i xy = _mm_packs_epi32(x, y);
                __m128i off = _mm_madd_epi16(_mm_unpacklo_epi16(xy, _mm_unpackhi_epi64(xy, xy)), mul);
                _mm_store_si128(reinterpret_cast<__m128i*>(xs), off);
                for (int k = 0; k < 4; ++k) {
                    uint32_t px;
                    std::memcpy(&px, base + uint32_t(xs[k]), 4);
                    if (bgra) px = (px & 0xFF00FF00u) | (px >> 16 & 0xFF) | (px & 0xFF) << 16;
                    out[l + k] = px;
                }
            }
        }
#endif
        for (; l < lanes; ++l) {
            int32_t x = safeFloor(u[l] * fw), y = safeFloor(v[l] * fh);
            fix(x, y);
            out[l] = fetch(x, y);
        }
        return;
    }
    float zero[4] = {0, 0, 0, 0}, o[4][4];
    for (int q = 0; q < b.quads; ++q) {
        sampleQuad(r, slot, slot, u + 4 * q, v + 4 * q, LodMode::Implicit, zero, o);
        for (int l = 0; l < 4; ++l) {
            uint32_t px = 0;
            for (int c = 0; c < 4; ++c) {
                float f = o[l][c];
                uint32_t byte = !(f > 0.0f) ? 0 : f >= 1.0f ? 255 : uint32_t(f * 255.0f + 0.5f);
                px |= byte << (8 * c);
            }
            out[4 * q + l] = px;
        }
    }
}

} // namespace host::gpu
