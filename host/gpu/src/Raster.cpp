// Primitive set-up, tile binning and the tile workers (rasterise, shade, merge).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Fused.h"
#include "Renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::gpu {

constexpr int kBatchQuads = kMaxBatchQuads;
constexpr int kBatchLanes = kMaxBatchLanes;
static_assert(kSpanCols >= kTileSize + 3 && kSpanRows >= kTileSize + 2, "span tables too small");
// Attribute tables of the span path: the varying components, then depth and 1/w.
constexpr int kSlotZ = kMaxVaryings * 4, kSlotQ = kSlotZ + 1, kTableSlots = kSlotQ + 1;

struct Scratch {
    alignas(64) float in[kMaxVaryings][4][kBatchLanes];
    alignas(64) float pos[4][kBatchLanes];
    alignas(64) float out[kMaxTargets][4][kBatchLanes];
    alignas(64) uint32_t packed[kMaxTargets][kBatchLanes];
    alignas(64) float dx[kBatchLanes], dy[kBatchLanes], w[kBatchLanes];
    uint8_t cover[kBatchLanes];
    uint8_t live[kBatchLanes];
    int32_t qx[kBatchQuads], qy[kBatchQuads];
    int n = 0;
    uint64_t flat = 0; // PixelBatch::flat of the batch
    // Span path: the value in[c / 4][c % 4] holds in its first flatLanes[c] lanes.
    uint32_t flatBits[kMaxVaryings * 4] = {};
    int flatLanes[kMaxVaryings * 4] = {};
    alignas(16) float col[kTableSlots][kSpanCols];
    alignas(16) float row[kTableSlots][kSpanRows];
    SpanBatchInfo info; // of the current row-span batch
    SpanBatchInfo::Cache samplerCache;
    // The fused loop's texel offsets: per column from the span's qx0, per row from its
    // first row.
    alignas(32) int32_t fusedCol[kSpanCols];
    alignas(32) int32_t fusedRow[kSpanRows];
    // Row-span batches: run r covers lanes runLane[r].. for runLen[r] pixels from
    // (runX[r], runY[r]), padded with uncovered lanes to a multiple of four.
    int runs = 0, lanes = 0;
    int32_t runX[kBatchQuads], runY[kBatchQuads], runLane[kBatchQuads], runLen[kBatchQuads];
};

namespace {

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// round(x / 255) for x <= 65025, in the form the 16-bit SIMD path computes.
inline uint32_t div255(uint32_t x) { return ((x + 128) * 257) >> 16; }

#if defined(__SSE2__)
// Source-alpha blend of two RGBA8 pixels packed in 64 bits.
inline uint64_t blendAlpha2(uint64_t src, uint64_t dst) {
    const __m128i z = _mm_setzero_si128();
    __m128i s = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(src)), z);
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(dst)), z);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia));
    x = _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
    return uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(x, z)));
}
#else
inline uint64_t blendAlpha2(uint64_t src, uint64_t dst) {
    uint64_t out = 0;
    for (int p = 0; p < 2; ++p) {
        uint32_t a = uint32_t(src >> (32 * p + 24)) & 255, ia = 255 - a;
        for (int c = 0; c < 4; ++c) {
            int sh = 32 * p + 8 * c;
            out |= uint64_t(div255(uint32_t(src >> sh & 255) * a + uint32_t(dst >> sh & 255) * ia)) << sh;
        }
    }
    return out;
}
#endif

uint8_t toUnorm8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return uint8_t(v * 255.0f + 0.5f);
}

bool compare(Compare c, uint32_t a, uint32_t b) { // a <op> b
    switch (c) {
    case Compare::Never: return false;
    case Compare::Less: return a < b;
    case Compare::Equal: return a == b;
    case Compare::LessEqual: return a <= b;
    case Compare::Greater: return a > b;
    case Compare::NotEqual: return a != b;
    case Compare::GreaterEqual: return a >= b;
    default: return true;
    }
}

uint32_t stencilOp(StencilOp op, uint32_t v, uint32_t ref) {
    switch (op) {
    case StencilOp::Zero: return 0;
    case StencilOp::Replace: return ref;
    case StencilOp::IncrSat: return v < 255 ? v + 1 : 255;
    case StencilOp::DecrSat: return v > 0 ? v - 1 : 0;
    case StencilOp::Invert: return ~v & 255;
    case StencilOp::Incr: return (v + 1) & 255;
    case StencilOp::Decr: return (v - 1) & 255;
    default: return v;
    }
}

uint32_t factor8(BlendFactor f, int c, const uint8_t s[4], const uint8_t d[4], const uint8_t k[4]) {
    switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcColor: return s[c];
    case BlendFactor::InvSrcColor: return 255u - s[c];
    case BlendFactor::SrcAlpha: return s[3];
    case BlendFactor::InvSrcAlpha: return 255u - s[3];
    case BlendFactor::DestAlpha: return d[3];
    case BlendFactor::InvDestAlpha: return 255u - d[3];
    case BlendFactor::DestColor: return d[c];
    case BlendFactor::InvDestColor: return 255u - d[c];
    case BlendFactor::SrcAlphaSat: return c < 3 ? std::min<uint32_t>(s[3], 255u - d[3]) : 255u;
    case BlendFactor::Constant: return k[c];
    case BlendFactor::InvConstant: return 255u - k[c];
    }
    return 0;
}

float factorF(BlendFactor f, int c, const float s[4], const float d[4], const float k[4]) {
    switch (f) {
    case BlendFactor::Zero: return 0.0f;
    case BlendFactor::One: return 1.0f;
    case BlendFactor::SrcColor: return s[c];
    case BlendFactor::InvSrcColor: return 1.0f - s[c];
    case BlendFactor::SrcAlpha: return s[3];
    case BlendFactor::InvSrcAlpha: return 1.0f - s[3];
    case BlendFactor::DestAlpha: return d[3];
    case BlendFactor::InvDestAlpha: return 1.0f - d[3];
    case BlendFactor::DestColor: return d[c];
    case BlendFactor::InvDestColor: return 1.0f - d[c];
    case BlendFactor::SrcAlphaSat: return c < 3 ? std::min(s[3], 1.0f - d[3]) : 1.0f;
    case BlendFactor::Constant: return k[c];
    case BlendFactor::InvConstant: return 1.0f - k[c];
    }
    return 0.0f;
}

uint32_t blend8(BlendOp op, uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
    switch (op) {
    case BlendOp::Add: return std::min(255u, div255(s * fs + d * fd));
    case BlendOp::Subtract: {
        int32_t x = int32_t(s * fs) - int32_t(d * fd);
        return x > 0 ? div255(uint32_t(x)) : 0;
    }
    case BlendOp::RevSubtract: {
        int32_t x = int32_t(d * fd) - int32_t(s * fs);
        return x > 0 ? div255(uint32_t(x)) : 0;
    }
    case BlendOp::Min: return std::min(s, d);
    case BlendOp::Max: return std::max(s, d);
    }
    return s;
}

float blendF(BlendOp op, float s, float fs, float d, float fd) {
    switch (op) {
    case BlendOp::Add: return s * fs + d * fd;
    case BlendOp::Subtract: return s * fs - d * fd;
    case BlendOp::RevSubtract: return d * fd - s * fs;
    case BlendOp::Min: return std::min(s, d);
    case BlendOp::Max: return std::max(s, d);
    }
    return s;
}

bool isUnormStorage(Format f) {
    return f == Format::Rgba8Unorm || f == Format::Bgra8Unorm || f == Format::Bgra4Unorm || f == Format::Rg8Unorm ||
           f == Format::R8Unorm;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Thread pool: the caller and the workers take tiles from one counter.

struct Renderer::Impl {
    explicit Impl(Renderer* r, int n) : owner(r) {
        if (n <= 0) n = int(std::max(1u, std::thread::hardware_concurrency()));
        n = std::min(n, 64);
        scratch.resize(size_t(n));
        for (auto& s : scratch) s = std::make_unique<Scratch>();
        for (int i = 1; i < n; ++i) workers.emplace_back([this, i] { loop(i); });
    }
    ~Impl() {
        {
            std::lock_guard<std::mutex> g(m);
            quit = true;
        }
        cv.notify_all();
        for (auto& t : workers) t.join();
    }
    void loop(int index) {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> g(m);
                cv.wait(g, [&] { return quit || generation != seen; });
                if (quit) return;
                seen = generation;
            }
            work(index);
            if (active.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> g(m);
                done.notify_all();
            }
        }
    }
    void work(int index) {
        for (;;) {
            int t = next.fetch_add(1, std::memory_order_relaxed);
            if (t >= tileCount) return;
            fn(ctx, t, index);
        }
    }
    void run(int items, void (*f)(void*, int, int), void* c) {
        fn = f;
        ctx = c;
        tileCount = items;
        next.store(0);
        if (workers.empty()) {
            work(0);
            return;
        }
        active.store(int(workers.size()) + 1);
        {
            std::lock_guard<std::mutex> g(m);
            ++generation;
        }
        cv.notify_all();
        work(0);
        if (active.fetch_sub(1, std::memory_order_acq_rel) != 1) {
            std::unique_lock<std::mutex> g(m);
            done.wait(g, [&] { return active.load(std::memory_order_acquire) == 0; });
        }
    }

    Renderer* owner;
    std::vector<std::unique_ptr<Scratch>> scratch;
    std::vector<std::thread> workers;
    std::mutex m;
    std::condition_variable cv, done;
    uint64_t generation = 0;
    bool quit = false;
    std::atomic<int> next{0}, active{0};
    int tileCount = 0;
    void (*fn)(void*, int, int) = nullptr;
    void* ctx = nullptr;
};

Renderer::Renderer(int threads, bool referencePaths, bool avx2)
    : impl_(std::make_unique<Impl>(this, threads)), reference_(referencePaths), avx2_(avx2 && cpuHasAvx2()) {}
Renderer::~Renderer() = default;
int Renderer::threads() const { return int(impl_->scratch.size()); }

void Renderer::setTargets(const TargetBinding& t) {
    targets_ = t;
    uint32_t w = 0, h = 0;
    auto take = [&](TextureImpl* tex, uint32_t mip) {
        if (!tex) return;
        w = std::max(w, tex->levels[mip].width);
        h = std::max(h, tex->levels[mip].height);
    };
    for (int i = 0; i < kMaxTargets; ++i) take(t.colour[i], t.colourMip[i]);
    take(t.depth, t.depthMip);
    tilesX_ = int((w + kTileSize - 1) / kTileSize);
    tilesY_ = int((h + kTileSize - 1) / kTileSize);
    for (auto& sg : segments_) sg->bins.assign(size_t(tilesX_ * tilesY_), {});
}

DrawState* Renderer::newState() { return &states_.emplace_back(); }

Segment& Renderer::current() {
    if (used_ == 0) addSegments(1);
    return *segments_[used_ - 1];
}

Segment* const* Renderer::addSegments(int n) {
    added_.clear();
    for (int i = 0; i < n; ++i) {
        if (used_ == segments_.size()) {
            segments_.push_back(std::make_unique<Segment>());
            segments_.back()->bins.assign(size_t(tilesX_ * tilesY_), {});
        }
        added_.push_back(segments_[used_++].get());
    }
    return added_.data();
}

void Renderer::parallel(int count, void (*fn)(void*, int, int), void* ctx) { impl_->run(count, fn, ctx); }

bool Renderer::empty() const {
    for (size_t i = 0; i < used_; ++i)
        if (!segments_[i]->prims.empty()) return false;
    return true;
}

void Renderer::discardQueue() {
    for (size_t i = 0; i < used_; ++i) segments_[i]->clear();
    used_ = 0;
    states_.clear();
}

void Renderer::flush() {
    if (!empty() && tilesX_ * tilesY_ > 0)
        impl_->run(
            tilesX_ * tilesY_,
            [](void* self, int tile, int worker) {
                auto* r = static_cast<Renderer*>(self);
                r->renderTile(tile, *r->impl_->scratch[size_t(worker)]);
            },
            this);
    discardQueue();
}

// ---------------------------------------------------------------------------------------
// Set-up.

struct Renderer::ScreenVertex {
    int32_t X, Y; // 24.8 fixed point
    float sx, sy; // the same before snapping
    float z, q;   // depth, 1/w
    const float* var;
};

bool Renderer::toScreen(const ViewportXform& vp, const float* p, const float* var, ScreenVertex* o) const {
    float q = 1.0f / p[3];
    float nx = p[0] * q, ny = p[1] * q, nz = p[2] * q;
    if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz) || !std::isfinite(q)) return false;
    o->sx = vp.x + (nx + 1.0f) * 0.5f * vp.w;
    o->sy = vp.y + (1.0f - ny) * 0.5f * vp.h;
    o->z = vp.minZ + nz * (vp.maxZ - vp.minZ);
    o->q = q;
    if (std::fabs(o->sx) > 40000.0f || std::fabs(o->sy) > 40000.0f) return false;
    o->X = int32_t(std::floor(o->sx * 256.0f + 0.5f));
    o->Y = int32_t(std::floor(o->sy * 256.0f + 0.5f));
    o->var = var;
    return true;
}

void Renderer::screenTriangle(Segment& sg, const DrawState* st, const ScreenVertex* vin, bool front) const {
    const ScreenVertex* v[3] = {&vin[0], &vin[1], &vin[2]};
    int64_t area = int64_t(v[1]->X - v[0]->X) * (v[2]->Y - v[0]->Y) - int64_t(v[1]->Y - v[0]->Y) * (v[2]->X - v[0]->X);
    if (area == 0) return;
    if (area < 0) std::swap(v[1], v[2]);
    Prim p;
    p.st = st;
    p.front = front;
    int32_t minX = std::min({v[0]->X, v[1]->X, v[2]->X}), maxX = std::max({v[0]->X, v[1]->X, v[2]->X});
    int32_t minY = std::min({v[0]->Y, v[1]->Y, v[2]->Y}), maxY = std::max({v[0]->Y, v[1]->Y, v[2]->Y});
    p.corner = 0;
    p.box[0] = minX, p.box[1] = minY, p.box[2] = maxX, p.box[3] = maxY;
    {
        int vertical = -1, horizontal = -1;
        for (int k = 0; k < 3; ++k) {
            if (v[k]->X == v[(k + 1) % 3]->X) vertical = k;
            if (v[k]->Y == v[(k + 1) % 3]->Y) horizontal = k;
        }
        if (vertical >= 0 && horizontal >= 0) { // the legs meet at the right angle
            const ScreenVertex* r = horizontal == (vertical + 1) % 3 ? v[horizontal] : v[vertical];
            p.corner = uint8_t(1 + (r->X == maxX ? 1 : 0) + (r->Y == maxY ? 2 : 0));
        }
    }
    // Pixels whose centre (px * 256 + 128) lies inside the fixed-point bounds.
    p.x0 = int32_t(std::max<int64_t>(st->clip.left, -floorDiv(-(minX - 128), 256)));
    p.y0 = int32_t(std::max<int64_t>(st->clip.top, -floorDiv(-(minY - 128), 256)));
    p.x1 = int32_t(std::min<int64_t>(st->clip.right, floorDiv(maxX - 128, 256) + 1));
    p.y1 = int32_t(std::min<int64_t>(st->clip.bottom, floorDiv(maxY - 128, 256) + 1));
    if (p.x0 >= p.x1 || p.y0 >= p.y1) return;
    int64_t cx = int64_t(p.x0) * 256 + 128, cy = int64_t(p.y0) * 256 + 128;
    for (int k = 0; k < 3; ++k) {
        const ScreenVertex* a = v[k];
        const ScreenVertex* b = v[(k + 1) % 3];
        int64_t dx = b->X - a->X, dy = b->Y - a->Y;
        bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        p.e[k] = dx * (cy - a->Y) - dy * (cx - a->X) - (topLeft ? 0 : 1);
        p.sx[k] = -dy * 256;
        p.sy[k] = dx * 256;
    }
    // Attribute planes in doubles, relative to vertex 0, evaluated at the first pixel centre.
    const ScreenVertex& a = *v[0];
    double x1 = (v[1]->X - a.X) / 256.0, y1 = (v[1]->Y - a.Y) / 256.0;
    double x2 = (v[2]->X - a.X) / 256.0, y2 = (v[2]->Y - a.Y) / 256.0;
    double inv = 1.0 / (x1 * y2 - x2 * y1);
    double ox = (p.x0 + 0.5) - a.X / 256.0, oy = (p.y0 + 0.5) - a.Y / 256.0;
    auto plane = [&](double f0, double f1, double f2, float* o) {
        double d1 = f1 - f0, d2 = f2 - f0;
        double A = (d1 * y2 - d2 * y1) * inv, B = (d2 * x1 - d1 * x2) * inv;
        o[0] = float(f0 + A * ox + B * oy);
        o[1] = float(A);
        o[2] = float(B);
    };
    plane(a.z, v[1]->z, v[2]->z, p.z);
    p.affine = a.q == v[1]->q && a.q == v[2]->q;
    uint32_t comps = st->varyings * 4;
    p.planes = uint32_t(sg.planes.size());
    sg.planes.resize(sg.planes.size() + comps * 3);
    float* out = sg.planes.data() + p.planes;
    if (p.affine) {
        for (uint32_t c = 0; c < comps; ++c) plane(a.var[c], v[1]->var[c], v[2]->var[c], out + 3 * c);
    } else {
        plane(a.q, v[1]->q, v[2]->q, p.q);
        for (uint32_t c = 0; c < comps; ++c)
            plane(double(a.var[c]) * a.q, double(v[1]->var[c]) * v[1]->q, double(v[2]->var[c]) * v[2]->q, out + 3 * c);
    }
    uint32_t index = uint32_t(sg.prims.size());
    sg.prims.push_back(p);
    int tx0 = p.x0 / kTileSize, tx1 = (p.x1 - 1) / kTileSize, ty0 = p.y0 / kTileSize, ty1 = (p.y1 - 1) / kTileSize;
    tx1 = std::min(tx1, tilesX_ - 1);
    ty1 = std::min(ty1, tilesY_ - 1);
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) sg.bins[size_t(ty * tilesX_ + tx)].push_back(index);
}

// A line is a one-pixel-wide parallelogram, widened across its minor axis, so that it
// lights one pixel per step along its major axis and leaves out its last pixel.
void Renderer::screenLine(Segment& sg, const DrawState* st, const ScreenVertex& a, const ScreenVertex& b) const {
    if (a.X == b.X && a.Y == b.Y) return;
    bool xMajor = std::llabs(int64_t(b.X) - a.X) >= std::llabs(int64_t(b.Y) - a.Y);
    int32_t ox = xMajor ? 0 : 128, oy = xMajor ? 128 : 0;
    ScreenVertex q[4] = {a, b, b, a};
    q[0].X -= ox;
    q[0].Y -= oy;
    q[1].X -= ox;
    q[1].Y -= oy;
    q[2].X += ox;
    q[2].Y += oy;
    q[3].X += ox;
    q[3].Y += oy;
    ScreenVertex t0[3] = {q[0], q[1], q[2]}, t1[3] = {q[0], q[2], q[3]};
    screenTriangle(sg, st, t0, true);
    screenTriangle(sg, st, t1, true);
}

namespace {

struct ClipVertex {
    float v[4 + kMaxVaryings * 4];
};

int outcode(const float* p, const ViewportXform& vp, bool depthClip) {
    int c = 0;
    if (p[0] > vp.guardX * p[3]) c |= 1;
    if (-p[0] > vp.guardX * p[3]) c |= 2;
    if (p[1] > vp.guardY * p[3]) c |= 4;
    if (-p[1] > vp.guardY * p[3]) c |= 8;
    if (depthClip && p[2] < 0.0f) c |= 16;
    if (depthClip && p[2] > p[3]) c |= 32;
    if (!(p[3] > 1e-6f)) c |= 64;
    return c;
}

float planeDistance(int plane, const float* p, const ViewportXform& vp) {
    switch (plane) {
    case 0: return vp.guardX * p[3] - p[0];
    case 1: return vp.guardX * p[3] + p[0];
    case 2: return vp.guardY * p[3] - p[1];
    case 3: return vp.guardY * p[3] + p[1];
    case 4: return p[2];
    case 5: return p[3] - p[2];
    default: return p[3] - 1e-6f;
    }
}

// Clips a convex polygon against the planes in `mask`; returns the new vertex count.
int clipPolygon(ClipVertex* poly, int n, int mask, const ViewportXform& vp, uint32_t floats) {
    ClipVertex tmp[16];
    for (int plane = 0; plane < 7 && n > 0; ++plane) {
        if (!(mask & (1 << plane))) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % n];
            float da = planeDistance(plane, a.v, vp), db = planeDistance(plane, b.v, vp);
            if (da >= 0.0f) tmp[m++] = a;
            if ((da >= 0.0f) != (db >= 0.0f) && m < 16) {
                float t = da / (da - db);
                for (uint32_t k = 0; k < floats; ++k) tmp[m].v[k] = a.v[k] + t * (b.v[k] - a.v[k]);
                ++m;
            }
        }
        n = std::min(m, 15);
        for (int i = 0; i < n; ++i) poly[i] = tmp[i];
    }
    return n;
}

} // namespace

void Renderer::triangle(Segment& sg, const DrawState* st, const ViewportXform& vp, const RasterizerDesc& rs,
                        const float* a, const float* b, const float* c, uint32_t comps) const {
    int oa = outcode(a, vp, rs.depthClip), ob = outcode(b, vp, rs.depthClip), oc = outcode(c, vp, rs.depthClip);
    if (oa & ob & oc) return;
    auto emit = [&](const float* p0, const float* p1, const float* p2) {
        ScreenVertex s[3];
        if (!toScreen(vp, p0, p0 + 4, &s[0]) || !toScreen(vp, p1, p1 + 4, &s[1]) || !toScreen(vp, p2, p2 + 4, &s[2]))
            return;
        int64_t area = int64_t(s[1].X - s[0].X) * (s[2].Y - s[0].Y) - int64_t(s[1].Y - s[0].Y) * (s[2].X - s[0].X);
        if (area == 0) return;
        bool front = (area > 0) != rs.frontCounterClockwise;
        if ((rs.cull == CullMode::Back && !front) || (rs.cull == CullMode::Front && front)) return;
        if (rs.fill == FillMode::Wireframe) {
            screenLine(sg, st, s[0], s[1]);
            screenLine(sg, st, s[1], s[2]);
            screenLine(sg, st, s[2], s[0]);
        } else {
            screenTriangle(sg, st, s, front);
        }
    };
    if (!(oa | ob | oc)) {
        emit(a, b, c);
        return;
    }
    uint32_t floats = 4 + comps;
    ClipVertex poly[16];
    std::memcpy(poly[0].v, a, floats * 4);
    std::memcpy(poly[1].v, b, floats * 4);
    std::memcpy(poly[2].v, c, floats * 4);
    int n = clipPolygon(poly, 3, oa | ob | oc, vp, floats);
    for (int i = 1; i + 1 < n; ++i) emit(poly[0].v, poly[i].v, poly[i + 1].v);
}

void Renderer::line(Segment& sg, const DrawState* st, const ViewportXform& vp, const float* a, const float* b,
                    uint32_t comps) const {
    int oa = outcode(a, vp, true), ob = outcode(b, vp, true);
    if (oa & ob) return;
    uint32_t floats = 4 + comps;
    ClipVertex p[2];
    std::memcpy(p[0].v, a, floats * 4);
    std::memcpy(p[1].v, b, floats * 4);
    for (int plane = 0; plane < 7; ++plane) {
        if (!((oa | ob) & (1 << plane))) continue;
        float da = planeDistance(plane, p[0].v, vp), db = planeDistance(plane, p[1].v, vp);
        if (da < 0.0f && db < 0.0f) return;
        if (da >= 0.0f && db >= 0.0f) continue;
        float t = da / (da - db);
        ClipVertex m;
        for (uint32_t k = 0; k < floats; ++k) m.v[k] = p[0].v[k] + t * (p[1].v[k] - p[0].v[k]);
        p[da < 0.0f ? 0 : 1] = m;
    }
    ScreenVertex s[2];
    if (!toScreen(vp, p[0].v, p[0].v + 4, &s[0]) || !toScreen(vp, p[1].v, p[1].v + 4, &s[1])) return;
    screenLine(sg, st, s[0], s[1]);
}

void Renderer::point(Segment& sg, const DrawState* st, const ViewportXform& vp, const float* a, uint32_t) const {
    if (outcode(a, vp, true)) return;
    ScreenVertex s;
    if (!toScreen(vp, a, a + 4, &s)) return;
    ScreenVertex q[4] = {s, s, s, s};
    q[0].X -= 128;
    q[0].Y -= 128;
    q[1].X += 128;
    q[1].Y -= 128;
    q[2].X += 128;
    q[2].Y += 128;
    q[3].X -= 128;
    q[3].Y += 128;
    ScreenVertex t0[3] = {q[0], q[1], q[2]}, t1[3] = {q[0], q[2], q[3]};
    screenTriangle(sg, st, t0, true);
    screenTriangle(sg, st, t1, true);
}

// ---------------------------------------------------------------------------------------
// Tile work.

namespace {

#if defined(__SSE2__)
// Source-alpha blend of four RGBA8 pixels, the same arithmetic as blendAlpha2.
inline __m128i blendAlpha4(__m128i s, __m128i d) {
    const __m128i z = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    const __m128i k128 = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    __m128i sl = _mm_unpacklo_epi8(s, z), sh = _mm_unpackhi_epi8(s, z);
    __m128i dl = _mm_unpacklo_epi8(d, z), dh = _mm_unpackhi_epi8(d, z);
    __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
    __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
    __m128i xl = _mm_add_epi16(_mm_mullo_epi16(sl, al), _mm_mullo_epi16(dl, _mm_sub_epi16(k255, al)));
    __m128i xh = _mm_add_epi16(_mm_mullo_epi16(sh, ah), _mm_mullo_epi16(dh, _mm_sub_epi16(k255, ah)));
    xl = _mm_mulhi_epu16(_mm_add_epi16(xl, k128), k257);
    xh = _mm_mulhi_epu16(_mm_add_epi16(xh, k128), k257);
    return _mm_packus_epi16(xl, xh);
}
#endif

// Writes the packed colours of a batch to an RGBA8 target a whole quad at a time: the
// standard alpha blend when `alpha`, else a plain copy. A quad lies inside one tile (both
// are aligned to even pixels), so rewriting its uncovered pixels with the bytes just read
// races with nobody; quads that reach past the target's edge go pixel by pixel.
void mergeQuads(const Scratch& s, uint8_t* base, const MipLevel& lv, const uint32_t* src, const uint8_t* ok,
                bool alpha) {
    for (int q = 0; q < s.n; ++q) {
        const uint8_t* o = ok + 4 * q;
        uint32_t m;
        std::memcpy(&m, o, 4);
        if (!m) continue;
        uint8_t* top = base + size_t(s.qy[q]) * lv.rowPitch + size_t(s.qx[q]) * 4;
#if defined(__SSE2__)
        if (uint32_t(s.qx[q]) + 1 < lv.width && uint32_t(s.qy[q]) + 1 < lv.height) {
            uint8_t* bottom = top + lv.rowPitch;
            const __m128i z = _mm_setzero_si128();
            __m128i d = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
            __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * q));
            if (alpha) r = blendAlpha4(r, d);
            if (m != 0x01010101u) {
                __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(m)), z), z);
                __m128i keep = _mm_cmpgt_epi32(lanes, z);
                r = _mm_or_si128(_mm_and_si128(keep, r), _mm_andnot_si128(keep, d));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(top), r);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(bottom), _mm_unpackhi_epi64(r, r));
            continue;
        }
#endif
        for (int l = 0; l < 4; ++l) {
            if (!o[l]) continue;
            uint8_t* px = top + size_t(l >> 1) * lv.rowPitch + size_t(l & 1) * 4;
            uint32_t d = src[4 * q + l];
            if (alpha) {
                uint32_t old;
                std::memcpy(&old, px, 4);
                d = uint32_t(blendAlpha2(d, old));
            }
            std::memcpy(px, &d, 4);
        }
    }
}

// Varyings of the reference path, recomputed per lane from the planes.
void interpolateReference(const Prim& p, Scratch& s, const float* planes) {
    const DrawState& st = *p.st;
    const PixelProgramImpl& ps = *st.ps;
    s.flat = 0;
    const int lanes = s.n * 4;
    for (int q = 0; q < s.n; ++q) {
        float bx = float(s.qx[q] - p.x0), by = float(s.qy[q] - p.y0);
        for (int l = 0; l < 4; ++l) {
            s.dx[4 * q + l] = bx + float(l & 1);
            s.dy[4 * q + l] = by + float(l >> 1);
            s.pos[0][4 * q + l] = float(s.qx[q] + (l & 1)) + 0.5f;
            s.pos[1][4 * q + l] = float(s.qy[q] + (l >> 1)) + 0.5f;
        }
    }
    const bool needPos = ps.readsPosition || st.depthTest;
    if (needPos)
        for (int l = 0; l < lanes; ++l) s.pos[2][l] = (p.z[0] + p.z[1] * s.dx[l]) + p.z[2] * s.dy[l];
    if (p.affine) {
        if (needPos)
            for (int l = 0; l < lanes; ++l) s.pos[3][l] = 1.0f;
    } else {
        for (int l = 0; l < lanes; ++l) {
            float q = (p.q[0] + p.q[1] * s.dx[l]) + p.q[2] * s.dy[l];
            s.pos[3][l] = q;
            s.w[l] = 1.0f / q;
        }
    }
    const uint32_t comps = st.varyings * 4;
    for (uint32_t c = 0; c < comps; ++c) {
        const float* pl = planes + 3 * c;
        float* dst = s.in[c / 4][c % 4];
        const float A = pl[1], B = pl[2], C = pl[0];
        if (A == 0.0f && B == 0.0f && p.affine) { // flat component (a sprite's tint): one value
            for (int l = 0; l < lanes; ++l) dst[l] = C;
            s.flat |= uint64_t(1) << c;
            continue;
        }
        for (int l = 0; l < lanes; ++l) dst[l] = (C + A * s.dx[l]) + B * s.dy[l];
        if (!p.affine)
            for (int l = 0; l < lanes; ++l) dst[l] *= s.w[l];
    }
    for (int l = 0; l < lanes; ++l) s.live[l] = s.cover[l];
}

void runProgram(const Prim& p, Scratch& s) {
    const DrawState& st = *p.st;
    const PixelProgramImpl& ps = *st.ps;
    const uint32_t targets = ps.targets;
    if (ps.code) {
        ShadeEnv env{st.constants, &st.resources};
        for (int q = 0; q < s.n; ++q) {
            float in[kMaxVaryings][4][4], pos[4][4], out[kMaxTargets][4][4] = {};
            for (uint32_t v = 0; v < st.varyings; ++v)
                for (int c = 0; c < 4; ++c) std::memcpy(in[v][c], &s.in[v][c][4 * q], 16);
            for (int c = 0; c < 4; ++c) std::memcpy(pos[c], &s.pos[c][4 * q], 16);
            runBytecode(*ps.code, env, in, pos, out, &s.live[4 * q]);
            for (uint32_t t = 0; t < targets; ++t)
                for (int c = 0; c < 4; ++c) std::memcpy(&s.out[t][c][4 * q], out[t][c], 16);
        }
    } else {
        PixelBatch b;
        b.quads = s.n;
        b.flat = s.flat;
        b.spans = p.st->spans;
        if (b.spans) b.internal = &s.info;
        for (uint32_t v = 0; v < st.varyings; ++v)
            for (int c = 0; c < 4; ++c) b.in[v][c] = s.in[v][c];
        for (int c = 0; c < 4; ++c) b.position[c] = s.pos[c];
        for (uint32_t t = 0; t < targets; ++t) {
            for (int c = 0; c < 4; ++c) b.out[t][c] = s.out[t][c];
            b.outPacked[t] = s.packed[t];
        }
        b.live = s.live;
        for (int i = 0; i < kConstantSlots; ++i) b.constants[i] = st.constants[i];
        b.resources = &st.resources;
        ps.native.fn(b, ps.native.user);
    }
}

// Depth and stencil tests; clears ok[] where a lane fails.
void depthStencil(const Prim& p, Scratch& s, const TargetBinding& tb, uint8_t* ok) {
    const DrawState& st = *p.st;
    const int lanes = s.n * 4;
    if (st.depthTest && tb.depth) {
        const MipLevel& lv = tb.depth->levels[tb.depthMip];
        uint8_t* base = tb.depth->texels(tb.depthMip);
        const DepthStencilDesc& ds = st.ds;
        const StencilFace& face = p.front ? ds.front : ds.back;
        const uint32_t ref = st.stencilRef;
        for (int l = 0; l < lanes; ++l) {
            if (!ok[l]) continue;
            int q = l >> 2;
            uint32_t x = uint32_t(s.qx[q] + (l & 1)), y = uint32_t(s.qy[q] + ((l >> 1) & 1));
            uint8_t* px = base + size_t(y) * lv.rowPitch + size_t(x) * 4;
            uint32_t word;
            std::memcpy(&word, px, 4);
            uint32_t depth = word & 0xFFFFFF, sten = word >> 24;
            float z = std::clamp(s.pos[2][l], 0.0f, 1.0f);
            uint32_t zq = uint32_t(double(z) * 16777215.0 + 0.5); // 24 bits: float cannot hold the +0.5
            bool pass = true;
            uint32_t newSten = sten;
            if (ds.stencilEnable) {
                uint32_t rm = ds.stencilReadMask;
                if (!compare(face.func, ref & rm, sten & rm)) {
                    newSten = stencilOp(face.fail, sten, ref);
                    pass = false;
                }
            }
            if (pass && ds.depthEnable && !compare(ds.depthFunc, zq, depth)) {
                if (ds.stencilEnable) newSten = stencilOp(face.depthFail, sten, ref);
                pass = false;
            }
            if (pass) {
                if (ds.stencilEnable) newSten = stencilOp(face.pass, sten, ref);
                if (ds.depthEnable && ds.depthWrite) depth = zq;
            }
            if (ds.stencilEnable) {
                uint32_t wm = ds.stencilWriteMask;
                sten = (sten & ~wm) | (newSten & wm);
            }
            word = depth | (sten & 255) << 24;
            std::memcpy(px, &word, 4);
            ok[l] = pass;
        }
    }
}

// Colour: blend and write every covered lane that passed. `quadSimd` picks the four-lane
// forms of the common byte blends; both forms give the same bytes.
void mergeColour(const Prim& p, Scratch& s, const TargetBinding& tb, const uint8_t* ok, bool quadSimd) {
    const DrawState& st = *p.st;
    const PixelProgramImpl& ps = *st.ps;
    const int lanes = s.n * 4;
    const uint32_t targets = ps.targets;
    for (uint32_t t = 0; t < targets && t < uint32_t(kMaxTargets); ++t) {
        TextureImpl* tex = tb.colour[t];
        if (!tex) continue;
        const TargetBlend& bl = st.blend.independent ? st.blend.target[t] : st.blend.target[0];
        if (!bl.writeMask) continue;
        const MipLevel& lv = tex->levels[tb.colourMip[t]];
        uint8_t* base = tex->texels(tb.colourMip[t]);
        const Format f = tex->storage;
        const uint32_t bpp = tex->texelBytes;
        if (fmt::isUnorm8x4(f)) {
            uint32_t* src = s.packed[t];
            if (!ps.packed) {
                for (int l = 0; l < lanes; ++l)
                    src[l] = uint32_t(toUnorm8(s.out[t][0][l])) | uint32_t(toUnorm8(s.out[t][1][l])) << 8 |
                             uint32_t(toUnorm8(s.out[t][2][l])) << 16 | uint32_t(toUnorm8(s.out[t][3][l])) << 24;
            }
            const bool bgra = f == Format::Bgra8Unorm;
            const bool fastAlpha = bl.enable && bl.src == BlendFactor::SrcAlpha && bl.dst == BlendFactor::InvSrcAlpha &&
                                   bl.op == BlendOp::Add && bl.srcAlpha == BlendFactor::SrcAlpha &&
                                   bl.dstAlpha == BlendFactor::InvSrcAlpha && bl.opAlpha == BlendOp::Add &&
                                   bl.writeMask == kMaskAll;
            if (quadSimd && !bgra && (fastAlpha || (!bl.enable && bl.writeMask == kMaskAll))) {
                mergeQuads(s, base, lv, src, ok, fastAlpha);
                continue;
            }
            if (fastAlpha && !bgra) {
                for (int q = 0; q < s.n; ++q) {
                    for (int half = 0; half < 2; ++half) {
                        const int l = 4 * q + 2 * half;
                        if (!(ok[l] | ok[l + 1])) continue;
                        uint8_t* px = base + size_t(s.qy[q] + half) * lv.rowPitch + size_t(s.qx[q]) * 4;
                        if (ok[l] & ok[l + 1]) {
                            uint64_t d;
                            std::memcpy(&d, px, 8);
                            d = blendAlpha2(uint64_t(src[l]) | uint64_t(src[l + 1]) << 32, d);
                            std::memcpy(px, &d, 8);
                        } else {
                            const int i = ok[l] ? 0 : 1;
                            uint32_t d;
                            std::memcpy(&d, px + 4 * i, 4);
                            d = uint32_t(blendAlpha2(src[l + i], d));
                            std::memcpy(px + 4 * i, &d, 4);
                        }
                    }
                }
                continue;
            }
            for (int q = 0; q < s.n; ++q) {
                for (int half = 0; half < 2; ++half) {
                    uint8_t* row = base + size_t(s.qy[q] + half) * lv.rowPitch + size_t(s.qx[q]) * 4;
                    for (int i = 0; i < 2; ++i) {
                        int l = 4 * q + 2 * half + i;
                        if (!ok[l]) continue;
                        uint8_t* px = row + 4 * i;
                        uint32_t sw = src[l];
                        uint8_t sc[4] = {uint8_t(sw), uint8_t(sw >> 8), uint8_t(sw >> 16), uint8_t(sw >> 24)};
                        if (bgra) std::swap(sc[0], sc[2]);
                        if (!bl.enable && bl.writeMask == kMaskAll) {
                            std::memcpy(px, sc, 4);
                            continue;
                        }
                        if (fastAlpha) {
                            uint32_t a = sc[3], ia = 255 - a;
                            for (int c = 0; c < 4; ++c) px[c] = uint8_t(div255(sc[c] * a + px[c] * ia));
                            continue;
                        } // (the swizzled BGRA case; RGBA goes through blendAlpha2 above)
                        uint8_t d[4];
                        std::memcpy(d, px, 4);
                        uint8_t sl[4], dl[4], k[4]; // logical r, g, b, a
                        std::memcpy(sl, sc, 4);
                        std::memcpy(dl, d, 4);
                        std::memcpy(k, st.blendFactor, 4);
                        if (bgra) {
                            std::swap(sl[0], sl[2]);
                            std::swap(dl[0], dl[2]);
                        }
                        uint8_t r[4];
                        for (int c = 0; c < 4; ++c) {
                            if (!bl.enable) {
                                r[c] = sl[c];
                            } else if (c < 3) {
                                r[c] = uint8_t(blend8(bl.op, sl[c], factor8(bl.src, c, sl, dl, k), dl[c],
                                                      factor8(bl.dst, c, sl, dl, k)));
                            } else {
                                r[c] = uint8_t(blend8(bl.opAlpha, sl[3], factor8(bl.srcAlpha, 3, sl, dl, k), dl[3],
                                                      factor8(bl.dstAlpha, 3, sl, dl, k)));
                            }
                            if (!(bl.writeMask & (1 << c))) r[c] = dl[c];
                        }
                        if (bgra) std::swap(r[0], r[2]);
                        std::memcpy(px, r, 4);
                    }
                }
            }
            continue;
        }
        // Other formats: blend in float.
        const bool unorm = isUnormStorage(f);
        for (int l = 0; l < lanes; ++l) {
            if (!ok[l]) continue;
            int q = l >> 2;
            uint8_t* px = base + size_t(s.qy[q] + (l >> 1 & 1)) * lv.rowPitch + size_t(s.qx[q] + (l & 1)) * bpp;
            float sc[4], d[4], r[4];
            if (ps.packed) {
                for (int c = 0; c < 4; ++c) sc[c] = float((s.packed[t][l] >> (8 * c)) & 255) / 255.0f;
            } else {
                for (int c = 0; c < 4; ++c) sc[c] = s.out[t][c][l];
            }
            if (unorm)
                for (float& c : sc) c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
            fmt::load(f, px, d);
            for (int c = 0; c < 4; ++c) {
                if (!bl.enable) {
                    r[c] = sc[c];
                } else if (c < 3) {
                    r[c] = blendF(bl.op, sc[c], factorF(bl.src, c, sc, d, st.blendFactorF), d[c],
                                  factorF(bl.dst, c, sc, d, st.blendFactorF));
                } else {
                    r[c] = blendF(bl.opAlpha, sc[3], factorF(bl.srcAlpha, 3, sc, d, st.blendFactorF), d[3],
                                  factorF(bl.dstAlpha, 3, sc, d, st.blendFactorF));
                }
                if (!(bl.writeMask & (1 << c))) r[c] = d[c];
            }
            fmt::store(f, r, px);
        }
    }
}

void shadeAndMergeReference(const Prim& p, Scratch& s, const TargetBinding& tb, const float* planes) {
    interpolateReference(p, s, planes);
    runProgram(p, s);
    const int lanes = s.n * 4;
    uint8_t ok[kBatchLanes];
    for (int l = 0; l < lanes; ++l) ok[l] = s.cover[l] && s.live[l];
    if (p.st->depthTest && tb.depth) depthStencil(p, s, tb, ok);
    mergeColour(p, s, tb, ok, false);
    s.n = 0;
}

} // namespace

void Renderer::renderTileReference(const Segment& sg, int tile, Scratch& s) {
    const int tx0 = (tile % tilesX_) * kTileSize, ty0 = (tile / tilesX_) * kTileSize;
    const int tx1 = tx0 + kTileSize, ty1 = ty0 + kTileSize;
    for (uint32_t index : sg.bins[size_t(tile)]) {
        const Prim& p = sg.prims[index];
        const int rx0 = std::max(p.x0, tx0), ry0 = std::max(p.y0, ty0);
        const int rx1 = std::min(p.x1, tx1), ry1 = std::min(p.y1, ty1);
        if (rx0 >= rx1 || ry0 >= ry1) continue;
        const float* planes = sg.planes.data() + p.planes;
        const int qx0 = rx0 & ~1, qy0 = ry0 & ~1;
        s.n = 0;
        for (int qy = qy0; qy < ry1; qy += 2) {
            int64_t e[3];
            for (int k = 0; k < 3; ++k) e[k] = p.e[k] + int64_t(qx0 - p.x0) * p.sx[k] + int64_t(qy - p.y0) * p.sy[k];
            const bool rowIn0 = qy >= ry0, rowIn1 = qy + 1 < ry1;
            for (int qx = qx0; qx < rx1; qx += 2) {
                const bool colIn0 = qx >= rx0, colIn1 = qx + 1 < rx1;
                int64_t l0 = e[0] | e[1] | e[2];
                int64_t l1 = (e[0] + p.sx[0]) | (e[1] + p.sx[1]) | (e[2] + p.sx[2]);
                int64_t l2 = (e[0] + p.sy[0]) | (e[1] + p.sy[1]) | (e[2] + p.sy[2]);
                int64_t l3 = (e[0] + p.sx[0] + p.sy[0]) | (e[1] + p.sx[1] + p.sy[1]) | (e[2] + p.sx[2] + p.sy[2]);
                uint8_t c0 = l0 >= 0 && colIn0 && rowIn0, c1 = l1 >= 0 && colIn1 && rowIn0;
                uint8_t c2 = l2 >= 0 && colIn0 && rowIn1, c3 = l3 >= 0 && colIn1 && rowIn1;
                if (c0 | c1 | c2 | c3) {
                    int b = s.n;
                    s.qx[b] = qx;
                    s.qy[b] = qy;
                    s.cover[4 * b] = c0;
                    s.cover[4 * b + 1] = c1;
                    s.cover[4 * b + 2] = c2;
                    s.cover[4 * b + 3] = c3;
                    if (++s.n == kBatchQuads) shadeAndMergeReference(p, s, targets_, planes);
                }
                for (int k = 0; k < 3; ++k) e[k] += 2 * p.sx[k];
            }
        }
        if (s.n) shadeAndMergeReference(p, s, targets_, planes);
    }
}

// ---------------------------------------------------------------------------------------
// The span path: coverage a row at a time in SIMD, attributes from per-column and per-row
// tables. Same arithmetic as the reference path, so the same bytes.

namespace {

// Per primitive and tile. An attribute is (C + A * dx) + B * dy in float, dx and dy being
// whole pixel offsets from the primitive's origin; col[] holds the first sum per column
// and row[] the product per row, so a lane costs one add and rounds exactly as the
// reference does.
struct TileSpan {
    int qx0 = 0, qy0 = 0;
    uint8_t lerp[kTableSlots]; // slots interpolated per lane
    int lerpCount = 0;
    uint64_t flat = 0; // varying components constant over the primitive
    bool needPos = false, pos01 = false;
    int cols = 0, rows = 0; // table entries in use
    int tileX1 = 0;         // the tile's right edge
};

void buildTable(const Prim& p, const float* pl, int slot, int qx0, int qy0, int wc, int hc, Scratch& s) {
    const float C = pl[0], A = pl[1], B = pl[2];
    float* col = s.col[slot];
    float* row = s.row[slot];
    for (int i = 0; i < wc; ++i) col[i] = C + A * float(qx0 + i - p.x0);
    for (int j = 0; j < hc; ++j) row[j] = B * float(qy0 + j - p.y0);
}

void lerpQuads(const Scratch& s, const TileSpan& ts, int slot, float* dst) {
    const float* col = s.col[slot];
    const float* row = s.row[slot];
    for (int q = 0; q < s.n; ++q) {
        const float* c = col + (s.qx[q] - ts.qx0);
        const float* r = row + (s.qy[q] - ts.qy0);
#if defined(__SSE2__)
        __m128 cv = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
        __m128 rv = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r)));
        _mm_store_ps(dst + 4 * q, _mm_add_ps(_mm_movelh_ps(cv, cv), _mm_unpacklo_ps(rv, rv)));
#else
        dst[4 * q] = c[0] + r[0];
        dst[4 * q + 1] = c[1] + r[0];
        dst[4 * q + 2] = c[0] + r[1];
        dst[4 * q + 3] = c[1] + r[1];
#endif
    }
}

void fillFlat(const Prim& p, Scratch& s, const TileSpan& ts, const float* planes, int lanes);

void interpolateQuads(const Prim& p, Scratch& s, TileSpan& ts, const float* planes) {
    const int lanes = s.n * 4;
    if (!p.affine) {
        lerpQuads(s, ts, kSlotQ, s.pos[3]);
        for (int l = 0; l < lanes; ++l) s.w[l] = 1.0f / s.pos[3][l];
    }
    if (ts.needPos) {
        lerpQuads(s, ts, kSlotZ, s.pos[2]);
        if (p.affine)
            for (int l = 0; l < lanes; ++l) s.pos[3][l] = 1.0f;
    }
    if (ts.pos01) {
        for (int q = 0; q < s.n; ++q)
            for (int l = 0; l < 4; ++l) {
                s.pos[0][4 * q + l] = float(s.qx[q] + (l & 1)) + 0.5f;
                s.pos[1][4 * q + l] = float(s.qy[q] + (l >> 1)) + 0.5f;
            }
    }
    for (int k = 0; k < ts.lerpCount; ++k) {
        const int c = ts.lerp[k];
        float* dst = s.in[c / 4][c % 4];
        lerpQuads(s, ts, c, dst);
        s.flatLanes[c] = 0;
        if (!p.affine)
            for (int l = 0; l < lanes; ++l) dst[l] *= s.w[l];
    }
    fillFlat(p, s, ts, planes, lanes);
    std::memcpy(s.live, s.cover, size_t(lanes));
}

void shadeQuads(const Prim& p, Scratch& s, const TargetBinding& tb, TileSpan& ts, const float* planes) {
    interpolateQuads(p, s, ts, planes);
    runProgram(p, s);
    const int lanes = s.n * 4;
    uint8_t ok[kBatchLanes];
    for (int l = 0; l < lanes; ++l) ok[l] = uint8_t(s.cover[l] & (s.live[l] != 0));
    if (p.st->depthTest && tb.depth) depthStencil(p, s, tb, ok);
    mergeColour(p, s, tb, ok, true);
    s.n = 0;
}

void lerpRows(const Scratch& s, const TileSpan& ts, int slot, float* dst) {
    for (int r = 0; r < s.runs; ++r) {
        const float* c = s.col[slot] + (s.runX[r] - ts.qx0);
        const float rv = s.row[slot][s.runY[r] - ts.qy0];
        float* d = dst + s.runLane[r];
        const int n = (s.runLen[r] + 3) & ~3;
#if defined(__SSE2__)
        const __m128 v = _mm_set1_ps(rv);
        for (int i = 0; i < n; i += 4) _mm_store_ps(d + i, _mm_add_ps(_mm_loadu_ps(c + i), v));
#else
        for (int i = 0; i < n; ++i) d[i] = c[i] + rv;
#endif
    }
}

void fillFlat(const Prim& p, Scratch& s, const TileSpan& ts, const float* planes, int lanes) {
    // A flat component's lanes are filled once and kept while the value stays (the two
    // triangles of a sprite, the constant z and w of a texture coordinate).
    (void)p;
    for (uint64_t f = ts.flat; f; f &= f - 1) {
        const int c = __builtin_ctzll(f);
        const float v = planes[3 * c];
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        if (bits != s.flatBits[c]) {
            s.flatBits[c] = bits;
            s.flatLanes[c] = 0;
        }
        if (s.flatLanes[c] >= lanes) continue;
        float* dst = s.in[c / 4][c % 4];
#if defined(__SSE2__)
        const __m128 vv = _mm_set1_ps(v);
        for (int l = s.flatLanes[c]; l < lanes; l += 4) _mm_store_ps(dst + l, vv); // lane counts are multiples of 4
#else
        for (int l = s.flatLanes[c]; l < lanes; ++l) dst[l] = v;
#endif
        s.flatLanes[c] = lanes;
    }
    s.flat = ts.flat;
}

void interpolateRows(const Prim& p, Scratch& s, TileSpan& ts, const float* planes) {
    const int lanes = s.lanes;
    if (!p.affine) {
        lerpRows(s, ts, kSlotQ, s.pos[3]);
        for (int l = 0; l < lanes; ++l) s.w[l] = 1.0f / s.pos[3][l];
    }
    if (ts.needPos) {
        lerpRows(s, ts, kSlotZ, s.pos[2]);
        if (p.affine)
            for (int l = 0; l < lanes; ++l) s.pos[3][l] = 1.0f;
    }
    if (ts.pos01) {
        for (int r = 0; r < s.runs; ++r) {
            const int l0 = s.runLane[r], n = (s.runLen[r] + 3) & ~3;
            for (int i = 0; i < n; ++i) {
                s.pos[0][l0 + i] = float(s.runX[r] + i) + 0.5f;
                s.pos[1][l0 + i] = float(s.runY[r]) + 0.5f;
            }
        }
    }
    for (int k = 0; k < ts.lerpCount; ++k) {
        const int c = ts.lerp[k];
        float* dst = s.in[c / 4][c % 4];
        lerpRows(s, ts, c, dst);
        s.flatLanes[c] = 0;
        if (!p.affine)
            for (int l = 0; l < lanes; ++l) dst[l] *= s.w[l];
    }
    fillFlat(p, s, ts, planes, lanes);
    std::memcpy(s.live, s.cover, size_t(lanes));
}

// Writes row spans of packed colours to an RGBA8 target four pixels at a time. A group
// partly covered is rewritten whole (its other pixels with the bytes just read) while it
// stays left of `limitX`, the end of both the tile and the target, since pixels of the
// same tile belong to this thread alone; otherwise lane by lane.
void mergeRows(const Scratch& s, uint8_t* base, const MipLevel& lv, const uint32_t* src, const uint8_t* ok, bool alpha,
               int limitX) {
    for (int r = 0; r < s.runs; ++r) {
        uint8_t* row = base + size_t(s.runY[r]) * lv.rowPitch + size_t(s.runX[r]) * 4;
        const int l0 = s.runLane[r], len = s.runLen[r];
        for (int i = 0; i < len; i += 4) {
            uint32_t m;
            std::memcpy(&m, ok + l0 + i, 4);
            if (!m) continue;
#if defined(__SSE2__)
            if (m == 0x01010101u || s.runX[r] + i + 4 <= limitX) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + l0 + i));
                __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * i));
                if (alpha) v = blendAlpha4(v, d);
                if (m != 0x01010101u) {
                    const __m128i z = _mm_setzero_si128();
                    __m128i keep = _mm_cmpgt_epi32(
                        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(m)), z), z), z);
                    v = _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, d));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * i), v);
                continue;
            }
#endif
            for (int k = i; k < i + 4 && k < len; ++k) {
                if (!ok[l0 + k]) continue;
                uint32_t d = src[l0 + k];
                if (alpha) {
                    uint32_t old;
                    std::memcpy(&old, row + 4 * k, 4);
                    d = uint32_t(blendAlpha2(d, old));
                }
                std::memcpy(row + 4 * k, &d, 4);
            }
        }
    }
}

void shadeRows(const Prim& p, Scratch& s, const TargetBinding& tb, TileSpan& ts, const float* planes) {
    s.n = s.lanes / 4;
    interpolateRows(p, s, ts, planes);
    SpanBatchInfo& info = s.info;
    info.in = &s.in[0][0][0];
    info.alongX = info.alongY = 0;
    if (p.affine) {
        for (int k = 0; k < ts.lerpCount; ++k) {
            const int c = ts.lerp[k];
            if (planes[3 * c + 2] == 0.0f) info.alongX |= uint64_t(1) << c;
            if (planes[3 * c + 1] == 0.0f) info.alongY |= uint64_t(1) << c;
        }
    }
    info.col = s.col;
    info.row = s.row;
    info.cols = ts.cols;
    info.rows = ts.rows;
    info.qx0 = ts.qx0;
    info.qy0 = ts.qy0;
    info.runs = s.runs;
    info.runX = s.runX;
    info.runY = s.runY;
    info.runLane = s.runLane;
    info.runLen = s.runLen;
    info.planes = planes;
    info.originX = p.x0;
    info.originY = p.y0;
    info.cache = &s.samplerCache;
    runProgram(p, s);
    const int lanes = s.lanes;
    uint8_t ok[kBatchLanes];
    for (int l = 0; l < lanes; ++l) ok[l] = uint8_t(s.cover[l] & (s.live[l] != 0));
    TextureImpl* tex = tb.colour[0];
    const TargetBlend& bl = p.st->blend.target[0];
    const MipLevel& lv = tex->levels[tb.colourMip[0]];
    mergeRows(s, tex->texels(tb.colourMip[0]), lv, s.packed[0], ok, bl.enable, std::min(ts.tileX1, int(lv.width)));
    s.n = s.runs = s.lanes = 0;
}

// Covered pixels of one row as bits, pixel qx0 + i in bit i, for the 4 * chunks pixels
// from qx0. Edge values of the row start and the steps fit in 32 bits (checked by the
// caller), so four pixels take a few vector adds.
#if defined(__SSE2__)
uint64_t rowMask32(const int64_t e[3], const __m128i ramp[3], const __m128i step[3], int chunks) {
    __m128i v0 = _mm_add_epi32(_mm_set1_epi32(int32_t(e[0])), ramp[0]);
    __m128i v1 = _mm_add_epi32(_mm_set1_epi32(int32_t(e[1])), ramp[1]);
    __m128i v2 = _mm_add_epi32(_mm_set1_epi32(int32_t(e[2])), ramp[2]);
    uint64_t outside = 0;
    for (int c = 0; c < chunks; ++c) {
        __m128i o = _mm_or_si128(_mm_or_si128(v0, v1), v2);
        outside |= uint64_t(uint32_t(_mm_movemask_ps(_mm_castsi128_ps(o)))) << (4 * c);
        v0 = _mm_add_epi32(v0, step[0]);
        v1 = _mm_add_epi32(v1, step[1]);
        v2 = _mm_add_epi32(v2, step[2]);
    }
    return ~outside;
}
#endif

uint64_t rowMask64(const int64_t e[3], const int64_t sx[3], int from, int to) {
    uint64_t m = 0;
    for (int i = from; i < to; ++i)
        if (((e[0] + i * sx[0]) | (e[1] + i * sx[1]) | (e[2] + i * sx[2])) >= 0) m |= uint64_t(1) << i;
    return m;
}

// Coverage bytes of a quad's four lanes from its two pairs of row bits.
constexpr uint8_t kCoverBytes[16][4] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0},
    {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

// The covered interval of each row of a triangle, row after row. Each edge bounds the
// interval on one side: a floating-point guess of where it crosses the row, then exact
// integer steps to the first or last pixel inside it.
struct RowWalker {
    const Prim* p = nullptr;
    int64_t e[3];
    double inv[3];
    int bound[3];  // the edge's bound of the last row worked out
    bool known[3]; // an edge that does not move along y keeps its bound
    // An edge that moves a few pixels per row is followed from row to row: step[k] set,
    // at[k] the first x where it changes from inside to outside or back (unclamped), and
    // value[k] the edge value there.
    bool step[3];
    int64_t at[3], value[3];
    // Edge values at pixel x0 (from the column origin) of row y.
    void start(const Prim& prim, int x0, int y) {
        p = &prim;
        for (int k = 0; k < 3; ++k) {
            e[k] = prim.e[k] + int64_t(x0 - prim.x0) * prim.sx[k] + int64_t(y - prim.y0) * prim.sy[k];
            inv[k] = prim.sx[k] ? 1.0 / double(prim.sx[k]) : 0.0;
            known[k] = false;
            step[k] = false;
        }
    }
    // Moves at[k] to where the edge's sign changes on the current row: for sx > 0 the first
    // x inside, for sx < 0 the first x outside after the inside ones.
    void settle(int k) {
        const int64_t sx = p->sx[k];
        int64_t b = at[k], v = value[k];
        if (sx > 0) {
            while (v < 0) ++b, v += sx;
            while (v - sx >= 0) --b, v -= sx;
        } else {
            while (v >= 0) ++b, v += sx;
            while (v - sx < 0) --b, v -= sx;
        }
        at[k] = b;
        value[k] = v;
    }
    // Edge k's side of the row within [lo, width]: the first pixel inside when the edge
    // bounds the row on the left (sx > 0), one past the last inside when on the right.
    int edgeBound(int k, int lo, int width) const {
        const int64_t E = e[k], sx = p->sx[k];
        auto in = [&](int x) { return E + x * sx >= 0; };
        int x = int(std::clamp(-double(E) * inv[k], double(lo - 1), double(width)));
        if (sx > 0) {
            x = std::clamp(x, lo, width);
            while (x > lo && in(x - 1)) --x;
            while (x < width && !in(x)) ++x;
            return x;
        }
        x = std::clamp(x, lo - 1, width - 1);
        while (x < width - 1 && in(x + 1)) ++x;
        while (x >= lo && !in(x)) --x;
        return x + 1;
    }
    // The interval [a, end) of this row within [lo, width) (a == end: none), then steps to
    // the next row.
    void next(int lo, int width, int* outA, int* outEnd) {
        int a = lo, end = width;
        for (int k = 0; k < 3; ++k) {
            const int64_t sx = p->sx[k];
            if (sx == 0) {
                if (e[k] < 0) end = lo;
                continue;
            }
            if (step[k]) {
                settle(k);
                bound[k] = int(std::clamp<int64_t>(at[k], lo, width));
            } else if (!known[k]) {
                const int64_t sy = p->sy[k];
                const double g = -double(e[k]) * inv[k];
                if (sy != 0 && std::llabs(sy) <= 8 * std::llabs(sx) && std::fabs(g) < 16777216.0) {
                    step[k] = true;
                    at[k] = int64_t(g);
                    value[k] = e[k] + at[k] * sx;
                    settle(k);
                    bound[k] = int(std::clamp<int64_t>(at[k], lo, width));
                } else {
                    bound[k] = edgeBound(k, lo, width);
                    known[k] = sy == 0;
                }
            }
            if (sx > 0) a = std::max(a, bound[k]);
            else end = std::min(end, bound[k]);
        }
        for (int k = 0; k < 3; ++k) {
            e[k] += p->sy[k];
            if (step[k]) value[k] += p->sy[k];
        }
        *outA = a;
        *outEnd = a < end ? end : a;
    }
};

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

uint16_t unorm8(float f) { return !(f > 0.0f) ? 0 : f >= 1.0f ? 255 : uint16_t(f * 255.0f + 0.5f); }

// A textured-tinted primitive in one tile: texel offsets per column and per row, then
// rows of runs through the fused loop. Columns are counted from ts.qx0 (within
// [lo, width)), rows from ry0; a box's runs are [ra, re) on rows [ya, ye), other
// primitives' come from the row walkers as on the span path.
void fusedSpans(const Prim& p, const float* planes, const TileSpan& ts, bool rect, int ra, int re, int ya, int ye,
                RowWalker* walk, int walkers, int lo, int width, int ry0, int ry1, Scratch& s, const TargetBinding& tb,
                bool avx2) {
    const DrawState& st = *p.st;
    const TextureViewImpl& view = *st.resources.views[0];
    const SamplerDesc& sd = *st.resources.samplers[0];
    const TextureImpl& tex = *view.tex;
    const MipLevel& lv = tex.levels[view.firstMip];
    const int32_t tw = int32_t(lv.width), th = int32_t(lv.height);
    const bool wrapU = sd.addressU == AddressMode::Wrap, wrapV = sd.addressV == AddressMode::Wrap;
    // The lane values of the reference: u = (C + A * dx) + B * dy with B = 0, and v the
    // same with A = 0; the zero term can change no more than the sign of a zero, which
    // samples the same texel.
    const float* pu = planes + 3 * 4;
    const float* pv = planes + 3 * 5;
    const int c0 = rect ? ra : lo, c1 = rect ? re : width;
    const int r0 = rect ? ya : ry0, r1 = rect ? ye : ry1;
    int i = c0, y = r0;
    bool contiguous = true;
    [[maybe_unused]] int32_t firstCol = 0;
#if defined(__SSE2__)
    // Four at a time with the same float steps; a group with a texel outside the texture
    // (wrapping, clamping) goes one by one.
    {
        const __m128i ramp = _mm_setr_epi32(0, 1, 2, 3), minus1 = _mm_set1_epi32(-1);
        const __m128 cu = _mm_set1_ps(pu[0]), au = _mm_set1_ps(pu[1]), fw = _mm_set1_ps(float(tw));
        const __m128i iw = _mm_set1_epi32(tw);
        for (; i + 4 <= c1; i += 4) {
            const __m128 dx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(ts.qx0 + i - p.x0), ramp));
            const __m128i x = floor4(_mm_mul_ps(_mm_add_ps(cu, _mm_mul_ps(au, dx)), fw));
            const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(x, minus1), _mm_cmplt_epi32(x, iw));
            if (_mm_movemask_epi8(in) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s.fusedCol + i), _mm_slli_epi32(x, 2));
                // Texel columns first + (i - c0) + lane, one after another.
                const int32_t first = i == c0 ? _mm_cvtsi128_si32(x) : firstCol;
                firstCol = first;
                contiguous &= _mm_movemask_epi8(
                                  _mm_cmpeq_epi32(x, _mm_add_epi32(_mm_set1_epi32(first + (i - c0)), ramp))) == 0xFFFF;
            } else {
                contiguous = false;
                for (int k = i; k < i + 4; ++k)
                    s.fusedCol[k] = pointTexel(pu[0] + pu[1] * float(ts.qx0 + k - p.x0), tw, wrapU) * 4;
            }
        }
        const __m128 cv = _mm_set1_ps(pv[0]), bv = _mm_set1_ps(pv[2]), fh = _mm_set1_ps(float(th));
        const __m128i ih = _mm_set1_epi32(th);
        const __m128i pitch = _mm_set1_epi32(int32_t(lv.rowPitch));
        for (; y + 4 <= r1; y += 4) {
            const __m128 dy = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(y - p.y0), ramp));
            const __m128i t = floor4(_mm_mul_ps(_mm_add_ps(cv, _mm_mul_ps(bv, dy)), fh));
            const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(t, minus1), _mm_cmplt_epi32(t, ih));
            const bool all = _mm_movemask_epi8(in) == 0xFFFF;
            if (all) { // texel rows times the pitch, in two 32x32 -> 64-bit multiplies
                const __m128i even = _mm_mul_epu32(t, pitch), odd = _mm_mul_epu32(_mm_srli_epi64(t, 32), pitch);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s.fusedRow + (y - ry0)),
                                 _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08)));
                continue;
            }
            for (int k = 0; k < 4; ++k)
                s.fusedRow[y + k - ry0] = int32_t(size_t(pointTexel(pv[0] + pv[2] * float(y + k - p.y0), th, wrapV)) *
                                                  lv.rowPitch);
        }
    }
#endif
    for (; i < c1; ++i) {
        s.fusedCol[i] = pointTexel(pu[0] + pu[1] * float(ts.qx0 + i - p.x0), tw, wrapU) * 4;
        contiguous &= i == c0 || s.fusedCol[i] == s.fusedCol[i - 1] + 4;
    }
    for (; y < r1; ++y)
        s.fusedRow[y - ry0] = int32_t(size_t(pointTexel(pv[0] + pv[2] * float(y - p.y0), th, wrapV)) * lv.rowPitch);

    FusedRuns f;
    f.contiguous = contiguous;
    f.texels = tex.texels(view.firstMip);
    f.colOffset = s.fusedCol;
    f.rowOffset = s.fusedRow;
    f.x0 = ts.qx0;
    f.y0 = ry0;
    TextureImpl* target = tb.colour[0];
    f.target = target->texels(tb.colourMip[0]);
    f.pitch = target->levels[tb.colourMip[0]].rowPitch;
    for (int c = 0; c < 4; ++c) f.tint[c] = unorm8(planes[3 * c]);
    f.alpha = st.blend.target[0].enable;
    f.runX = s.runX;
    f.runY = s.runY;
    f.runLen = s.runLen;
    int n = 0;
    auto add = [&](int y, int a, int end) {
        s.runX[n] = ts.qx0 + a;
        s.runY[n] = y;
        s.runLen[n] = end - a;
        if (++n == kBatchQuads) {
            f.runs = n;
            avx2 ? fusedRunsAvx2(f) : fusedRunsSse2(f);
            n = 0;
        }
    };
    if (rect) {
        f.runX = f.runY = f.runLen = nullptr;
        f.boxX = ts.qx0 + ra;
        f.boxY = ya;
        f.boxLen = re - ra;
        f.runs = ye - ya;
        avx2 ? fusedRunsAvx2(f) : fusedRunsSse2(f);
    } else {
        for (int y = ry0; y < ry1; ++y) {
            int a0, e0x, a1 = 0, e1x = 0;
            walk[0].next(lo, width, &a0, &e0x);
            if (walkers == 2) walk[1].next(lo, width, &a1, &e1x);
            if (walkers == 2 && a0 < e0x && a1 < e1x && (e0x == a1 || e1x == a0)) {
                add(y, std::min(a0, a1), std::max(e0x, e1x));
                continue;
            }
            if (a0 < e0x) add(y, a0, e0x);
            if (a1 < e1x) add(y, a1, e1x);
        }
    }
    if (n) {
        f.runs = n;
        avx2 ? fusedRunsAvx2(f) : fusedRunsSse2(f);
    }
}

} // namespace

bool Renderer::spansAllowed(const DrawState& st) const {
    const PixelProgramImpl& ps = *st.ps;
    if (reference_ || ps.code || !ps.native.independentLanes || !ps.packed || ps.targets != 1 || st.depthTest)
        return false;
    const TextureImpl* t = targets_.colour[0];
    if (!t || t->storage != Format::Rgba8Unorm) return false;
    const TargetBlend& bl = st.blend.target[0];
    const bool alpha = bl.enable && bl.src == BlendFactor::SrcAlpha && bl.dst == BlendFactor::InvSrcAlpha &&
                       bl.op == BlendOp::Add && bl.srcAlpha == BlendFactor::SrcAlpha &&
                       bl.dstAlpha == BlendFactor::InvSrcAlpha && bl.opAlpha == BlendOp::Add &&
                       bl.writeMask == kMaskAll;
    if (!alpha && !(!bl.enable && bl.writeMask == kMaskAll)) return false;
    // Without quads there are no derivatives: every texture must sample the same at any
    // level of detail.
    for (int i = 0; i < kTextureSlots; ++i) {
        const TextureViewImpl* v = st.resources.views[i];
        const SamplerDesc* sd = st.resources.samplers[i];
        if (v && (v->mipCount != 1 || sd->anisotropic || sd->minFilter != sd->magFilter)) return false;
    }
    return true;
}

bool Renderer::fusedAllowed(const DrawState& st) const {
    const PixelProgramImpl& ps = *st.ps;
    if (!st.spans || ps.native.kind != PixelProgramKind::TexturedTinted || st.varyings < 2) return false;
    const TextureViewImpl* v = st.resources.views[0];
    const SamplerDesc* s = st.resources.samplers[0];
    if (!v || !s || v->tex->storage != Format::Rgba8Unorm || v->mipCount != 1 || s->anisotropic ||
        s->minFilter != FilterMode::Point || s->magFilter != FilterMode::Point)
        return false;
    const MipLevel& lv = v->tex->levels[v->firstMip];
    // Texel offsets are 32-bit.
    if (size_t(lv.height) * lv.rowPitch > size_t(INT32_MAX)) return false;
    auto plain = [](AddressMode m) { return m == AddressMode::Wrap || m == AddressMode::Clamp; };
    return plain(s->addressU) && plain(s->addressV);
}

void Renderer::renderTile(int tile, Scratch& s) {
    for (size_t i = 0; i < used_; ++i) {
        if (reference_) renderTileReference(*segments_[i], tile, s);
        else renderSegmentTile(*segments_[i], tile, s);
    }
}

void Renderer::renderSegmentTile(const Segment& sg, int tile, Scratch& s) {
    const int tx0 = (tile % tilesX_) * kTileSize, ty0 = (tile / tilesX_) * kTileSize;
    const int tx1 = tx0 + kTileSize, ty1 = ty0 + kTileSize;
    const std::vector<uint32_t>& bin = sg.bins[size_t(tile)];
    for (size_t bi = 0; bi < bin.size(); ++bi) {
        // The queue of a busy frame is far larger than the caches, and a tile's primitives are
        // scattered through it: fetch ahead, in two steps, since finding a primitive's planes
        // reads the primitive (fetched four steps earlier).
        if (bi + 8 < bin.size()) {
            const char* ahead = reinterpret_cast<const char*>(&sg.prims[bin[bi + 8]]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + sizeof(Prim) - 1);
        }
        if (bi + 4 < bin.size()) {
            const char* planesAhead = reinterpret_cast<const char*>(sg.planes.data() + sg.prims[bin[bi + 4]].planes);
            __builtin_prefetch(planesAhead);
            __builtin_prefetch(planesAhead + 64);
        }
        const Prim& p = sg.prims[bin[bi]];
        const int rx0 = std::max(p.x0, tx0), ry0 = std::max(p.y0, ty0);
        const int rx1 = std::min(p.x1, tx1), ry1 = std::min(p.y1, ty1);
        if (rx0 >= rx1 || ry0 >= ry1) continue;
        const float* planes = sg.planes.data() + p.planes;
        const DrawState& st = *p.st;
        TileSpan ts;
        ts.qx0 = rx0 & ~1;
        ts.qy0 = ry0 & ~1;
        const int width = rx1 - ts.qx0;                         // at most kTileSize: both ends lie in the tile
        const int wc = width + 3, hc = (ry1 - ts.qy0 + 1) & ~1; // span runs are padded to four lanes
        ts.cols = wc;
        ts.rows = hc;
        ts.tileX1 = tx1;
        ts.needPos = st.ps->readsPosition || st.depthTest;
        ts.pos01 = st.ps->readsPosition;
        const uint32_t comps = st.varyings * 4;
        for (uint32_t c = 0; c < comps; ++c) {
            const float* pl = planes + 3 * c;
            if (p.affine && pl[1] == 0.0f && pl[2] == 0.0f) ts.flat |= uint64_t(1) << c;
            else ts.lerp[ts.lerpCount++] = uint8_t(c);
        }
        // The fused loop needs one tint for the primitive and a texel column that depends on
        // the pixel's column alone and a texel row on its row (u along x, v along y).
        const bool fused = st.fused && p.affine && (ts.flat & 0xF) == 0xF && planes[3 * 4 + 2] == 0.0f &&
                           planes[3 * 5 + 1] == 0.0f;
        if (!fused) {
            for (int k = 0; k < ts.lerpCount; ++k)
                buildTable(p, planes + 3 * ts.lerp[k], ts.lerp[k], ts.qx0, ts.qy0, wc, hc, s);
            if (ts.needPos) buildTable(p, p.z, kSlotZ, ts.qx0, ts.qy0, wc, hc, s);
            if (!p.affine) buildTable(p, p.q, kSlotQ, ts.qx0, ts.qy0, wc, hc, s);
        }

        const int lo = rx0 - ts.qx0;
        if (st.spans) {
            // The two triangles of a sprite have the same bounds and, when their attribute
            // planes match bit for bit, give every pixel the same values: walked together, a
            // row is one run instead of two. Their pixels do not overlap, and where they would,
            // the runs stay apart and in order.
            RowWalker walk[2];
            int walkers = 1;
            const Prim* other = nullptr;
            if (bi + 1 < bin.size()) {
                const Prim& o = sg.prims[bin[bi + 1]];
                if (o.st == p.st && o.affine && p.affine && o.x0 == p.x0 && o.y0 == p.y0 && o.x1 == p.x1 &&
                    o.y1 == p.y1 && std::memcmp(sg.planes.data() + o.planes, planes, sizeof(float) * 3 * comps) == 0 &&
                    (!ts.needPos || std::memcmp(o.z, p.z, sizeof p.z) == 0)) {
                    walkers = 2;
                    other = &o;
                    ++bi;
                }
            }
            // Two halves of one axis-aligned box cover the pixels inside all four of its sides,
            // which are the halves' axis-aligned edges: the same columns on every row.
            int ra = lo, re = width, ya = ry0, ye = ry1;
            const bool rect = other && p.corner && other->corner && ((p.corner - 1) ^ (other->corner - 1)) == 3 &&
                              std::memcmp(p.box, other->box, sizeof p.box) == 0;
            if (rect) {
                for (const Prim* q : {&p, other}) {
                    for (int k = 0; k < 3; ++k) {
                        const int64_t sx = q->sx[k], sy = q->sy[k];
                        if (sy == 0) { // a side: e + t * sx >= 0 at column qx0 + t
                            const int64_t e = q->e[k] + int64_t(ts.qx0 - q->x0) * sx;
                            if (sx > 0) ra = int(std::max<int64_t>(ra, std::min<int64_t>(-floorDiv(e, sx), width)));
                            else re = int(std::min<int64_t>(re, std::max<int64_t>(floorDiv(e, -sx) + 1, lo)));
                        } else if (sx == 0) { // top or bottom: e + t * sy >= 0 at row ry0 + t
                            const int64_t e = q->e[k] + int64_t(ry0 - q->y0) * sy;
                            if (sy > 0)
                                ya = int(std::max<int64_t>(ya, ry0 + std::min<int64_t>(-floorDiv(e, sy), ry1 - ry0)));
                            else ye = int(std::min<int64_t>(ye, ry0 + std::max<int64_t>(floorDiv(e, -sy) + 1, 0)));
                        }
                    }
                }
                if (ra >= re || ya >= ye) continue;
            } else {
                walk[0].start(p, ts.qx0, ry0);
                if (other) walk[1].start(*other, ts.qx0, ry0);
            }
            if (fused) {
                fusedSpans(p, planes, ts, rect, ra, re, ya, ye, walk, walkers, lo, width, ry0, ry1, s, targets_, avx2_);
                continue;
            }
            s.runs = s.lanes = 0;
            auto emit = [&](int y, int a, int end) {
                const int len = end - a;
                const int padded = (len + 3) & ~3;
                if (s.lanes + padded > kBatchLanes) shadeRows(p, s, targets_, ts, planes);
                const int r = s.runs++;
                s.runX[r] = ts.qx0 + a;
                s.runY[r] = y;
                s.runLane[r] = s.lanes;
                s.runLen[r] = len;
                uint8_t* cover = s.cover + s.lanes;
                int i = 0;
#if defined(__SSE2__)
                for (; i + 16 <= len; i += 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cover + i), _mm_set1_epi8(1));
#endif
                for (; i < padded; i += 4)
                    std::memcpy(cover + i, kCoverBytes[i + 4 <= len ? 15 : (1 << (len - i)) - 1], 4);
                s.lanes += padded;
            };
            if (rect) {
                for (int y = ya; y < ye; ++y) emit(y, ra, re);
                if (s.runs) shadeRows(p, s, targets_, ts, planes);
                continue;
            }
            for (int y = ry0; y < ry1; ++y) {
                int a0, e0x, a1 = 0, e1x = 0;
                walk[0].next(lo, width, &a0, &e0x);
                if (walkers == 2) walk[1].next(lo, width, &a1, &e1x);
                if (walkers == 2 && a0 < e0x && a1 < e1x && (e0x == a1 || e1x == a0)) {
                    emit(y, std::min(a0, a1), std::max(e0x, e1x));
                    continue;
                }
                if (a0 < e0x) emit(y, a0, e0x);
                if (a1 < e1x) emit(y, a1, e1x);
            }
            if (s.runs) shadeRows(p, s, targets_, ts, planes);
            continue;
        }
        // Edge values at (qx0, ry0).
        int64_t e0[3];
        for (int k = 0; k < 3; ++k) e0[k] = p.e[k] + int64_t(ts.qx0 - p.x0) * p.sx[k] + int64_t(ry0 - p.y0) * p.sy[k];
        const uint64_t colMask = (width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1) & (~uint64_t(0) << lo);
        const int chunks = (width + 3) >> 2;
        bool narrow = false;
#if defined(__SSE2__)
        __m128i ramp[3], step[3];
        narrow = true;
        for (int k = 0; k < 3 && narrow; ++k) {
            const int64_t right = int64_t(4 * chunks - 1) * p.sx[k], down = int64_t(ry1 - 1 - ry0) * p.sy[k];
            narrow = fits32(4 * p.sx[k]) && fits32(e0[k]) && fits32(e0[k] + right) && fits32(e0[k] + down) &&
                     fits32(e0[k] + right + down);
            // The lanes are made only for an edge whose steps fit 32 bits; a wide one takes the 64-bit path.
            if (!narrow) break;
            const int32_t sx = int32_t(p.sx[k]);
            ramp[k] = _mm_set_epi32(3 * sx, 2 * sx, sx, 0);
            step[k] = _mm_set1_epi32(4 * sx);
        }
#endif
        auto rowMask = [&](int y) -> uint64_t {
            if (y < ry0 || y >= ry1) return 0;
            int64_t e[3];
            for (int k = 0; k < 3; ++k) e[k] = e0[k] + int64_t(y - ry0) * p.sy[k];
#if defined(__SSE2__)
            if (narrow) return rowMask32(e, ramp, step, chunks) & colMask;
#endif
            return rowMask64(e, p.sx, lo, width);
        };

        s.n = 0;
        for (int qy = ts.qy0; qy < ry1; qy += 2) {
            const uint64_t m0 = rowMask(qy), m1 = rowMask(qy + 1);
            uint64_t any = m0 | m1;
            any = (any | any >> 1) & 0x5555555555555555ull; // bit 2j: quad j has a covered pixel
            while (any) {
                const int b = __builtin_ctzll(any);
                any &= any - 1;
                const int q = s.n;
                s.qx[q] = ts.qx0 + b;
                s.qy[q] = qy;
                std::memcpy(s.cover + 4 * q, kCoverBytes[(m0 >> b & 3) | (m1 >> b & 3) << 2], 4);
                if (++s.n == kBatchQuads) shadeQuads(p, s, targets_, ts, planes);
            }
        }
        if (s.n) shadeQuads(p, s, targets_, ts, planes);
    }
}

} // namespace host::gpu
