// Fused sample-tint-blend loops. A pixel's bytes: texel t, tint k, source s_c =
// round(t_c * k_c / 255), then with blending round((s_c * a + d_c * (255 - a)) / 255), a =
// s_3, all as ((x + 128) * 257) >> 16 in 16-bit lanes, exactly as the program and the
// merge compute them. Run tails shorter than a vector go through a small buffer or masked
// loads and stores, so no byte outside a run is read or written.
#include "Fused.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#include <immintrin.h>
#define KW_GPU_X86 1 // the AVX2 forms build on the SSE2 helpers
#endif

namespace host::gpu {

namespace {

inline uint32_t div255(uint32_t x) { return ((x + 128) * 257) >> 16; }

// One pixel, for targets without SSE2.
[[maybe_unused]] uint32_t pixel(uint32_t t, const uint16_t k[4], uint32_t d, bool alpha) {
    uint32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = div255(((t >> (8 * c)) & 255) * k[c]);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t v = alpha ? div255(s[c] * s[3] + ((d >> (8 * c)) & 255) * (255 - s[3])) : s[c];
        out |= v << (8 * c);
    }
    return out;
}

} // namespace

#if defined(__SSE2__)
namespace {

struct Sse2 {
    __m128i z, k, k128, k255, k257;
    explicit Sse2(const uint16_t t[4])
        : z(_mm_setzero_si128()), k(_mm_setr_epi16(short(t[0]), short(t[1]), short(t[2]), short(t[3]), short(t[0]),
                                                   short(t[1]), short(t[2]), short(t[3]))),
          k128(_mm_set1_epi16(128)), k255(_mm_set1_epi16(255)), k257(_mm_set1_epi16(257)) {}
    // Four texels tinted and blended over four target pixels.
    __m128i run(__m128i t, __m128i d, bool alpha) const {
        __m128i lo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, z), k), k128), k257);
        __m128i hi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, z), k), k128), k257);
        if (alpha) {
            const __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
            const __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
            lo = _mm_add_epi16(_mm_mullo_epi16(lo, al),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(k255, al)));
            hi = _mm_add_epi16(_mm_mullo_epi16(hi, ah),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(k255, ah)));
            lo = _mm_mulhi_epu16(_mm_add_epi16(lo, k128), k257);
            hi = _mm_mulhi_epu16(_mm_add_epi16(hi, k128), k257);
        }
        return _mm_packus_epi16(lo, hi);
    }
};

inline __m128i fetch4(const uint8_t* row, const int32_t* co) {
    uint32_t a, b, c, d;
    std::memcpy(&a, row + co[0], 4);
    std::memcpy(&b, row + co[1], 4);
    std::memcpy(&c, row + co[2], 4);
    std::memcpy(&d, row + co[3], 4);
    return _mm_setr_epi32(int32_t(a), int32_t(b), int32_t(c), int32_t(d));
}

} // namespace
#endif

#if defined(__SSE2__)
namespace {

// The last 1 to 3 pixels of a row, one word at a time (a whole-vector access would
// reach past the run).
inline __m128i loadPartial(const uint8_t* p, int n) {
    uint32_t w[3] = {};
    std::memcpy(&w[0], p, 4);
    if (n > 1) std::memcpy(&w[1], p + 4, 4);
    if (n > 2) std::memcpy(&w[2], p + 8, 4);
    return _mm_setr_epi32(int32_t(w[0]), int32_t(w[1]), int32_t(w[2]), 0);
}
inline void storePartial(uint8_t* p, __m128i v, int n) {
    const uint32_t a = uint32_t(_mm_cvtsi128_si32(v)), b = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
    const uint32_t c = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    std::memcpy(p, &a, 4);
    if (n > 1) std::memcpy(p + 4, &b, 4);
    if (n > 2) std::memcpy(p + 8, &c, 4);
}

template <bool kAlpha, bool kContiguous>
[[gnu::always_inline]] inline void rowSse2(const Sse2& m, const uint8_t* row, const int32_t* co, uint8_t* dst,
                                           int len) {
    {
        int i = 0;
        for (; i + 4 <= len; i += 4) {
            const __m128i t = kContiguous ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + co[i]))
                                          : fetch4(row, co + i);
            const __m128i d = kAlpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i)) : m.z;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), m.run(t, d, kAlpha));
        }
        if (i < len) {
            const int n = len - i;
            uint32_t t[3] = {};
            for (int j = 0; j < n; ++j) std::memcpy(&t[j], row + co[i + j], 4);
            const __m128i tex = _mm_setr_epi32(int32_t(t[0]), int32_t(t[1]), int32_t(t[2]), 0);
            storePartial(dst + 4 * i, m.run(tex, kAlpha ? loadPartial(dst + 4 * i, n) : m.z, kAlpha), n);
        }
    }
}

template <bool kAlpha, bool kContiguous>
void runsSse2(const FusedRuns& f) {
    const Sse2 m(f.tint);
    if (!f.runX) { // a box: the same columns on every row
        const int32_t* co = f.colOffset + (f.boxX - f.x0);
        const int32_t* ro = f.rowOffset + (f.boxY - f.y0);
        uint8_t* dst = f.target + size_t(f.boxY) * f.pitch + size_t(f.boxX) * 4;
        for (int r = 0; r < f.runs; ++r, dst += f.pitch)
            rowSse2<kAlpha, kContiguous>(m, f.texels + ro[r], co, dst, f.boxLen);
        return;
    }
    for (int r = 0; r < f.runs; ++r)
        rowSse2<kAlpha, kContiguous>(m, f.texels + f.rowOffset[f.runY[r] - f.y0], f.colOffset + (f.runX[r] - f.x0),
                                     f.target + size_t(f.runY[r]) * f.pitch + size_t(f.runX[r]) * 4, f.runLen[r]);
}

} // namespace
#endif

void fusedRunsSse2(const FusedRuns& f) {
#if defined(__SSE2__)
    if (f.alpha) f.contiguous ? runsSse2<true, true>(f) : runsSse2<true, false>(f);
    else f.contiguous ? runsSse2<false, true>(f) : runsSse2<false, false>(f);
#else
    for (int r = 0; r < f.runs; ++r) {
        const int x = f.runX ? f.runX[r] : f.boxX, y = f.runX ? f.runY[r] : f.boxY + r;
        const int len = f.runX ? f.runLen[r] : f.boxLen;
        const uint8_t* row = f.texels + f.rowOffset[y - f.y0];
        const int32_t* co = f.colOffset + (x - f.x0);
        uint8_t* dst = f.target + size_t(y) * f.pitch + size_t(x) * 4;
        for (int i = 0; i < len; ++i) {
            uint32_t t, d;
            std::memcpy(&t, row + co[i], 4);
            std::memcpy(&d, dst + 4 * i, 4);
            d = pixel(t, f.tint, d, f.alpha);
            std::memcpy(dst + 4 * i, &d, 4);
        }
    }
#endif
}

#if defined(KW_GPU_X86)
namespace {

// The SSE2 steps on eight pixels; unpacking and packing work within 128-bit halves, so
// each half is exactly the four-pixel computation.
template <bool kAlpha>
__attribute__((target("avx2"))) inline __m256i run8(__m256i t, __m256i d, __m256i k) {
    const __m256i z = _mm256_setzero_si256(), k128 = _mm256_set1_epi16(128), k255 = _mm256_set1_epi16(255),
                  k257 = _mm256_set1_epi16(257);
    __m256i lo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, z), k), k128), k257);
    __m256i hi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, z), k), k128), k257);
    if (kAlpha) {
        const __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
        const __m256i ah = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
        lo = _mm256_add_epi16(_mm256_mullo_epi16(lo, al),
                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, z), _mm256_sub_epi16(k255, al)));
        hi = _mm256_add_epi16(_mm256_mullo_epi16(hi, ah),
                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, z), _mm256_sub_epi16(k255, ah)));
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, k128), k257);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, k128), k257);
    }
    return _mm256_packus_epi16(lo, hi);
}

template <bool kAlpha, bool kContiguous>
__attribute__((target("avx2"))) inline void rowAvx2(__m256i k, const uint8_t* row, const int32_t* co, uint8_t* dst,
                                                    int len) {
    {
        int i = 0;
        for (; i + 8 <= len; i += 8) {
            // Separate loads, not a hardware gather: that is slower than eight loads on
            // processors with gather mitigations.
            const __m256i t = kContiguous ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + co[i]))
                                          : _mm256_inserti128_si256(_mm256_castsi128_si256(fetch4(row, co + i)),
                                                                    fetch4(row, co + i + 4), 1);
            const __m256i d = kAlpha ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i))
                                     : _mm256_setzero_si256();
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), run8<kAlpha>(t, d, k));
        }
        if (i < len) {
            // Masked loads and stores touch only the run's last pixels.
            const int n = len - i;
            const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            __m256i t;
            if (kContiguous) {
                t = _mm256_maskload_epi32(reinterpret_cast<const int*>(row + co[i]), mask);
            } else {
                alignas(32) uint32_t tex[8] = {};
                for (int j = 0; j < n; ++j) std::memcpy(&tex[j], row + co[i + j], 4);
                t = _mm256_load_si256(reinterpret_cast<const __m256i*>(tex));
            }
            int* d = reinterpret_cast<int*>(dst + 4 * i);
            const __m256i old = kAlpha ? _mm256_maskload_epi32(d, mask) : _mm256_setzero_si256();
            _mm256_maskstore_epi32(d, mask, run8<kAlpha>(t, old, k));
        }
    }
}

template <bool kAlpha, bool kContiguous>
__attribute__((target("avx2"))) void runsAvx2(const FusedRuns& f) {
    const __m256i k = _mm256_setr_epi16(short(f.tint[0]), short(f.tint[1]), short(f.tint[2]), short(f.tint[3]),
                                        short(f.tint[0]), short(f.tint[1]), short(f.tint[2]), short(f.tint[3]),
                                        short(f.tint[0]), short(f.tint[1]), short(f.tint[2]), short(f.tint[3]),
                                        short(f.tint[0]), short(f.tint[1]), short(f.tint[2]), short(f.tint[3]));
    if (!f.runX) { // a box: the same columns on every row
        const int32_t* co = f.colOffset + (f.boxX - f.x0);
        const int32_t* ro = f.rowOffset + (f.boxY - f.y0);
        uint8_t* dst = f.target + size_t(f.boxY) * f.pitch + size_t(f.boxX) * 4;
        for (int r = 0; r < f.runs; ++r, dst += f.pitch)
            rowAvx2<kAlpha, kContiguous>(k, f.texels + ro[r], co, dst, f.boxLen);
        return;
    }
    for (int r = 0; r < f.runs; ++r)
        rowAvx2<kAlpha, kContiguous>(k, f.texels + f.rowOffset[f.runY[r] - f.y0], f.colOffset + (f.runX[r] - f.x0),
                                     f.target + size_t(f.runY[r]) * f.pitch + size_t(f.runX[r]) * 4, f.runLen[r]);
}

} // namespace

__attribute__((target("avx2"))) void fusedRunsAvx2(const FusedRuns& f) {
    if (f.alpha) f.contiguous ? runsAvx2<true, true>(f) : runsAvx2<true, false>(f);
    else f.contiguous ? runsAvx2<false, true>(f) : runsAvx2<false, false>(f);
}

bool cpuHasAvx2() { return __builtin_cpu_supports("avx2"); }
#else
void fusedRunsAvx2(const FusedRuns& f) { fusedRunsSse2(f); }
bool cpuHasAvx2() { return false; }
#endif

} // namespace host::gpu
