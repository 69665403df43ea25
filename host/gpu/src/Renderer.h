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
    bool depthTest = false; // a depth view is bound and depth or stencil is enabled
    Rect clip;              // viewport, scissor and target bounds together
    uint32_t varyings = 0;  // interpolated vec4 inputs of the pixel program
    bool spans = false;     // shade row spans instead of quads (Renderer::spansAllowed)
    bool fused = false;     // sample, tint and blend in one loop where a primitive allows
};

struct Prim {
    const DrawState* st;
    int32_t x0, y0, x1, y1;     // pixel bounds [x0, x1) x [y0, y1), inside st->clip
    int64_t e[3], sx[3], sy[3]; // edge values at pixel centre (x0, y0) and per-pixel steps
    float z[3];                 // depth at (x0, y0) and its x and y slopes
    float q[3];                 // 1/w plane, perspective primitives only
    uint32_t planes;            // offset of 3 floats (value at origin, x slope, y slope) per component
    bool front, affine;
    // A right triangle whose legs run along the axes: 1 + the corner of its bounding box
    // (24.8 fixed point) that holds the right angle (bit 0: right, bit 1: bottom); else 0.
    // Two such halves of one box on opposite corners cover exactly the box's pixels.
    uint8_t corner;
    int32_t box[4]; // minX, minY, maxX, maxY when `corner` is set
};

struct TargetBinding {
    TextureImpl* colour[kMaxTargets] = {};
    uint32_t colourMip[kMaxTargets] = {};
    TextureImpl* depth = nullptr;
    uint32_t depthMip = 0;
};

struct ViewportXform {
    float x, y, w, h, minZ, maxZ;
    float guardX, guardY; // clip-space guard band, as multiples of w
};

struct Scratch;

// A run of queued primitives with their attribute planes and tile bins. A large draw sets
// up its primitives in several segments at once, one per worker; tiles replay the
// segments in order, so the order of primitives is that of submission.
struct Segment {
    std::vector<Prim> prims;
    std::vector<float> planes;
    std::vector<std::vector<uint32_t>> bins;
    void clear() {
        prims.clear();
        planes.clear();
        for (auto& b : bins) b.clear();
    }
};

class Renderer {
public:
    Renderer(int threads, bool referencePaths, bool avx2);
    bool reference() const { return reference_; }
    ~Renderer();
    int threads() const;

    // Changing targets requires an empty queue (the context flushes first).
    void setTargets(const TargetBinding& t);
    const TargetBinding& targets() const { return targets_; }

    DrawState* newState();
    // Whether a state can be shaded in row spans with no helper lanes: a native program
    // with independent lanes writing packed colour to one RGBA8 target with the standard
    // alpha blend or none, no depth, and textures whose level of detail cannot matter.
    bool spansAllowed(const DrawState& st) const;
    // Whether a span state's program is the textured-tinted kind with a texture in slot 0
    // that the fused loop samples as the program would: RGBA8, point, one level, wrap or
    // clamp.
    bool fusedAllowed(const DrawState& st) const;
    DrawState* currentState() { return states_.empty() ? nullptr : &states_.back(); }

    // The segment that primitives set up on the calling thread go to.
    Segment& current();
    // Opens `n` new segments, in order, after every queued one; they may be filled at once
    // from different threads.
    Segment* const* addSegments(int n);
    // Runs fn(item, worker) for items 0..count-1 over the workers and the calling thread.
    void parallel(int count, void (*fn)(void* ctx, int item, int worker), void* ctx);

    // Clip-space vertices: `stride` floats each, position first, then `comps` varyings.
    // Safe to call for different segments at once.
    void triangle(Segment& sg, const DrawState* st, const ViewportXform& vp, const RasterizerDesc& rs, const float* a,
                  const float* b, const float* c, uint32_t comps) const;
    void line(Segment& sg, const DrawState* st, const ViewportXform& vp, const float* a, const float* b,
              uint32_t comps) const;
    void point(Segment& sg, const DrawState* st, const ViewportXform& vp, const float* a, uint32_t comps) const;

    bool empty() const;
    void flush();
    void discardQueue();

    struct Impl;
    void renderTile(int tile, Scratch& s);
    void renderTileReference(const Segment& sg, int tile, Scratch& s);

private:
    struct ScreenVertex;
    void screenTriangle(Segment& sg, const DrawState* st, const ScreenVertex* v, bool front) const;
    void screenLine(Segment& sg, const DrawState* st, const ScreenVertex& a, const ScreenVertex& b) const;
    bool toScreen(const ViewportXform& vp, const float* p, const float* var, ScreenVertex* out) const;
    void renderSegmentTile(const Segment& sg, int tile, Scratch& s);

    TargetBinding targets_;
    int tilesX_ = 0, tilesY_ = 0;
    std::deque<DrawState> states_;
    std::vector<std::unique_ptr<Segment>> segments_; // the first `used_` are queued
    size_t used_ = 0;
    std::vector<Segment*> added_;
    std::unique_ptr<Impl> impl_;
    bool reference_ = false;
    bool avx2_ = false; // AVX2 forms of the integer stages
};

constexpr int kTileSize = 64;

} // namespace host::gpu
