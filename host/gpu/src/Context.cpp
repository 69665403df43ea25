// The immediate context: bound state, the front half of a draw (vertex fetch, vertex
// program, primitive assembly), clears, maps, updates and copies.
#include <algorithm>
#include <cmath>

#include "Context.h"
#include "Renderer.h"
#include "TestHookState.h"

namespace host::gpu {

struct ContextImpl::VertexWork {
    std::vector<float> vin, vregs, vout;
};

struct ContextImpl::State {
    Ref<InputLayoutImpl> layout;
    Topology topology = Topology::Undefined;
    Ref<BufferImpl> vb[kMaxVertexSlots];
    uint32_t stride[kMaxVertexSlots] = {}, offset[kMaxVertexSlots] = {};
    Ref<BufferImpl> ib;
    Format ibFormat = Format::R16Uint;
    uint32_t ibOffset = 0;
    Ref<VertexProgramImpl> vs;
    Ref<PixelProgramImpl> ps;
    Ref<BufferImpl> vcb[kConstantSlots], pcb[kConstantSlots];
    Ref<TextureViewImpl> tex[kTextureSlots];
    Ref<SamplerImpl> samp[kTextureSlots];
    Ref<BlendImpl> blend;
    float blendFactor[4] = {};
    Ref<DepthStencilImpl> dss;
    uint32_t stencilRef = 0;
    Ref<RasterizerImpl> rs;
    Viewport vp;
    bool hasViewport = false;
    Rect scissor;
    Ref<TargetViewImpl> rt[kMaxTargets];
    Ref<DepthViewImpl> dsv;
    bool pixelDirty = true;
    std::vector<std::unique_ptr<VertexWork>> work; // one per front-end job
    std::vector<uint32_t> indices;
};

namespace {
const char* topologyName(Topology t) {
    switch (t) {
    case Topology::PointList: return "points";
    case Topology::LineList: return "lines";
    case Topology::LineStrip: return "line-strip";
    case Topology::TriangleList: return "triangles";
    case Topology::TriangleStrip: return "triangle-strip";
    default: return "none";
    }
}
} // namespace

// One line of the draw log: what a diff of two runs should show when a draw changed.
void ContextImpl::recordDraw(const State& s, uint32_t count, bool indexed, const RasterizerDesc& rs) {
    std::string line = std::string(topologyName(s.topology)) + " " + std::to_string(count) +
                       (indexed ? " indexed" : "");
    line += " vs" + std::to_string(s.vs->serial) + " ps" + std::to_string(s.ps->serial);
    for (int i = 0; i < kTextureSlots; ++i) {
        if (!s.tex[i] || !s.tex[i]->tex) continue;
        const TextureImpl& t = *s.tex[i]->tex;
        line += " t" + std::to_string(i) + "=" + std::to_string(t.desc_.width) + "x" + std::to_string(t.desc_.height);
    }
    const TargetBlend& b = (s.blend ? s.blend->d_ : BlendDesc{}).target[0];
    if (b.enable)
        line += " blend " + std::to_string(int(b.src)) + "/" + std::to_string(int(b.dst)) + "/" +
                std::to_string(int(b.op));
    else line += " opaque";
    if (rs.scissor)
        line += " scissor " + std::to_string(s.scissor.left) + "," + std::to_string(s.scissor.top) + "," +
                std::to_string(s.scissor.right) + "," + std::to_string(s.scissor.bottom);
    if (s.rt[0] && s.rt[0]->tex)
        line += " into " + std::to_string(s.rt[0]->tex->desc_.width) + "x" + std::to_string(s.rt[0]->tex->desc_.height);
    g_drawRecorder.recorder(g_drawRecorder.context, line.c_str());
}

namespace {
const BlendDesc kDefaultBlend{};
const DepthStencilDesc kDefaultDepth{};
const RasterizerDesc kDefaultRaster{};
const SamplerDesc kDefaultSampler{};

BufferImpl* asBuffer(Resource* r) {
    return r && r->kind() == ResourceKind::Buffer ? static_cast<BufferImpl*>(r) : nullptr;
}
TextureImpl* asTexture(Resource* r) {
    return r && r->kind() == ResourceKind::Texture2D ? static_cast<TextureImpl*>(r) : nullptr;
}

void zeroFloats(float* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(p + i, _mm_setzero_ps());
#endif
    for (; i < n; ++i) p[i] = 0.0f;
}

// Reads one vertex element as four floats; (0, 0, 0, 1) fills what the format lacks.
void fetch(Format f, const uint8_t* p, float o[4]) {
    o[0] = o[1] = o[2] = 0.0f;
    o[3] = 1.0f;
    switch (f) {
    case Format::Rgba32Float: std::memcpy(o, p, 16); break;
    case Format::Rgb32Float: std::memcpy(o, p, 12); break;
    case Format::Rg32Float: std::memcpy(o, p, 8); break;
    case Format::R32Float: std::memcpy(o, p, 4); break;
    case Format::Rgba8Unorm:
        for (int c = 0; c < 4; ++c) o[c] = float(p[c]) / 255.0f;
        break;
    case Format::Bgra8Unorm:
        o[0] = float(p[2]) / 255.0f;
        o[1] = float(p[1]) / 255.0f;
        o[2] = float(p[0]) / 255.0f;
        o[3] = float(p[3]) / 255.0f;
        break;
    case Format::Rgba8Uint:
        for (int c = 0; c < 4; ++c) o[c] = float(p[c]);
        break;
    default: break;
    }
}
} // namespace

const SamplerDesc& defaultSampler() { return kDefaultSampler; }

// Everything the front half of one draw needs, so that ranges of it run on any thread.
struct ContextImpl::FrontEnd {
    const DrawState* st = nullptr;
    const VertexProgramImpl* vs = nullptr;
    const Renderer* renderer = nullptr;
    ViewportXform vx{};
    const RasterizerDesc* rs = nullptr;
    Topology topology = Topology::Undefined;
    const uint32_t* indices = nullptr;
    uint32_t first = 0, count = 0;
    State* state = nullptr;
    const LayoutElement* feed[kMaxProgramInputs] = {};
    ConstantData constants[kConstantSlots];
    int jobs = 0;
    uint32_t prims = 0;
    Segment* const* segments = nullptr;

    uint32_t primitives() const;
    VertexWork& work(int j);
    void run(VertexWork& w, Segment& sg, uint32_t p0, uint32_t p1) const;
};

ContextImpl::ContextImpl(DeviceImpl* device, const DeviceOptions& options)
    : device_(device), s_(std::make_unique<State>()),
      renderer_(std::make_unique<Renderer>(options.threads, options.referencePaths, options.avx2)) {}
ContextImpl::~ContextImpl() { renderer_->discardQueue(); }

int ContextImpl::threads() const { return renderer_->threads(); }

Result ContextImpl::fail(Result r, const char* message) { return device_->fail(r, message); }

void ContextImpl::flush() { renderer_->flush(); }

void ContextImpl::setInputLayout(InputLayout* l) {
    s_->layout = Ref<InputLayoutImpl>::share(static_cast<InputLayoutImpl*>(l));
}
void ContextImpl::setTopology(Topology t) { s_->topology = t; }

void ContextImpl::setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* b, const uint32_t* strides,
                                   const uint32_t* offsets) {
    for (uint32_t i = 0; i < count && first + i < uint32_t(kMaxVertexSlots); ++i) {
        s_->vb[first + i] = Ref<BufferImpl>::share(b ? static_cast<BufferImpl*>(b[i]) : nullptr);
        s_->stride[first + i] = strides ? strides[i] : 0;
        s_->offset[first + i] = offsets ? offsets[i] : 0;
    }
}

void ContextImpl::setIndexBuffer(Buffer* b, Format f, uint32_t offset) {
    s_->ib = Ref<BufferImpl>::share(static_cast<BufferImpl*>(b));
    s_->ibFormat = f;
    s_->ibOffset = offset;
}

void ContextImpl::setVertexProgram(VertexProgram* p) {
    s_->vs = Ref<VertexProgramImpl>::share(static_cast<VertexProgramImpl*>(p));
}
void ContextImpl::setPixelProgram(PixelProgram* p) {
    s_->ps = Ref<PixelProgramImpl>::share(static_cast<PixelProgramImpl*>(p));
    s_->pixelDirty = true;
}
void ContextImpl::setVertexConstants(uint32_t first, uint32_t count, Buffer* const* b) {
    for (uint32_t i = 0; i < count && first + i < uint32_t(kConstantSlots); ++i)
        s_->vcb[first + i] = Ref<BufferImpl>::share(b ? static_cast<BufferImpl*>(b[i]) : nullptr);
}
void ContextImpl::setPixelConstants(uint32_t first, uint32_t count, Buffer* const* b) {
    for (uint32_t i = 0; i < count && first + i < uint32_t(kConstantSlots); ++i)
        s_->pcb[first + i] = Ref<BufferImpl>::share(b ? static_cast<BufferImpl*>(b[i]) : nullptr);
    s_->pixelDirty = true;
}

void ContextImpl::setPixelTextures(uint32_t first, uint32_t count, TextureView* const* views) {
    for (uint32_t i = 0; i < count && first + i < uint32_t(kTextureSlots); ++i) {
        auto* v = views ? static_cast<TextureViewImpl*>(views[i]) : nullptr;
        if (v && v->tex->targetBindings > 0) v = nullptr; // a current target cannot be sampled
        s_->tex[first + i] = Ref<TextureViewImpl>::share(v);
    }
    s_->pixelDirty = true;
}
void ContextImpl::setPixelSamplers(uint32_t first, uint32_t count, SamplerState* const* samplers) {
    for (uint32_t i = 0; i < count && first + i < uint32_t(kTextureSlots); ++i)
        s_->samp[first + i] = Ref<SamplerImpl>::share(samplers ? static_cast<SamplerImpl*>(samplers[i]) : nullptr);
    s_->pixelDirty = true;
}

void ContextImpl::setBlendState(BlendState* b, const float factor[4], uint32_t sampleMask) {
    (void)sampleMask; // one sample per pixel: only bit 0 could matter, and it is kept
    s_->blend = Ref<BlendImpl>::share(static_cast<BlendImpl*>(b));
    for (int c = 0; c < 4; ++c) s_->blendFactor[c] = factor ? factor[c] : 1.0f;
    s_->pixelDirty = true;
}
void ContextImpl::setDepthStencilState(DepthStencilState* d, uint32_t ref) {
    s_->dss = Ref<DepthStencilImpl>::share(static_cast<DepthStencilImpl*>(d));
    s_->stencilRef = ref;
    s_->pixelDirty = true;
}
void ContextImpl::setRasterizerState(RasterizerState* r) {
    s_->rs = Ref<RasterizerImpl>::share(static_cast<RasterizerImpl*>(r));
    s_->pixelDirty = true;
}
void ContextImpl::setViewports(uint32_t count, const Viewport* v) {
    s_->hasViewport = count > 0 && v;
    if (s_->hasViewport) s_->vp = v[0];
    s_->pixelDirty = true;
}
void ContextImpl::setScissorRects(uint32_t count, const Rect* r) {
    s_->scissor = count > 0 && r ? r[0] : Rect{};
    s_->pixelDirty = true;
}
void ContextImpl::getViewports(uint32_t* count, Viewport* v) {
    if (!count) return;
    if (v && *count >= 1 && s_->hasViewport) v[0] = s_->vp;
    *count = s_->hasViewport ? 1 : 0;
}

void ContextImpl::setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) {
    Ref<TargetViewImpl> rt[kMaxTargets];
    for (uint32_t i = 0; i < count && i < uint32_t(kMaxTargets); ++i)
        rt[i] = Ref<TargetViewImpl>::share(targets ? static_cast<TargetViewImpl*>(targets[i]) : nullptr);
    auto* dv = static_cast<DepthViewImpl*>(depth);
    bool same = s_->dsv.get() == dv;
    for (int i = 0; i < kMaxTargets; ++i) same = same && s_->rt[i].get() == rt[i].get();
    if (same) return;
    flush();
    for (auto& r : s_->rt)
        if (r) --r->tex->targetBindings;
    if (s_->dsv) --s_->dsv->tex->targetBindings;
    TargetBinding tb;
    for (int i = 0; i < kMaxTargets; ++i) {
        s_->rt[i] = rt[i];
        if (rt[i]) {
            ++rt[i]->tex->targetBindings;
            tb.colour[i] = rt[i]->tex.get();
            tb.colourMip[i] = rt[i]->mip;
        }
    }
    s_->dsv = Ref<DepthViewImpl>::share(dv);
    if (dv) {
        ++dv->tex->targetBindings;
        tb.depth = dv->tex.get();
        tb.depthMip = dv->mip;
    }
    // A texture that is now a target leaves every texture slot.
    for (auto& t : s_->tex)
        if (t && t->tex->targetBindings > 0) t = nullptr;
    renderer_->setTargets(tb);
    s_->pixelDirty = true;
}

void ContextImpl::getRenderTargets(uint32_t count, Ref<TargetView>* targets, Ref<DepthView>* depth) {
    for (uint32_t i = 0; targets && i < count && i < uint32_t(kMaxTargets); ++i) targets[i] = s_->rt[i];
    if (depth) *depth = s_->dsv;
}

void ContextImpl::clearTarget(TargetView* target, const float rgba[4]) {
    auto* v = static_cast<TargetViewImpl*>(target);
    if (!v || !rgba) return;
    flush();
    TextureImpl* t = v->tex.get();
    uint8_t texel[16] = {};
    fmt::store(t->storage, rgba, texel);
    const MipLevel& lv = t->levels[v->mip];
    uint8_t* base = t->texels(v->mip);
    for (uint32_t x = 0; x < lv.width; ++x) std::memcpy(base + size_t(x) * t->texelBytes, texel, t->texelBytes);
    for (uint32_t y = 1; y < lv.height; ++y) std::memcpy(base + size_t(y) * lv.rowPitch, base, lv.rowPitch);
}

void ContextImpl::clearDepthStencil(DepthView* depth, uint32_t flags, float z, uint8_t stencil) {
    auto* v = static_cast<DepthViewImpl*>(depth);
    if (!v || !(flags & (kClearDepth | kClearStencil))) return;
    flush();
    TextureImpl* t = v->tex.get();
    const MipLevel& lv = t->levels[v->mip];
    uint32_t zq = uint32_t(double(std::clamp(z != z ? 0.0f : z, 0.0f, 1.0f)) * 16777215.0 + 0.5);
    uint32_t keep = (flags & kClearDepth ? 0 : 0xFFFFFFu) | (flags & kClearStencil ? 0 : 0xFF000000u);
    uint32_t set = (flags & kClearDepth ? zq : 0) | (flags & kClearStencil ? uint32_t(stencil) << 24 : 0);
    for (uint32_t y = 0; y < lv.height; ++y) {
        uint8_t* row = t->texels(v->mip) + size_t(y) * lv.rowPitch;
        for (uint32_t x = 0; x < lv.width; ++x) {
            uint32_t w;
            std::memcpy(&w, row + 4 * x, 4);
            w = (w & keep) | set;
            std::memcpy(row + 4 * x, &w, 4);
        }
    }
}

Result ContextImpl::draw(uint32_t count, uint32_t first) { return drawCommon(count, nullptr, first, 0); }

Result ContextImpl::drawIndexed(uint32_t count, uint32_t firstIndex, int32_t baseVertex) {
    State& s = *s_;
    if (!s.ib) return fail(kErrInvalidCall, "indexed draw without an index buffer");
    if (s.ibFormat != Format::R16Uint && s.ibFormat != Format::R32Uint)
        return fail(kErrInvalidArg, "index format must be R16Uint or R32Uint");
    uint64_t size = s.ibFormat == Format::R16Uint ? 2 : 4;
    uint64_t end = uint64_t(s.ibOffset) + (uint64_t(firstIndex) + count) * size;
    if (end > s.ib->data.size()) return fail(kErrInvalidArg, "indices past the end of the index buffer");
    s.indices.resize(count);
    const uint8_t* p = s.ib->data.data() + s.ibOffset + uint64_t(firstIndex) * size;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, p + i * size, size_t(size));
        s.indices[i] = uint32_t(int64_t(v) + baseVertex);
    }
    return drawCommon(count, s.indices.data(), 0, 0);
}

Result ContextImpl::drawCommon(uint32_t count, const uint32_t* indices, uint32_t first, int32_t) {
    State& s = *s_;
    if (!s.vs || !s.ps) return fail(kErrInvalidCall, "draw without a vertex and a pixel program");
    if (!s.layout) return fail(kErrInvalidCall, "draw without an input layout");
    if (uint32_t(s.topology) < 1 || uint32_t(s.topology) > 5) return fail(kErrInvalidCall, "draw without a topology");
    // Inputs of the program, matched by semantic against the layout.
    const LayoutElement* feed[kMaxProgramInputs] = {};
    for (const SignatureEntry& e : s.vs->signature) {
        const LayoutElement* found = nullptr;
        for (const LayoutElement& el : s.layout->elements)
            if (el.index == e.semanticIndex && semanticEquals(el.semantic.c_str(), e.semantic)) found = &el;
        if (!found) return fail(kErrInvalidArg, "the input layout does not supply every program input");
        feed[e.reg] = found;
    }
    bool anyTarget = bool(s.dsv);
    for (auto& r : s.rt) anyTarget = anyTarget || bool(r);
    if (!anyTarget || count == 0 || !s.hasViewport) return kOk;

    // Pixel-side state for the queue.
    DrawState* st = renderer_->currentState();
    if (!st || s.pixelDirty) {
        st = renderer_->newState();
        st->ps = s.ps;
        for (int i = 0; i < kTextureSlots; ++i) {
            st->views[i] = s.tex[i];
            st->samplers[i] = s.samp[i];
            st->resources.views[i] = s.tex[i].get();
            st->resources.samplers[i] = s.samp[i] ? &s.samp[i]->d_ : &kDefaultSampler;
        }
        st->resources.reference = renderer_->reference();
        for (int i = 0; i < kConstantSlots; ++i) {
            if (!s.pcb[i]) continue;
            st->constantData[i] = s.pcb[i]->data;
            st->constants[i] = {st->constantData[i].data(), uint32_t(st->constantData[i].size())};
        }
        st->blend = s.blend ? s.blend->d_ : kDefaultBlend;
        for (int c = 0; c < 4; ++c) {
            float f = std::clamp(s.blendFactor[c] != s.blendFactor[c] ? 0.0f : s.blendFactor[c], 0.0f, 1.0f);
            st->blendFactorF[c] = f;
            st->blendFactor[c] = uint8_t(f * 255.0f + 0.5f);
        }
        st->ds = s.dss ? s.dss->d_ : kDefaultDepth;
        st->stencilRef = uint8_t(s.stencilRef);
        st->depthTest = s.dsv && (st->ds.depthEnable || st->ds.stencilEnable);
        const RasterizerDesc& rs = s.rs ? s.rs->d_ : kDefaultRaster;
        Rect clip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        auto cut = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
            clip.left = std::max(clip.left, l);
            clip.top = std::max(clip.top, t);
            clip.right = std::min(clip.right, r);
            clip.bottom = std::min(clip.bottom, b);
        };
        auto fclamp = [](float v) { return int32_t(std::clamp(v != v ? 0.0f : v, -1e8f, 1e8f)); };
        cut(fclamp(std::floor(s.vp.x)), fclamp(std::floor(s.vp.y)), fclamp(std::ceil(s.vp.x + s.vp.width)),
            fclamp(std::ceil(s.vp.y + s.vp.height)));
        if (rs.scissor) cut(s.scissor.left, s.scissor.top, s.scissor.right, s.scissor.bottom);
        const TargetBinding& tb = renderer_->targets();
        for (int i = 0; i < kMaxTargets; ++i)
            if (tb.colour[i])
                cut(0, 0, int32_t(tb.colour[i]->levels[tb.colourMip[i]].width),
                    int32_t(tb.colour[i]->levels[tb.colourMip[i]].height));
        if (tb.depth)
            cut(0, 0, int32_t(tb.depth->levels[tb.depthMip].width), int32_t(tb.depth->levels[tb.depthMip].height));
        st->clip = clip;
        st->varyings = s.ps->inputs;
        st->spans = renderer_->spansAllowed(*st);
        st->fused = st->spans && renderer_->fusedAllowed(*st);
        s.pixelDirty = false;
    }
    if (st->clip.left >= st->clip.right || st->clip.top >= st->clip.bottom) return kOk;
    const RasterizerDesc& rs = s.rs ? s.rs->d_ : kDefaultRaster;
    ViewportXform vx{s.vp.x, s.vp.y, s.vp.width, s.vp.height, s.vp.minDepth, s.vp.maxDepth, 1.0f, 1.0f};
    if (!(vx.w > 0.0f) || !(vx.h > 0.0f)) return kOk;
    constexpr float kLimit = 30000.0f;
    vx.guardX = std::max(1.0f, (kLimit - std::fabs(vx.x) - vx.w) / (0.5f * vx.w));
    vx.guardY = std::max(1.0f, (kLimit - std::fabs(vx.y) - vx.h) / (0.5f * vx.h));

    if (g_drawRecorder.recorder) recordDraw(s, count, indices != nullptr, rs);

    // Vertex stage and set-up. A large draw is cut into ranges of primitives, each run by
    // one worker into its own queue segment; the segments keep submission order.
    FrontEnd fe;
    fe.st = st;
    fe.vs = s.vs.get();
    fe.renderer = renderer_.get();
    fe.vx = vx;
    fe.rs = &rs;
    fe.topology = s.topology;
    fe.indices = indices;
    fe.first = first;
    fe.count = count;
    fe.state = &s;
    std::memcpy(fe.feed, feed, sizeof feed);
    for (int i = 0; i < kConstantSlots; ++i)
        if (s.vcb[i]) fe.constants[i] = {s.vcb[i]->data.data(), uint32_t(s.vcb[i]->data.size())};
    const uint32_t prims = fe.primitives();
    constexpr uint32_t kPrimsPerJob = 1024;
    const int jobs = int(
        std::min<uint32_t>(uint32_t(renderer_->threads()) * 2, (prims + kPrimsPerJob - 1) / kPrimsPerJob));
    if (jobs <= 1) {
        fe.run(fe.work(0), renderer_->current(), 0, prims);
        return kOk;
    }
    fe.jobs = jobs;
    fe.prims = prims;
    fe.segments = renderer_->addSegments(jobs);
    for (int j = 0; j < jobs; ++j) fe.work(j); // allocated here, not on the workers
    renderer_->parallel(
        jobs,
        [](void* ctx, int j, int) {
            auto* f = static_cast<FrontEnd*>(ctx);
            const uint32_t a = uint32_t(uint64_t(f->prims) * uint32_t(j) / uint32_t(f->jobs));
            const uint32_t b = uint32_t(uint64_t(f->prims) * uint32_t(j + 1) / uint32_t(f->jobs));
            f->run(f->work(j), *f->segments[j], a, b);
        },
        &fe);
    return kOk;
}

uint32_t ContextImpl::FrontEnd::primitives() const {
    switch (topology) {
    case Topology::PointList: return count;
    case Topology::LineList: return count / 2;
    case Topology::LineStrip: return count >= 2 ? count - 1 : 0;
    case Topology::TriangleList: return count / 3;
    case Topology::TriangleStrip: return count >= 3 ? count - 2 : 0;
    default: return 0;
    }
}

ContextImpl::VertexWork& ContextImpl::FrontEnd::work(int j) {
    auto& w = state->work;
    while (w.size() <= size_t(j)) w.push_back(std::make_unique<VertexWork>());
    return *w[size_t(j)];
}

// Runs the vertex program over the vertices of primitives [p0, p1) and sets those up.
void ContextImpl::FrontEnd::run(VertexWork& w, Segment& sg, uint32_t p0, uint32_t p1) const {
    if (p0 >= p1) return;
    uint32_t per = 1, shared = 0; // vertices per primitive, and those shared with the next
    switch (topology) {
    case Topology::LineList: per = 2; break;
    case Topology::LineStrip: per = 2, shared = 1; break;
    case Topology::TriangleList: per = 3; break;
    case Topology::TriangleStrip: per = 3, shared = 2; break;
    default: break;
    }
    const uint32_t step = per - shared;
    const uint32_t v0 = p0 * step, v1 = (p1 - 1) * step + per; // vertex range [v0, v1)
    const uint32_t n = v1 - v0;
    const VertexProgramImpl& program = *vs;
    const uint32_t comps = st->varyings * 4;
    const uint32_t vstride = 4 + comps;
    const uint32_t regs = std::max<uint32_t>(program.inputRegs, 1);
    const uint32_t outs = program.outputs;
    w.vout.resize(size_t(n) * vstride);
    constexpr uint32_t kChunk = 256;
    w.vin.resize(size_t(regs) * kChunk * 4);
    w.vregs.resize(size_t(outs) * kChunk * 4);
    for (uint32_t base = 0; base < n; base += kChunk) {
        const uint32_t m = std::min(kChunk, n - base);
        for (uint32_t r = 0; r < regs; ++r) {
            const LayoutElement* el = feed[r];
            float* dst = w.vin.data() + size_t(r) * kChunk * 4;
            const uint64_t bytes = el ? formatBytes(el->format) : 0;
            for (uint32_t i = 0; i < m; ++i) {
                float* o = dst + 4 * i;
                if (el && state->vb[el->slot]) {
                    const BufferImpl& vb = *state->vb[el->slot];
                    const uint32_t k = v0 + base + i;
                    uint64_t vi = indices ? indices[k] : uint64_t(first) + k;
                    uint64_t at = uint64_t(state->offset[el->slot]) + vi * state->stride[el->slot] + el->offset;
                    if (at + bytes <= vb.data.size()) {
                        fetch(el->format, vb.data.data() + at, o); // fills what the format lacks
                        continue;
                    }
                }
                o[0] = o[1] = o[2] = 0.0f; // no element, or past the end: (0, 0, 0, 1)
                o[3] = 1.0f;
            }
        }
        // Outputs a program leaves unwritten read 0. Plain vector stores: this runs for every
        // chunk of every draw.
        for (uint32_t o = 0; o < outs; ++o) zeroFloats(w.vregs.data() + size_t(o) * kChunk * 4, size_t(m) * 4);
        if (program.code) {
            ShadeEnv env{constants, nullptr};
            for (uint32_t i = 0; i < m; i += 4) {
                float in[kMaxProgramInputs][4][4] = {}, out[kMaxProgramOutputs][4][4] = {}, pos[4][4] = {};
                uint8_t live[4] = {1, 1, 1, 1};
                for (uint32_t r = 0; r < regs && r < uint32_t(kMaxProgramInputs); ++r)
                    for (uint32_t l = 0; l < 4 && i + l < m; ++l)
                        for (int c = 0; c < 4; ++c) in[r][c][l] = w.vin[(size_t(r) * kChunk + i + l) * 4 + c];
                runBytecode(*program.code, env, in, pos, out, live);
                for (uint32_t o = 0; o < outs; ++o)
                    for (uint32_t l = 0; l < 4 && i + l < m; ++l)
                        for (int c = 0; c < 4; ++c) w.vregs[(size_t(o) * kChunk + i + l) * 4 + c] = out[o][c][l];
            }
        } else {
            VertexBatch b;
            b.count = int(m);
            for (uint32_t r = 0; r < regs; ++r)
                b.in[r] = reinterpret_cast<const float(*)[4]>(w.vin.data() + size_t(r) * kChunk * 4);
            for (uint32_t o = 0; o < outs; ++o)
                b.out[o] = reinterpret_cast<float(*)[4]>(w.vregs.data() + size_t(o) * kChunk * 4);
            for (int i = 0; i < kConstantSlots; ++i) b.constants[i] = constants[i];
            program.native.fn(b, program.native.user);
        }
        const uint32_t copied = std::min(outs, st->varyings + 1); // varyings the program leaves out read 0
        for (uint32_t i = 0; i < m; ++i) {
            float* dst = w.vout.data() + size_t(base + i) * vstride;
            for (uint32_t o = 0; o < copied; ++o)
                std::memcpy(dst + 4 * o, w.vregs.data() + (size_t(o) * kChunk + i) * 4, 16);
            std::fill(dst + 4 * copied, dst + vstride, 0.0f);
        }
    }

    // Primitive assembly.
    const float* v = w.vout.data();
    auto at = [&](uint32_t i) { return v + size_t(i - v0) * vstride; };
    for (uint32_t p = p0; p < p1; ++p) {
        switch (topology) {
        case Topology::PointList: renderer->point(sg, st, vx, at(p), comps); break;
        case Topology::LineList: renderer->line(sg, st, vx, at(2 * p), at(2 * p + 1), comps); break;
        case Topology::LineStrip: renderer->line(sg, st, vx, at(p), at(p + 1), comps); break;
        case Topology::TriangleList:
            renderer->triangle(sg, st, vx, *rs, at(3 * p), at(3 * p + 1), at(3 * p + 2), comps);
            break;
        case Topology::TriangleStrip:
            if (p & 1) renderer->triangle(sg, st, vx, *rs, at(p + 1), at(p), at(p + 2), comps);
            else renderer->triangle(sg, st, vx, *rs, at(p), at(p + 1), at(p + 2), comps);
            break;
        default: break;
        }
    }
}

// ---- maps, updates, copies ----

Result ContextImpl::map(Resource* res, uint32_t sub, MapKind kind, uint32_t flags, MappedSubresource* out) {
    if (!out) return fail(kErrInvalidArg, "map without an output");
    if (flags & ~0x100000u) return fail(kErrInvalidArg, "unknown map flags");
    auto allowed = [&](Usage u, uint32_t access) -> bool {
        switch (kind) {
        case MapKind::Read: return u == Usage::Staging && (access & kCpuRead);
        case MapKind::Write: return u == Usage::Staging && (access & kCpuWrite);
        case MapKind::ReadWrite: return u == Usage::Staging && (access & kCpuRead) && (access & kCpuWrite);
        case MapKind::WriteDiscard: return u == Usage::Dynamic;
        case MapKind::WriteNoOverwrite: return u == Usage::Dynamic;
        }
        return false;
    };
    if (BufferImpl* b = asBuffer(res)) {
        if (sub != 0) return fail(kErrInvalidArg, "buffers have one subresource");
        if (!allowed(b->desc_.usage, b->desc_.cpuAccess))
            return fail(kErrInvalidArg, "map kind not allowed for this buffer");
        if (kind == MapKind::WriteNoOverwrite && (b->desc_.bind & kBindConstant))
            return fail(kErrInvalidArg, "constant buffers are mapped with discard");
        if (b->mapped) return fail(kErrInvalidCall, "buffer is already mapped");
        b->mapped = true;
        *out = {b->data.data(), uint32_t(b->data.size()), uint32_t(b->data.size())};
        return kOk;
    }
    TextureImpl* t = asTexture(res);
    if (!t) return fail(kErrInvalidArg, "map of a null resource");
    if (sub >= t->levels.size()) return fail(kErrInvalidArg, "subresource out of range");
    if (!allowed(t->desc_.usage, t->desc_.cpuAccess) || kind == MapKind::WriteNoOverwrite)
        return fail(kErrInvalidArg, "map kind not allowed for this texture");
    if (t->mappedLevels & (1u << sub)) return fail(kErrInvalidCall, "subresource is already mapped");
    flush();
    t->mappedLevels |= 1u << sub;
    const MipLevel& lv = t->levels[sub];
    *out = {t->texels(sub), lv.rowPitch, lv.rowPitch * lv.height};
    return kOk;
}

void ContextImpl::unmap(Resource* res, uint32_t sub) {
    if (BufferImpl* b = asBuffer(res)) {
        if (!b->mapped) return;
        b->mapped = false;
        for (auto& c : s_->pcb)
            if (c.get() == b) s_->pixelDirty = true;
    } else if (TextureImpl* t = asTexture(res)) {
        if (sub < 32) t->mappedLevels &= ~(1u << sub);
    }
}

Result ContextImpl::updateSubresource(Resource* dst, uint32_t sub, const Box* box, const void* data, uint32_t rowPitch,
                                      uint32_t) {
    if (!data) return fail(kErrInvalidArg, "update without data");
    if (BufferImpl* b = asBuffer(dst)) {
        if (sub != 0 || b->desc_.usage != Usage::Default)
            return fail(kErrInvalidArg, "only default-usage buffers are updated");
        uint32_t l = box ? box->left : 0, r = box ? box->right : uint32_t(b->data.size());
        if (l > r || r > b->data.size()) return fail(kErrInvalidArg, "update box outside the buffer");
        std::memcpy(b->data.data() + l, data, r - l);
        for (auto& c : s_->pcb)
            if (c.get() == b) s_->pixelDirty = true;
        return kOk;
    }
    TextureImpl* t = asTexture(dst);
    if (!t) return fail(kErrInvalidArg, "update of a null resource");
    if (sub >= t->levels.size()) return fail(kErrInvalidArg, "subresource out of range");
    if (t->desc_.usage != Usage::Default) return fail(kErrInvalidArg, "only default-usage textures are updated");
    const MipLevel& lv = t->levels[sub];
    Box b = box ? *box : Box{0, 0, 0, lv.width, lv.height, 1};
    if (b.left > b.right || b.top > b.bottom || b.right > lv.width || b.bottom > lv.height || b.front != 0 ||
        b.back != 1)
        return fail(kErrInvalidArg, "update box outside the texture");
    if (b.left == b.right || b.top == b.bottom) return kOk;
    Format f = t->desc_.format;
    uint32_t rowBytes = (b.right - b.left) * t->texelBytes;
    if (formatIsBlock(f)) {
        auto aligned = [](uint32_t v, uint32_t edge) { return v % 4 == 0 || v == edge; };
        if (b.left % 4 || b.top % 4 || !aligned(b.right, lv.width) || !aligned(b.bottom, lv.height))
            return fail(kErrInvalidArg, "block-format updates are aligned to 4x4 blocks");
        rowBytes = (b.right - b.left + 3) / 4 * formatBytes(f);
    }
    if (rowPitch < rowBytes) return fail(kErrInvalidArg, "row pitch smaller than a row of the box");
    flush();
    writeTextureRegion(t, sub, b, static_cast<const uint8_t*>(data), rowPitch);
    return kOk;
}

Result ContextImpl::copyResource(Resource* dst, Resource* src) {
    if (!dst || !src || dst == src || dst->kind() != src->kind())
        return fail(kErrInvalidArg, "copy between unlike resources");
    if (BufferImpl* d = asBuffer(dst)) {
        BufferImpl* s = asBuffer(src);
        if (d->data.size() != s->data.size() || d->desc_.usage == Usage::Immutable || d->mapped || s->mapped)
            return fail(kErrInvalidArg, "buffer copy needs equal sizes and a writable, unmapped destination");
        std::memcpy(d->data.data(), s->data.data(), d->data.size());
        for (auto& c : s_->pcb)
            if (c.get() == d) s_->pixelDirty = true;
        return kOk;
    }
    TextureImpl* d = asTexture(dst);
    TextureImpl* s = asTexture(src);
    if (d->desc_.width != s->desc_.width || d->desc_.height != s->desc_.height ||
        d->levels.size() != s->levels.size() || d->storage != s->storage || d->desc_.usage == Usage::Immutable ||
        d->mappedLevels || s->mappedLevels)
        return fail(kErrInvalidArg,
                    "texture copy needs equal shapes and formats and an unmapped, writable destination");
    flush();
    d->data = s->data;
    return kOk;
}

Result ContextImpl::copySubresourceRegion(Resource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z,
                                          Resource* src, uint32_t srcSub, const Box* box) {
    if (!dst || !src || dst->kind() != src->kind()) return fail(kErrInvalidArg, "copy between unlike resources");
    if (z != 0) return fail(kErrInvalidArg, "2-D resources have no depth");
    if (BufferImpl* d = asBuffer(dst)) {
        BufferImpl* s = asBuffer(src);
        uint32_t l = box ? box->left : 0, r = box ? box->right : uint32_t(s->data.size());
        if (dstSub || srcSub || l > r || r > s->data.size() || uint64_t(x) + (r - l) > d->data.size() ||
            d->desc_.usage == Usage::Immutable || d->mapped || s->mapped)
            return fail(kErrInvalidArg, "buffer region copy out of range");
        std::memmove(d->data.data() + x, s->data.data() + l, r - l);
        for (auto& c : s_->pcb)
            if (c.get() == d) s_->pixelDirty = true;
        return kOk;
    }
    TextureImpl* d = asTexture(dst);
    TextureImpl* s = asTexture(src);
    if (dstSub >= d->levels.size() || srcSub >= s->levels.size())
        return fail(kErrInvalidArg, "subresource out of range");
    if (d == s && dstSub == srcSub) return fail(kErrInvalidArg, "copy within one subresource");
    if (d->storage != s->storage || d->desc_.usage == Usage::Immutable)
        return fail(kErrInvalidArg, "copy needs the same format and a writable destination");
    if ((d->mappedLevels >> dstSub & 1) || (s->mappedLevels >> srcSub & 1))
        return fail(kErrInvalidCall, "copy of a mapped subresource");
    const MipLevel& sl = s->levels[srcSub];
    const MipLevel& dl = d->levels[dstSub];
    Box b = box ? *box : Box{0, 0, 0, sl.width, sl.height, 1};
    if (b.left > b.right || b.top > b.bottom || b.right > sl.width || b.bottom > sl.height || b.front != 0 ||
        b.back != 1)
        return fail(kErrInvalidArg, "source box outside the texture");
    uint32_t w = b.right - b.left, h = b.bottom - b.top;
    if (uint64_t(x) + w > dl.width || uint64_t(y) + h > dl.height)
        return fail(kErrInvalidArg, "destination outside the texture");
    if (!w || !h) return kOk;
    flush();
    for (uint32_t r = 0; r < h; ++r)
        std::memmove(d->texels(dstSub) + size_t(y + r) * dl.rowPitch + size_t(x) * d->texelBytes,
                     s->texels(srcSub) + size_t(b.top + r) * sl.rowPitch + size_t(b.left) * s->texelBytes,
                     size_t(w) * s->texelBytes);
    return kOk;
}

void ContextImpl::clearState() {
    setRenderTargets(0, nullptr, nullptr);
    flush();
    *s_ = State{};
}

} // namespace host::gpu
