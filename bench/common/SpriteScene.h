#pragma once
// The sprite scene shared by the device-only benchmark (bench_gpu) and the runner's whole
// draw path (bench_sprites): N 32 x 32 textured (point-sampled), tinted, alpha-blended sprites at
// random positions and colours (fixed seed) in an 800 x 450 RGBA8 target, and the device-only
// frame, drawn with native programs shaped like the runner's textured built-in shader.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/gpu/Device.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spritescene {

using namespace host::gpu;

struct Sprite {
  float x, y;
  uint32_t colour;  // bytes red, green, blue, alpha
};

constexpr uint32_t kWidth = 800, kHeight = 450, kSprite = 32;

// The scene: positions and colours from one fixed seed.
inline std::vector<Sprite> makeScene(int count) {
  std::vector<Sprite> sprites;
  std::mt19937 rng(20240611);
  for (int i = 0; i < count; ++i) {
    float x = float(rng() % (kWidth - kSprite)), y = float(rng() % (kHeight - kSprite));
    sprites.push_back({x, y, uint32_t(rng() | 0x80808080u)});
  }
  return sprites;
}

// The sprite's texels: a gradient with a checker of two alpha levels.
inline std::vector<uint32_t> spriteTexels() {
  std::vector<uint32_t> texels(kSprite * kSprite);
  for (uint32_t y = 0; y < kSprite; ++y)
    for (uint32_t x = 0; x < kSprite; ++x)
      texels[y * kSprite + x] = (x * 8) | (y * 8) << 8 | 0x80u << 16 | uint32_t(((x ^ y) & 4) ? 255 : 160) << 24;
  return texels;
}

struct Vertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};

const SignatureEntry kInputs[] = {{"TEXCOORD", 0, 0}, {"COLOR", 0, 1}, {"POSITION", 0, 2}};

inline void vertexProgram(const VertexBatch& b, const void*) {
  float m[16];
  std::memcpy(m, b.constants[0].data, 64);
  for (int i = 0; i < b.count; ++i) {
    const float* p = b.in[2][i];
    for (int r = 0; r < 4; ++r)
      b.out[0][i][r] = ((m[4 * r] * p[0] + m[4 * r + 1] * p[1]) + m[4 * r + 2] * p[2]) + m[4 * r + 3];
    std::memcpy(b.out[1][i], b.in[1][i], 16);
    std::memcpy(b.out[2][i], b.in[0][i], 16);
  }
}

inline uint16_t tintByte(float t) {
  float f = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
  return uint16_t(int32_t(f * 255.0f + 0.5f));
}

// Texel times tint in bytes: round(texel * tint / 255) in the 16-bit form SIMD computes.
// A sprite's tint is the same over the batch (PixelBatch::flat), so it becomes bytes once.
inline void pixelProgram(PixelBatch& b, const void*) {
  const int n = b.quads * 4;
  alignas(16) uint32_t tex[kMaxBatchLanes];
  sampleBatchPacked(b, 0, b.in[1][0], b.in[1][1], tex);
  uint32_t* out = b.outPacked[0];
  if ((b.flat & 0xF) == 0xF) {
    const uint16_t k[4] = {tintByte(b.in[0][0][0]), tintByte(b.in[0][1][0]), tintByte(b.in[0][2][0]),
                           tintByte(b.in[0][3][0])};
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128(), k128 = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    const __m128i kv = _mm_setr_epi16(short(k[0]), short(k[1]), short(k[2]), short(k[3]), short(k[0]), short(k[1]),
                                      short(k[2]), short(k[3]));
    for (int l = 0; l < n; l += 4) {
      __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(tex + l));
      __m128i lo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, z), kv), k128), k257);
      __m128i hi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, z), kv), k128), k257);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + l), _mm_packus_epi16(lo, hi));
    }
    return;
#endif
  }
  for (int l = 0; l < n; ++l) {
    uint32_t px = 0;
    for (int c = 0; c < 4; ++c) {
      uint32_t x = uint32_t(uint16_t(((tex[l] >> (8 * c)) & 255) * tintByte(b.in[0][c][l])) + 128);
      px |= ((x * 257) >> 16) << (8 * c);
    }
    out[l] = px;
  }
}

// The device-only frame: arguments sprite count, threads (0 = one per core), AVX2 forms allowed.
inline void deviceOnlySprites(benchmark::State& state) {
  const int count = int(state.range(0));
  DeviceOptions opt;
  opt.threads = int(state.range(1));
  opt.avx2 = state.range(2) != 0;
  Ref<Device> dev;
  if (failed(createDevice(opt, nullptr, 0, &dev, nullptr))) {
    state.SkipWithError("no device");
    return;
  }
  Context* ctx = dev->immediateContext();
  TextureDesc td;
  td.width = kWidth;
  td.height = kHeight;
  td.format = Format::Rgba8Unorm;
  td.bind = kBindTarget | kBindSampled;
  Ref<Texture2D> target;
  Ref<TargetView> rtv;
  dev->createTexture2D(td, nullptr, &target);
  dev->createTargetView(target.get(), nullptr, &rtv);

  std::vector<uint32_t> texels = spriteTexels();
  TextureDesc sd;
  sd.width = sd.height = kSprite;
  sd.format = Format::Rgba8Unorm;
  sd.bind = kBindSampled;
  SubresourceData sinit{texels.data(), kSprite * 4, 0};
  Ref<Texture2D> sprite;
  Ref<TextureView> view;
  dev->createTexture2D(sd, &sinit, &sprite);
  dev->createTextureView(sprite.get(), nullptr, &view);
  SamplerDesc smp;
  smp.minFilter = smp.magFilter = smp.mipFilter = FilterMode::Point;
  Ref<SamplerState> sampler;
  dev->createSamplerState(smp, &sampler);
  BlendDesc bd;
  bd.target[0].enable = true;
  bd.target[0].src = bd.target[0].srcAlpha = BlendFactor::SrcAlpha;
  bd.target[0].dst = bd.target[0].dstAlpha = BlendFactor::InvSrcAlpha;
  Ref<BlendState> blend;
  dev->createBlendState(bd, &blend);
  RasterizerDesc rd;
  rd.cull = CullMode::None;
  Ref<RasterizerState> rs;
  dev->createRasterizerState(rd, &rs);

  Ref<VertexProgram> vs;
  Ref<PixelProgram> ps;
  dev->createNativeVertexProgram({vertexProgram, nullptr, kInputs, 3, 3}, &vs);
  NativePixelProgramDesc pd{pixelProgram, nullptr, 2, 1, true};
  pd.independentLanes = true;
  pd.kind = PixelProgramKind::TexturedTinted;  // so the device may run it fused
  dev->createNativePixelProgram(pd, &ps);
  InputElement el[] = {{"TEXCOORD", 0, Format::Rg32Float, 0, 0},
                       {"COLOR", 0, Format::Rgba8Unorm, 0, 8},
                       {"POSITION", 0, Format::Rgb32Float, 0, 12}};
  Ref<InputLayout> layout;
  dev->createInputLayout(el, 3, vs.get(), &layout);
  float proj[16] = {2.0f / kWidth, 0, 0, -1, 0, -2.0f / kHeight, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  BufferDesc cbd{64, Usage::Default, kBindConstant, 0};
  SubresourceData cinit{proj, 0, 0};
  Ref<Buffer> cb;
  dev->createBuffer(cbd, &cinit, &cb);

  std::vector<Vertex> verts;
  for (const Sprite& s : makeScene(count)) {
    float x = s.x, y = s.y;
    uint32_t c = s.colour;
    Vertex a{0, 0, c, x, y, 0}, b{1, 0, c, x + kSprite, y, 0}, d{1, 1, c, x + kSprite, y + kSprite, 0},
        e{0, 1, c, x, y + kSprite, 0};
    verts.insert(verts.end(), {a, b, d, a, d, e});
  }
  BufferDesc vbd{uint32_t(verts.size() * sizeof(Vertex)), Usage::Dynamic, kBindVertex, kCpuWrite};
  Ref<Buffer> vb;
  dev->createBuffer(vbd, nullptr, &vb);

  TargetView* t = rtv.get();
  ctx->setRenderTargets(1, &t, nullptr);
  Viewport vp{0, 0, float(kWidth), float(kHeight), 0, 1};
  ctx->setViewports(1, &vp);
  Buffer* cbp = cb.get();
  ctx->setVertexConstants(0, 1, &cbp);
  TextureView* v = view.get();
  ctx->setPixelTextures(0, 1, &v);
  SamplerState* s = sampler.get();
  ctx->setPixelSamplers(0, 1, &s);
  ctx->setBlendState(blend.get(), nullptr, ~0u);
  ctx->setRasterizerState(rs.get());
  ctx->setVertexProgram(vs.get());
  ctx->setPixelProgram(ps.get());
  ctx->setInputLayout(layout.get());
  ctx->setTopology(Topology::TriangleList);
  Buffer* vbp = vb.get();
  uint32_t stride = sizeof(Vertex), offset = 0;
  ctx->setVertexBuffers(0, 1, &vbp, &stride, &offset);
  const float clear[4] = {0.1f, 0.1f, 0.2f, 1.0f};

  for (auto _ : state) {
    ctx->clearTarget(rtv.get(), clear);
    MappedSubresource m;
    ctx->map(vb.get(), 0, MapKind::WriteDiscard, 0, &m);
    std::memcpy(m.data, verts.data(), verts.size() * sizeof(Vertex));
    ctx->unmap(vb.get(), 0);
    ctx->draw(uint32_t(verts.size()), 0);
    ctx->flush();
  }
  double pixels = double(count) * kSprite * kSprite;
  // Rate-inverted: seconds per frame, shown in milliseconds.
  state.counters["ms_per_frame"] =
      benchmark::Counter(double(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pixels_per_s"] = benchmark::Counter(pixels * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cores"] = double(dev->threadCount());
}

}  // namespace spritescene
