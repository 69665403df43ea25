// Block-compressed formats (BC1, BC2, BC3, BC7), decoded to RGBA8 when uploaded so that
// sampling only ever sees byte texels.
#include "Internal.h"

namespace host::gpu::fmt {
namespace {

void rgb565(uint32_t c, uint8_t out[3]) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t(r << 3 | r >> 2);
    out[1] = uint8_t(g << 2 | g >> 4);
    out[2] = uint8_t(b << 3 | b >> 2);
}

// Colour part of BC1/2/3. `alphaMode` allows the 3-colour + transparent form (BC1 only).
void colourBlock(const uint8_t* b, bool alphaMode, uint8_t out[64]) {
    uint32_t c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
    uint8_t pal[4][4];
    rgb565(c0, pal[0]);
    rgb565(c1, pal[1]);
    pal[0][3] = pal[1][3] = pal[2][3] = pal[3][3] = 255;
    if (!alphaMode || c0 > c1) {
        for (int c = 0; c < 3; ++c) {
            pal[2][c] = uint8_t((2 * pal[0][c] + pal[1][c]) / 3);
            pal[3][c] = uint8_t((pal[0][c] + 2 * pal[1][c]) / 3);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            pal[2][c] = uint8_t((pal[0][c] + pal[1][c]) / 2);
            pal[3][c] = 0;
        }
        pal[3][3] = 0;
    }
    uint32_t idx = b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24;
    for (int i = 0; i < 16; ++i) std::memcpy(out + 4 * i, pal[(idx >> (2 * i)) & 3], 4);
}

void alphaBlock(const uint8_t* b, uint8_t out[64]) {
    uint32_t a0 = b[0], a1 = b[1];
    uint8_t pal[8] = {uint8_t(a0), uint8_t(a1)};
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) pal[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (int i = 1; i < 5; ++i) pal[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        pal[6] = 0;
        pal[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[4 * i + 3] = pal[(bits >> (3 * i)) & 7];
}

// ---- BC7 ----
struct Bc7Mode {
    uint8_t subsets, partitionBits, rotationBits, indexSelBits, colourBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, index2Bits;
};
constexpr Bc7Mode kModes[8] = {{3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0},
                               {3, 6, 0, 0, 5, 0, 0, 0, 2, 0}, {2, 6, 0, 0, 7, 0, 1, 0, 2, 0},
                               {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
                               {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0}};

// Two-subset partitions: bit i set = texel i in subset 1.
constexpr uint16_t kPartition2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8,
    0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE, 0x088C, 0x3110,
    0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696,
    0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720,
    0xC936, 0x936C, 0x39C6, 0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22};

// Three-subset partitions, one subset number per texel.
constexpr uint8_t kPartition3[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},
    {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2},
    {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2}, {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2},
    {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2}, {0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0},
    {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2}, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0},
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2},
    {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1},
    {0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2}, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2},
    {0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1}, {0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2}, {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},
    {0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1}, {0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2},
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1}, {0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1}, {0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2}, {0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1},
    {0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2}, {0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2}, {0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},
    {0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2},
    {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, {0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0}};

// Anchor texels (their index has one bit less): subset 1 of two; subsets 1 and 2 of three.
constexpr uint8_t kAnchor2[64] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2, 2, 8,
                                  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8, 2, 2,
                                  2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15};
constexpr uint8_t kAnchor3a[64] = {3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
                                   6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
                                   15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3};
constexpr uint8_t kAnchor3b[64] = {15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
                                   15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
                                   3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8};

constexpr uint8_t kWeights2[4] = {0, 21, 43, 64};
constexpr uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr uint8_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

struct Bits {
    const uint8_t* p;
    uint32_t pos = 0;
    uint32_t get(uint32_t n) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++pos) v |= uint32_t((p[pos >> 3] >> (pos & 7)) & 1) << i;
        return v;
    }
};

uint8_t weight(uint32_t bits, uint32_t i) { return bits == 2 ? kWeights2[i] : bits == 3 ? kWeights3[i] : kWeights4[i]; }
uint8_t interp(uint32_t e0, uint32_t e1, uint32_t w) { return uint8_t(((64 - w) * e0 + w * e1 + 32) >> 6); }

uint32_t subsetOf(const Bc7Mode& m, uint32_t part, int texel) {
    if (m.subsets == 2) return (kPartition2[part] >> texel) & 1;
    if (m.subsets == 3) return kPartition3[part][texel];
    return 0;
}
bool isAnchor(const Bc7Mode& m, uint32_t part, int texel) {
    if (texel == 0) return true;
    if (m.subsets == 2) return texel == kAnchor2[part];
    if (m.subsets == 3) return texel == kAnchor3a[part] || texel == kAnchor3b[part];
    return false;
}

void bc7Block(const uint8_t* b, uint8_t out[64]) {
    int modeIndex = 0;
    while (modeIndex < 8 && !((b[0] >> modeIndex) & 1)) ++modeIndex;
    if (modeIndex == 8) { // reserved mode: transparent black
        std::memset(out, 0, 64);
        return;
    }
    const Bc7Mode& m = kModes[modeIndex];
    Bits bits{b};
    bits.pos = uint32_t(modeIndex) + 1;
    uint32_t part = bits.get(m.partitionBits);
    uint32_t rotation = bits.get(m.rotationBits);
    uint32_t indexSel = bits.get(m.indexSelBits);
    uint32_t ep[3][2][4] = {}; // subset, endpoint, channel
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e) ep[s][e][c] = bits.get(m.colourBits);
    for (int s = 0; s < m.subsets; ++s)
        for (int e = 0; e < 2; ++e) ep[s][e][3] = m.alphaBits ? bits.get(m.alphaBits) : 255;
    uint32_t cbits = m.colourBits, abits = m.alphaBits;
    if (m.endpointPBits || m.sharedPBits) {
        for (int s = 0; s < m.subsets; ++s) {
            uint32_t shared = m.sharedPBits ? bits.get(1) : 0;
            for (int e = 0; e < 2; ++e) {
                uint32_t p = m.endpointPBits ? bits.get(1) : shared;
                for (int c = 0; c < 4; ++c)
                    if (c < 3 || m.alphaBits) ep[s][e][c] = ep[s][e][c] << 1 | p;
            }
        }
        ++cbits;
        if (abits) ++abits;
    }
    for (int s = 0; s < m.subsets; ++s)
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 4; ++c) {
                uint32_t n = c < 3 ? cbits : abits;
                if (n == 0) continue;
                uint32_t v = ep[s][e][c] << (8 - n);
                ep[s][e][c] = v | v >> n;
            }
    uint32_t idx[16], idx2[16] = {};
    for (int i = 0; i < 16; ++i) idx[i] = bits.get(m.indexBits - (isAnchor(m, part, i) ? 1 : 0));
    if (m.index2Bits)
        for (int i = 0; i < 16; ++i) idx2[i] = bits.get(m.index2Bits - (i == 0 ? 1 : 0));
    for (int i = 0; i < 16; ++i) {
        uint32_t s = subsetOf(m, part, i);
        uint32_t cw, aw;
        if (!m.index2Bits) {
            cw = aw = weight(m.indexBits, idx[i]);
        } else if (!indexSel) {
            cw = weight(m.indexBits, idx[i]);
            aw = weight(m.index2Bits, idx2[i]);
        } else {
            cw = weight(m.index2Bits, idx2[i]);
            aw = weight(m.indexBits, idx[i]);
        }
        uint8_t* px = out + 4 * i;
        for (int c = 0; c < 3; ++c) px[c] = interp(ep[s][0][c], ep[s][1][c], cw);
        px[3] = interp(ep[s][0][3], ep[s][1][3], aw);
        if (rotation) std::swap(px[3], px[rotation - 1]);
    }
}

} // namespace

void decodeBlock(Format f, const uint8_t* b, uint8_t out[64]) {
    switch (f) {
    case Format::Bc1Unorm: colourBlock(b, true, out); break;
    case Format::Bc2Unorm:
        colourBlock(b + 8, false, out);
        for (int i = 0; i < 16; ++i) {
            uint32_t a = (b[i / 2] >> (4 * (i & 1))) & 15;
            out[4 * i + 3] = uint8_t(a * 17);
        }
        break;
    case Format::Bc3Unorm:
        colourBlock(b + 8, false, out);
        alphaBlock(b, out);
        break;
    case Format::Bc7Unorm: bc7Block(b, out); break;
    default: std::memset(out, 0, 64); break;
    }
}

// For tests: every anchor texel must lie in the subset it anchors.
bool bc7TablesConsistent() {
    for (int p = 0; p < 64; ++p) {
        if (!((kPartition2[p] >> kAnchor2[p]) & 1)) return false;
        if (kPartition2[p] & 1) return false;
        if (kPartition3[p][0] != 0 || kPartition3[p][kAnchor3a[p]] != 1 || kPartition3[p][kAnchor3b[p]] != 2)
            return false;
    }
    return true;
}

} // namespace host::gpu::fmt
