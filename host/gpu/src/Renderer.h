#pragma once
// The back half of the pipeline: set-up of screen-space primitives, binning into screen
// tiles, and the tile workers that rasterise, shade and merge. Draws are queued and run
// when the context flushes; every tile is owned by one thread at a time and replays its
// primitives in submission order, so the bytes written never depend on thread count.
#include <deque>

#include "Internal.h"

namespace host::gpu {

// Pixel-side state shared by the primitives of consecutive draws.
struct DrawState {
  Ref<PixelProgramImpl> ps;
  Ref<TextureViewImpl> views[kTextureSlots];
  Ref<SamplerImpl> samplers[kTextureSlots];
  PixelResources resources;
  std::vector<uint8_t> constantData[kConstantSlots];
  ConstantData constants[kConstantSlots];
  BlendDesc blend;
  uint8_t blendFactor[4] = {};
  float blendFactorF[4] = {};
  DepthStencilDesc ds;
  uint8_t stencilRef = 0;
  bool depthTest = false;    // a depth view is bound and depth or stencil is enabled
  Rect clip;                 // viewport, scissor and target bounds together
  uint32_t varyings = 0;     // interpolated vec4 inputs of the pixel program
};

struct Prim {
  const DrawState* st;
  int32_t x0, y0, x1, y1;       // pixel bounds [x0, x1) x [y0, y1), inside st->clip
  int64_t e[3], sx[3], sy[3];   // edge values at pixel centre (x0, y0) and per-pixel steps
  float z[3];                   // depth at (x0, y0) and its x and y slopes
  float q[3];                   // 1/w plane, perspective primitives only
  uint32_t planes;              // offset of 3 floats (value at origin, x slope, y slope) per component
  bool front, affine;
};

struct TargetBinding {
  TextureImpl* colour[kMaxTargets] = {};
  uint32_t colourMip[kMaxTargets] = {};
  TextureImpl* depth = nullptr;
  uint32_t depthMip = 0;
};

struct ViewportXform {
  float x, y, w, h, minZ, maxZ;
  float guardX, guardY;  // clip-space guard band, as multiples of w
};

struct Scratch;

class Renderer {
 public:
  explicit Renderer(int threads);
  ~Renderer();
  int threads() const;

  // Changing targets requires an empty queue (the context flushes first).
  void setTargets(const TargetBinding& t);
  const TargetBinding& targets() const { return targets_; }

  DrawState* newState();
  DrawState* currentState() { return states_.empty() ? nullptr : &states_.back(); }

  // Clip-space vertices: `stride` floats each, position first, then `comps` varyings.
  void triangle(const DrawState* st, const ViewportXform& vp, const RasterizerDesc& rs, const float* a,
                const float* b, const float* c, uint32_t comps);
  void line(const DrawState* st, const ViewportXform& vp, const float* a, const float* b, uint32_t comps);
  void point(const DrawState* st, const ViewportXform& vp, const float* a, uint32_t comps);

  bool empty() const { return prims_.empty(); }
  void flush();
  void discardQueue();

  struct Impl;
  void renderTile(int tile, Scratch& s);

 private:
  struct ScreenVertex;
  void screenTriangle(const DrawState* st, const ScreenVertex* v, bool front);
  void screenLine(const DrawState* st, const ScreenVertex& a, const ScreenVertex& b);
  bool toScreen(const ViewportXform& vp, const float* p, const float* var, ScreenVertex* out) const;

  TargetBinding targets_;
  int tilesX_ = 0, tilesY_ = 0;
  std::deque<DrawState> states_;
  std::vector<Prim> prims_;
  std::vector<float> planes_;
  std::vector<std::vector<uint32_t>> bins_;
  std::unique_ptr<Impl> impl_;
};

constexpr int kTileSize = 64;

}  // namespace host::gpu
