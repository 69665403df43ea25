// The SIMD row-span, quad and fused textured-tinted paths, in their SSE2 and AVX2 forms,
// against the plain per-pixel reference paths: the same bytes over scenes that reach their
// branches (sub-pixel placement, partial coverage at tile and target edges, run tails of
// every length, wrapping and clamping, rotation, lone triangles, per-vertex tints, tints
// and alphas, blend modes, set-up split over workers).
#include <cmath>
#include <cstring>
#include <random>

#include "GpuTestUtil.h"

using namespace gputest;

namespace {

std::vector<uint32_t> noise(uint32_t w, uint32_t h, std::mt19937& rng) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (auto& p : px) {
        p = rng();
        if (p & 0x10000000u) p |= 0xFF000000u; // some texels opaque, some fully clear
        else if (p & 0x20000000u) p &= 0x00FFFFFFu;
    }
    return px;
}

// A quad turned by `angle` about its centre, as two triangles.
void turned(std::vector<SpriteVertex>& out, float cx, float cy, float w, float h, float angle, uint32_t c, float u0,
            float v0, float u1, float v1) {
    auto at = [&](float du, float dv, float u, float v) {
        float x = du * w, y = dv * h;
        return SpriteVertex{
            u, v, c, cx + x * std::cos(angle) - y * std::sin(angle), cy + x * std::sin(angle) + y * std::cos(angle), 0};
    };
    SpriteVertex a = at(-0.5f, -0.5f, u0, v0), b = at(0.5f, -0.5f, u1, v0), d = at(0.5f, 0.5f, u1, v1),
                 e = at(-0.5f, 0.5f, u0, v1);
    out.insert(out.end(), {a, b, d, a, d, e});
}

struct Paths {
    bool reference;
    int threads;
    bool avx2;
    PixelProgramKind kind;
};

Image drawScene(const Paths& paths, uint32_t seed) {
    DeviceOptions opt;
    opt.threads = paths.threads;
    opt.referencePaths = paths.reference;
    opt.avx2 = paths.avx2;
    // An odd size, so that tiles and quads are cut at the right and bottom edges.
    Scene s(203, 141, opt, paths.kind);
    std::mt19937 rng(seed);
    s.clear(rgba(30, 60, 90, 200));
    s.useColour();
    std::vector<ColourVertex> bg = {{-10, -5, 0, rgba(255, 0, 0, 40)},   {215, 0, 0, rgba(0, 0, 255, 255)},
                                    {190, 150, 0, rgba(0, 255, 0, 128)}, {0, 141, 0, rgba(255, 255, 0, 0)},
                                    {-10, -5, 0, rgba(255, 0, 0, 40)},   {190, 150, 0, rgba(0, 255, 0, 128)}};
    s.drawColour(Topology::TriangleList, bg);

    s.useSprites();
    const uint32_t sizes[3][2] = {{16, 16}, {5, 7}, {32, 32}};
    Ref<Texture2D> textures[3] = {s.texture(16, 16, noise(16, 16, rng)), s.texture(5, 7, noise(5, 7, rng)),
                                  s.texture(32, 32, noise(32, 32, rng), 3)};
    Ref<TextureView> views[3] = {s.view(textures[0].get()), s.view(textures[1].get()), s.view(textures[2].get())};
    Ref<SamplerState> samplers[3] = {s.sampler(FilterMode::Point, AddressMode::Clamp),
                                     s.sampler(FilterMode::Point, AddressMode::Wrap),
                                     s.sampler(FilterMode::Linear, AddressMode::Wrap)};
    Ref<BlendState> blends[4] = {s.blend(blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha)),
                                 s.blend(TargetBlend{}), s.blend(blendOf(BlendFactor::SrcAlpha, BlendFactor::One)),
                                 s.blend(blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha))};
    auto coord = [&](int lo, int hi) { return float(lo) + float(rng() % uint32_t((hi - lo) * 16)) / 16.0f; };
    for (int draw = 0; draw < 8; ++draw) {
        // Mostly the sprite path (alpha blend, point sampling, one level); the others too.
        const int t = draw % 4 == 3 ? 2 : int(rng() % 2), smp = t == 2 ? 2 : int(rng() % 2);
        const int bl = draw % 4 == 2 ? int(1 + rng() % 2) : 0;
        TextureView* v = views[t].get();
        SamplerState* sp = samplers[smp].get();
        s.context()->setPixelTextures(0, 1, &v);
        s.context()->setPixelSamplers(0, 1, &sp);
        s.context()->setBlendState(blends[bl].get(), nullptr, ~0u);
        std::vector<SpriteVertex> q;
        // The first draw is large enough for its set-up to be split over the workers, in
        // different ranges for different thread counts.
        const int sprites = draw == 0 ? 1600 : 250;
        for (int i = 0; i < sprites; ++i) {
            const uint32_t tint = rgba(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()),
                                       uint8_t(rng() % 3 ? 255 : rng()));
            float x = coord(-30, 220), y = coord(-30, 160), w = coord(1, 48), h = coord(1, 48);
            if (i % 3 == 1) { // squares on whole or half pixels: diagonals through pixel centres
                x = std::floor(x) + (i % 2 ? 0.5f : 0.0f);
                y = std::floor(y) + (i % 2 ? 0.5f : 0.0f);
                w = h = std::floor(w);
            }
            if (i % 8 == 5) { // drawn at the texture's own size: texels one after another
                x = std::floor(x);
                y = std::floor(y);
                w = float(sizes[t][0]);
                h = float(sizes[t][1]);
            }
            // Texture coordinates inside, past the edges (wrapping, clamping) and mirrored.
            const float u0 = i % 5 == 0 ? -0.75f : 0.0f, v0 = i % 7 == 0 ? 1.0f : 0.0f;
            const float u1 = i % 5 == 0 ? 2.25f : 1.0f, v1 = i % 7 == 0 ? -0.5f : 1.0f;
            if (i % 8 == 6) { // a lone triangle: its runs come from the row walk
                q.insert(q.end(), {SpriteVertex{u0, v0, tint, x, y, 0}, SpriteVertex{u1, v0, tint, x + w, y, 0},
                                   SpriteVertex{u1, v1, tint, x + w, y + h, 0}});
            } else if (i % 8 == 7) { // a tint that varies over the sprite
                s.quad(q, x, y, x + w, y + h, tint, u0, v0, u1, v1);
                q.back().colour = rgba(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
            } else if (i % 4 == 0) {
                turned(q, x, y, w, h, coord(0, 6), tint, u0, v0, u1, v1);
            } else if (i % 4 == 1) { // split along the other diagonal
                SpriteVertex a{u0, v0, tint, x, y, 0}, b{u1, v0, tint, x + w, y, 0}, d{u1, v1, tint, x + w, y + h, 0},
                    e{u0, v1, tint, x, y + h, 0};
                q.insert(q.end(), {b, d, e, b, e, a});
            } else {
                s.quad(q, x, y, x + w, y + h, tint, u0, v0, u1, v1);
            }
        }
        s.drawSprites(Topology::TriangleList, q);
    }
    return s.read();
}

size_t firstDifference(const Image& a, const Image& b) {
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) return i / 4;
    return SIZE_MAX;
}

} // namespace

TEST(GpuFastPaths, SameBytesAsReferencePaths) {
    // Without AVX2 in the processor both dispatch choices take the SSE2 forms.
    constexpr PixelProgramKind kGeneral = PixelProgramKind::General, kFused = PixelProgramKind::TexturedTinted;
    const Paths fast[] = {{false, 1, false, kGeneral}, {false, 3, true, kGeneral}, {false, 1, false, kFused},
                          {false, 3, false, kFused},   {false, 1, true, kFused},   {false, 3, true, kFused}};
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Image want = drawScene({true, 1, true, kFused}, seed);
        for (const Paths& p : fast) {
            const Image got = drawScene(p, seed);
            ASSERT_EQ(got.rgba.size(), want.rgba.size());
            const size_t at = firstDifference(got, want);
            EXPECT_EQ(at, SIZE_MAX) << "seed " << seed << ", threads " << p.threads << ", avx2 " << p.avx2 << ", fused "
                                    << (p.kind == kFused) << ": first difference at (" << at % want.width << ", "
                                    << at / want.width << ")";
        }
    }
}
