// Device creation and every object-creating call, with full validation of descriptions.
#include <algorithm>
#include <cstdio>

#include "TestHookState.h"
#include "Context.h"
#include "host/gpu/Display.h"

namespace host::gpu {

const char* resultText(Result r) {
    switch (r) {
    case kOk: return "success";
    case kFalse: return "success, nothing was done";
    case kStatusOccluded: return "the window is not visible";
    case kErrNotImplemented: return "not implemented";
    case kErrFail: return "unspecified failure";
    case kErrOutOfMemory: return "out of memory";
    case kErrInvalidArg: return "an argument is not valid";
    case kErrInvalidCall: return "the call is not valid in the current state";
    case kErrNotFound: return "the object was not found";
    case kErrUnsupported: return "the operation is not supported";
    case kErrDeviceRemoved: return "the device was removed";
    case kErrWasStillDrawing: return "the device was still drawing";
    case kErrFrameStatisticsDisjoint: return "no frame statistics yet";
    case kErrNotCurrentlyAvailable: return "the resource is not currently available";
    default: return nullptr;
    }
}

bool semanticEquals(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'a' && ca <= 'z') ca = char(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = char(cb - 32);
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

namespace {

uint32_t fullChain(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++n;
    }
    return n;
}

bool isTextureFormat(Format f) {
    switch (f) {
    case Format::Rgba32Float:
    case Format::R32Float:
    case Format::Rgba16Float:
    case Format::R16Float:
    case Format::Rgba8Unorm:
    case Format::Bgra8Unorm:
    case Format::Bgra4Unorm:
    case Format::Rg8Unorm:
    case Format::R8Unorm:
    case Format::Bc1Unorm:
    case Format::Bc2Unorm:
    case Format::Bc3Unorm:
    case Format::Bc7Unorm:
    case Format::R24G8Typeless: return true;
    default: return false;
    }
}
bool isTargetFormat(Format f) { return isTextureFormat(f) && !formatIsBlock(f) && f != Format::R24G8Typeless; }

bool isVertexFormat(Format f) {
    switch (f) {
    case Format::Rgba32Float:
    case Format::Rgb32Float:
    case Format::Rg32Float:
    case Format::R32Float:
    case Format::Rgba8Unorm:
    case Format::Rgba8Uint:
    case Format::Bgra8Unorm: return true;
    default: return false;
    }
}

// Bytes of one row of a level, and the number of rows (block rows for block formats).
void levelShape(Format f, uint32_t w, uint32_t h, uint32_t* rowBytes, uint32_t* rows) {
    if (formatIsBlock(f)) {
        *rowBytes = (w + 3) / 4 * formatBytes(f);
        *rows = (h + 3) / 4;
    } else {
        *rowBytes = w * formatBytes(f);
        *rows = h;
    }
}

} // namespace

DeviceImpl::DeviceImpl(FeatureLevel level, const DeviceOptions& options)
    : level_(level), context_(std::make_unique<ContextImpl>(this, options)) {}
DeviceImpl::~DeviceImpl() = default;

Result createDevice(const DeviceOptions& options, const FeatureLevel* levels, uint32_t levelCount, Ref<Device>* device,
                    FeatureLevel* chosen) {
    static const FeatureLevel kDefault[] = {FeatureLevel::L11_0, FeatureLevel::L10_1, FeatureLevel::L10_0,
                                            FeatureLevel::L9_3,  FeatureLevel::L9_2,  FeatureLevel::L9_1};
    if (!levels) {
        levels = kDefault;
        levelCount = 6;
    }
    if (levelCount == 0 || options.threads < 0) return kErrInvalidArg;
    for (uint32_t i = 0; i < levelCount; ++i) {
        switch (levels[i]) {
        case FeatureLevel::L9_1:
        case FeatureLevel::L9_2:
        case FeatureLevel::L9_3:
        case FeatureLevel::L10_0:
        case FeatureLevel::L10_1:
        case FeatureLevel::L11_0:
        case FeatureLevel::L11_1: break;
        default: return kErrInvalidArg;
        }
    }
    for (uint32_t i = 0; i < levelCount; ++i) {
        if (levels[i] == FeatureLevel::L11_1) continue; // known, not supported
        if (uint32_t(levels[i]) > uint32_t(g_testHooks.highestLevel)) continue;
        if (chosen) *chosen = levels[i];
        if (device) *device = Ref<Device>(new DeviceImpl(levels[i], options));
        return kOk;
    }
    return kErrUnsupported;
}

Ref<TextureImpl> DeviceImpl::makeTexture(const TextureDesc& d) {
    Ref<TextureImpl> t(new TextureImpl);
    t->desc_ = d;
    t->storage = fmt::storage(d.format);
    t->texelBytes = formatBytes(t->storage);
    uint32_t w = d.width, h = d.height;
    size_t offset = 0;
    for (uint32_t i = 0; i < d.mipLevels; ++i) {
        MipLevel lv{w, h, w * t->texelBytes, offset};
        offset += size_t(lv.rowPitch) * h;
        offset = (offset + 15) & ~size_t(15);
        t->levels.push_back(lv);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    t->data.assign(offset, 0);
    return t;
}

Result DeviceImpl::createBuffer(const BufferDesc& d, const SubresourceData* init, Ref<Buffer>* out) {
    if (d.size == 0 || d.size > (1u << 28)) return fail(kErrInvalidArg, "buffer size must be 1 byte to 256 MiB");
    if (d.bind & ~uint32_t(kBindVertex | kBindIndex | kBindConstant))
        return fail(kErrInvalidArg, "buffers bind only as vertex, index or constant data");
    if ((d.bind & kBindConstant) && (d.size % 16 || d.size > 65536 || d.bind != kBindConstant))
        return fail(kErrInvalidArg, "constant buffers are multiples of 16 bytes up to 64 KiB, bound only as constants");
    if (d.cpuAccess & ~uint32_t(kCpuRead | kCpuWrite)) return fail(kErrInvalidArg, "unknown CPU access bits");
    switch (d.usage) {
    case Usage::Default:
        if (d.cpuAccess) return fail(kErrInvalidArg, "default-usage buffers have no CPU access");
        break;
    case Usage::Immutable:
        if (d.cpuAccess || !init) return fail(kErrInvalidArg, "immutable buffers need initial data and no CPU access");
        break;
    case Usage::Dynamic:
        if (d.cpuAccess != kCpuWrite || !d.bind) return fail(kErrInvalidArg, "dynamic buffers are CPU-write only");
        break;
    case Usage::Staging:
        if (d.bind || !d.cpuAccess) return fail(kErrInvalidArg, "staging buffers have CPU access and no binding");
        break;
    default: return fail(kErrInvalidArg, "unknown usage");
    }
    if (init && !init->data) return fail(kErrInvalidArg, "initial data without a pointer");
    if (!out) return kFalse;
    Ref<BufferImpl> b(new BufferImpl(d));
    if (init) std::memcpy(b->data.data(), init->data, d.size);
    *out = std::move(b);
    return kOk;
}

Result DeviceImpl::createTexture2D(const TextureDesc& d, const SubresourceData* init, Ref<Texture2D>* out) {
    if (d.width < 1 || d.height < 1 || d.width > kMaxTextureSize || d.height > kMaxTextureSize)
        return fail(kErrInvalidArg, "texture size must be 1 to 16384 on each side");
    if (d.arraySize != 1) return fail(kErrInvalidArg, "texture arrays are not supported");
    if (d.samples != 1 || d.quality != 0) return fail(kErrInvalidArg, "multisampled textures are not supported");
    if (!isTextureFormat(d.format)) return fail(kErrInvalidArg, "format is not a texture format");
    uint32_t chain = fullChain(d.width, d.height);
    if (d.mipLevels > chain) return fail(kErrInvalidArg, "more mip levels than the size allows");
    if (d.bind & ~uint32_t(kBindSampled | kBindTarget | kBindDepth))
        return fail(kErrInvalidArg, "textures bind only as sampled, target or depth");
    if ((d.bind & kBindTarget) && (!isTargetFormat(d.format) || (d.bind & kBindDepth)))
        return fail(kErrInvalidArg, "format cannot be a render target");
    if ((d.bind & kBindDepth) && d.format != Format::R24G8Typeless)
        return fail(kErrInvalidArg, "depth textures use the R24G8 typeless format");
    if (d.cpuAccess & ~uint32_t(kCpuRead | kCpuWrite)) return fail(kErrInvalidArg, "unknown CPU access bits");
    switch (d.usage) {
    case Usage::Default:
        if (d.cpuAccess) return fail(kErrInvalidArg, "default-usage textures have no CPU access");
        break;
    case Usage::Immutable:
        if (d.cpuAccess || !init) return fail(kErrInvalidArg, "immutable textures need initial data");
        break;
    case Usage::Dynamic:
        if (d.cpuAccess != kCpuWrite || d.bind != kBindSampled || d.mipLevels != 1)
            return fail(kErrInvalidArg, "dynamic textures are CPU-write, sampled, one level");
        break;
    case Usage::Staging:
        if (d.bind || !d.cpuAccess) return fail(kErrInvalidArg, "staging textures have CPU access and no binding");
        if (formatIsBlock(d.format)) return fail(kErrInvalidArg, "block formats cannot be staged");
        break;
    default: return fail(kErrInvalidArg, "unknown usage");
    }
    TextureDesc nd = d;
    if (nd.mipLevels == 0) nd.mipLevels = chain;
    if (init) {
        uint32_t w = nd.width, h = nd.height;
        for (uint32_t i = 0; i < nd.mipLevels; ++i) {
            uint32_t rowBytes, rows;
            levelShape(nd.format, w, h, &rowBytes, &rows);
            if (!init[i].data || init[i].rowPitch < rowBytes)
                return fail(kErrInvalidArg,
                            "initial data missing or row pitch too small for level " + std::to_string(i));
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    if (!out) return kFalse;
    Ref<TextureImpl> t = makeTexture(nd);
    if (init) {
        for (uint32_t i = 0; i < nd.mipLevels; ++i) {
            Box box{0, 0, 0, t->levels[i].width, t->levels[i].height, 1};
            writeTextureRegion(t.get(), i, box, static_cast<const uint8_t*>(init[i].data), init[i].rowPitch);
        }
    }
    *out = std::move(t);
    return kOk;
}

static TextureImpl* asTexture(Resource* r) {
    return r && r->kind() == ResourceKind::Texture2D ? static_cast<TextureImpl*>(r) : nullptr;
}

Result DeviceImpl::createTextureView(Resource* res, const TextureViewDesc* desc, Ref<TextureView>* out) {
    TextureImpl* t = asTexture(res);
    if (!t || !(t->desc_.bind & kBindSampled)) return fail(kErrInvalidArg, "view of a texture not bound as sampled");
    TextureViewDesc d = desc ? *desc : TextureViewDesc{};
    Format f = d.format == Format::Unknown ? t->desc_.format : d.format;
    bool depthAsRed = false;
    if (t->desc_.format == Format::R24G8Typeless) {
        if (f != Format::R24UnormX8Typeless) return fail(kErrInvalidArg, "depth textures are sampled as R24 unorm");
        depthAsRed = true;
    } else if (f != t->desc_.format) {
        return fail(kErrInvalidArg, "view format differs from the texture format");
    }
    uint32_t levels = uint32_t(t->levels.size());
    if (d.mostDetailedMip >= levels) return fail(kErrInvalidArg, "view starts past the last mip level");
    uint32_t count = d.mipLevels == ~0u ? levels - d.mostDetailedMip : d.mipLevels;
    if (count == 0 || count > levels - d.mostDetailedMip) return fail(kErrInvalidArg, "view mip range out of range");
    if (!out) return kFalse;
    Ref<TextureViewImpl> v(new TextureViewImpl);
    v->tex = Ref<TextureImpl>::share(t);
    v->format = f;
    v->firstMip = d.mostDetailedMip;
    v->mipCount = count;
    v->depthAsRed = depthAsRed;
    *out = std::move(v);
    return kOk;
}

Result DeviceImpl::createTargetView(Resource* res, const TargetViewDesc* desc, Ref<TargetView>* out) {
    TextureImpl* t = asTexture(res);
    if (!t || !(t->desc_.bind & kBindTarget))
        return fail(kErrInvalidArg, "target view of a texture not bound as target");
    TargetViewDesc d = desc ? *desc : TargetViewDesc{};
    if (d.format != Format::Unknown && d.format != t->desc_.format)
        return fail(kErrInvalidArg, "target view format differs from the texture format");
    if (d.mipSlice >= t->levels.size()) return fail(kErrInvalidArg, "target view mip out of range");
    if (!out) return kFalse;
    Ref<TargetViewImpl> v(new TargetViewImpl);
    v->tex = Ref<TextureImpl>::share(t);
    v->mip = d.mipSlice;
    *out = std::move(v);
    return kOk;
}

Result DeviceImpl::createDepthView(Resource* res, const DepthViewDesc* desc, Ref<DepthView>* out) {
    TextureImpl* t = asTexture(res);
    if (!t || !(t->desc_.bind & kBindDepth)) return fail(kErrInvalidArg, "depth view of a texture not bound as depth");
    DepthViewDesc d = desc ? *desc : DepthViewDesc{};
    if (d.format != Format::Unknown && d.format != Format::D24UnormS8Uint)
        return fail(kErrInvalidArg, "depth views use D24 unorm / S8");
    if (d.mipSlice >= t->levels.size()) return fail(kErrInvalidArg, "depth view mip out of range");
    if (!out) return kFalse;
    Ref<DepthViewImpl> v(new DepthViewImpl);
    v->tex = Ref<TextureImpl>::share(t);
    v->mip = d.mipSlice;
    *out = std::move(v);
    return kOk;
}

static bool validFactor(BlendFactor f) {
    uint32_t v = uint32_t(f);
    return (v >= 1 && v <= 11) || v == 14 || v == 15;
}
static bool validOp(BlendOp o) { return uint32_t(o) >= 1 && uint32_t(o) <= 5; }
static bool validCompare(Compare c) { return uint32_t(c) >= 1 && uint32_t(c) <= 8; }
static bool validStencilOp(StencilOp o) { return uint32_t(o) >= 1 && uint32_t(o) <= 8; }

Result DeviceImpl::createBlendState(const BlendDesc& d, Ref<BlendState>* out) {
    for (const TargetBlend& t : d.target) {
        if (!validFactor(t.src) || !validFactor(t.dst) || !validFactor(t.srcAlpha) || !validFactor(t.dstAlpha) ||
            !validOp(t.op) || !validOp(t.opAlpha) || t.writeMask > 15)
            return fail(kErrInvalidArg, "blend factor, operation or write mask out of range");
        auto colourOnly = [](BlendFactor f) {
            return f == BlendFactor::SrcColor || f == BlendFactor::InvSrcColor || f == BlendFactor::DestColor ||
                   f == BlendFactor::InvDestColor;
        };
        if (colourOnly(t.srcAlpha) || colourOnly(t.dstAlpha))
            return fail(kErrInvalidArg, "colour factors are not allowed for alpha");
    }
    if (!out) return kFalse;
    *out = Ref<BlendState>(new BlendImpl(d));
    return kOk;
}

Result DeviceImpl::createDepthStencilState(const DepthStencilDesc& d, Ref<DepthStencilState>* out) {
    for (const StencilFace* f : {&d.front, &d.back})
        if (!validStencilOp(f->fail) || !validStencilOp(f->depthFail) || !validStencilOp(f->pass) ||
            !validCompare(f->func))
            return fail(kErrInvalidArg, "stencil operation or comparison out of range");
    if (!validCompare(d.depthFunc)) return fail(kErrInvalidArg, "depth comparison out of range");
    if (!out) return kFalse;
    *out = Ref<DepthStencilState>(new DepthStencilImpl(d));
    return kOk;
}

Result DeviceImpl::createRasterizerState(const RasterizerDesc& d, Ref<RasterizerState>* out) {
    if (d.fill != FillMode::Solid && d.fill != FillMode::Wireframe)
        return fail(kErrInvalidArg, "fill mode out of range");
    if (uint32_t(d.cull) < 1 || uint32_t(d.cull) > 3) return fail(kErrInvalidArg, "cull mode out of range");
    if (!out) return kFalse;
    *out = Ref<RasterizerState>(new RasterizerImpl(d));
    return kOk;
}

Result DeviceImpl::createSamplerState(const SamplerDesc& d, Ref<SamplerState>* out) {
    auto addr = [](AddressMode a) { return uint32_t(a) >= 1 && uint32_t(a) <= 4; };
    auto filt = [](FilterMode f) { return f == FilterMode::Point || f == FilterMode::Linear; };
    if (!addr(d.addressU) || !addr(d.addressV) || !addr(d.addressW) || !filt(d.minFilter) || !filt(d.magFilter) ||
        !filt(d.mipFilter) || !validCompare(d.compare))
        return fail(kErrInvalidArg, "sampler mode out of range");
    if (d.anisotropic && (d.maxAnisotropy < 1 || d.maxAnisotropy > 16))
        return fail(kErrInvalidArg, "maximum anisotropy must be 1 to 16");
    if (d.minLod != d.minLod || d.maxLod != d.maxLod || d.mipBias != d.mipBias || d.minLod > d.maxLod)
        return fail(kErrInvalidArg, "level-of-detail limits are not valid");
    if (!out) return kFalse;
    *out = Ref<SamplerState>(new SamplerImpl(d));
    return kOk;
}

Result DeviceImpl::createVertexProgram(const void* code, size_t size, Ref<VertexProgram>* out) {
    auto bcode = std::make_unique<Bytecode>();
    std::string err;
    if (!code || !parseBytecode(code, size, bcode.get(), &err)) return fail(kErrInvalidArg, "bad program: " + err);
    if (bcode->stage != bc::kVertex) return fail(kErrInvalidArg, "bad program: not a vertex program");
    if (!out) return kFalse;
    Ref<VertexProgramImpl> p(new VertexProgramImpl);
    p->serial = nextProgramSerial();
    p->signature = bcode->signature;
    p->inputRegs = bcode->inputs;
    p->outputs = bcode->outputs;
    p->code = std::move(bcode);
    *out = std::move(p);
    return kOk;
}

Result DeviceImpl::createPixelProgram(const void* code, size_t size, Ref<PixelProgram>* out) {
    auto bcode = std::make_unique<Bytecode>();
    std::string err;
    if (!code || !parseBytecode(code, size, bcode.get(), &err)) return fail(kErrInvalidArg, "bad program: " + err);
    if (bcode->stage != bc::kPixel) return fail(kErrInvalidArg, "bad program: not a pixel program");
    if (!out) return kFalse;
    Ref<PixelProgramImpl> p(new PixelProgramImpl);
    p->serial = nextProgramSerial();
    p->inputs = bcode->inputs;
    p->targets = bcode->outputs;
    p->readsPosition = false;
    for (const Instr& in : bcode->code)
        for (uint32_t k = 0; k < in.nsrc; ++k) p->readsPosition = p->readsPosition || in.src[k].file == bc::kPosition;
    p->code = std::move(bcode);
    *out = std::move(p);
    return kOk;
}

Result DeviceImpl::createNativeVertexProgram(const NativeVertexProgramDesc& d, Ref<VertexProgram>* out) {
    if (!d.fn || d.outputCount < 1 || d.outputCount > kMaxProgramOutputs || d.inputCount > kMaxProgramInputs ||
        (d.inputCount && !d.inputs))
        return fail(kErrInvalidArg, "native vertex program description out of range");
    uint32_t regs = 0;
    for (uint32_t i = 0; i < d.inputCount; ++i) {
        const SignatureEntry& e = d.inputs[i];
        if (e.reg >= kMaxProgramInputs || !e.semantic[0] || !std::memchr(e.semantic, 0, sizeof e.semantic))
            return fail(kErrInvalidArg, "native vertex program signature entry out of range");
        regs = std::max(regs, e.reg + 1);
    }
    if (!out) return kFalse;
    Ref<VertexProgramImpl> p(new VertexProgramImpl);
    p->serial = nextProgramSerial();
    p->signature.assign(d.inputs, d.inputs + d.inputCount);
    p->inputRegs = regs;
    p->outputs = d.outputCount;
    p->native = d;
    p->native.inputs = nullptr; // the signature is kept as a copy
    *out = std::move(p);
    return kOk;
}

Result DeviceImpl::createNativePixelProgram(const NativePixelProgramDesc& d, Ref<PixelProgram>* out) {
    if (!d.fn || d.inputCount > kMaxVaryings || d.targetCount < 1 || d.targetCount > kMaxTargets)
        return fail(kErrInvalidArg, "native pixel program description out of range");
    if (d.kind != PixelProgramKind::General && (d.kind != PixelProgramKind::TexturedTinted || !d.packedOutput ||
                                                !d.independentLanes || d.targetCount != 1 || d.inputCount < 2))
        return fail(kErrInvalidArg, "native pixel program kind does not fit its description");
    if (!out) return kFalse;
    Ref<PixelProgramImpl> p(new PixelProgramImpl);
    p->serial = nextProgramSerial();
    p->inputs = d.inputCount;
    p->targets = d.targetCount;
    p->packed = d.packedOutput;
    p->readsPosition = d.readsPosition;
    p->native = d;
    *out = std::move(p);
    return kOk;
}

Result DeviceImpl::layoutFor(const InputElement* el, uint32_t count, const SignatureEntry* sig, uint32_t sigCount,
                             Ref<InputLayout>* out) {
    if (count == 0 || count > kMaxInputElements || !el) return fail(kErrInvalidArg, "1 to 32 input elements");
    for (uint32_t i = 0; i < count; ++i) {
        if (!el[i].semantic || !el[i].semantic[0] || std::strlen(el[i].semantic) > kMaxSemanticLength)
            return fail(kErrInvalidArg, "input element without a semantic name");
        if (!isVertexFormat(el[i].format)) return fail(kErrInvalidArg, "input element format is not a vertex format");
        if (el[i].slot >= kMaxVertexSlots || el[i].offset > 2048 - formatBytes(el[i].format))
            return fail(kErrInvalidArg, "input element slot or offset out of range");
        for (uint32_t j = 0; j < i; ++j)
            if (el[j].semanticIndex == el[i].semanticIndex && semanticEquals(el[j].semantic, el[i].semantic))
                return fail(kErrInvalidArg, "two input elements with the same semantic");
    }
    for (uint32_t s = 0; s < sigCount; ++s) {
        bool found = false;
        for (uint32_t i = 0; i < count && !found; ++i)
            found = el[i].semanticIndex == sig[s].semanticIndex && semanticEquals(el[i].semantic, sig[s].semantic);
        if (!found)
            return fail(kErrInvalidArg, std::string("the program input ") + sig[s].semantic +
                                            std::to_string(sig[s].semanticIndex) + " is not supplied");
    }
    if (!out) return kFalse;
    Ref<InputLayoutImpl> l(new InputLayoutImpl);
    for (uint32_t i = 0; i < count; ++i) {
        std::string name = el[i].semantic;
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        l->elements.push_back({name, el[i].semanticIndex, el[i].format, el[i].slot, el[i].offset});
    }
    *out = std::move(l);
    return kOk;
}

Result DeviceImpl::createInputLayout(const InputElement* el, uint32_t count, const void* code, size_t size,
                                     Ref<InputLayout>* out) {
    Bytecode b;
    std::string err;
    if (!code || !parseBytecode(code, size, &b, &err)) return fail(kErrInvalidArg, "bad program: " + err);
    if (b.stage != bc::kVertex) return fail(kErrInvalidArg, "input layouts need a vertex program");
    return layoutFor(el, count, b.signature.data(), uint32_t(b.signature.size()), out);
}

Result DeviceImpl::createInputLayout(const InputElement* el, uint32_t count, const VertexProgram* program,
                                     Ref<InputLayout>* out) {
    if (!program) return fail(kErrInvalidArg, "input layout without a program");
    auto* p = static_cast<const VertexProgramImpl*>(program);
    return layoutFor(el, count, p->signature.data(), uint32_t(p->signature.size()), out);
}

Result DeviceImpl::checkFormatSupport(Format f, uint32_t* flags) {
    if (!flags || uint32_t(f) >= uint32_t(Format::Count)) return kErrInvalidArg;
    constexpr uint32_t kColour = kSupportTexture2D | kSupportMip | kSupportSample | kSupportRenderTarget |
                                 kSupportBlendable | kSupportCpuLockable;
    uint32_t s = 0;
    switch (f) {
    case Format::Rgba8Unorm: s = kColour | kSupportVertex | kSupportBuffer; break;
    case Format::Rgba32Float:
    case Format::R32Float: s = kColour | kSupportVertex | kSupportBuffer; break;
    case Format::Bgra8Unorm:
    case Format::Bgra4Unorm:
    case Format::Rg8Unorm:
    case Format::R8Unorm:
    case Format::Rgba16Float:
    case Format::R16Float: s = kColour; break;
    case Format::Rgb32Float:
    case Format::Rg32Float:
    case Format::Rgba8Uint: s = kSupportVertex | kSupportBuffer; break;
    case Format::Bc1Unorm:
    case Format::Bc2Unorm:
    case Format::Bc3Unorm:
    case Format::Bc7Unorm: s = kSupportTexture2D | kSupportMip | kSupportSample; break;
    case Format::R24G8Typeless: s = kSupportTexture2D | kSupportCpuLockable; break;
    case Format::D24UnormS8Uint: s = kSupportTexture2D | kSupportDepthStencil; break;
    case Format::R24UnormX8Typeless: s = kSupportTexture2D | kSupportSample; break;
    case Format::R16Uint:
    case Format::R32Uint: s = kSupportIndex | kSupportBuffer; break;
    default: break;
    }
    *flags = s;
    return s ? kOk : kErrFail;
}

Result DeviceImpl::checkMultisampleQualityLevels(Format f, uint32_t samples, uint32_t* levels) {
    if (!levels || uint32_t(f) >= uint32_t(Format::Count)) return kErrInvalidArg;
    *levels = samples == 1 ? 1 : 0;
    return kOk;
}

void writeTextureRegion(TextureImpl* t, uint32_t level, const Box& box, const uint8_t* src, uint32_t rowPitch) {
    const MipLevel& lv = t->levels[level];
    uint8_t* base = t->texels(level);
    Format f = t->desc_.format;
    if (formatIsBlock(f)) {
        uint32_t bb = fmt::blockBytes(f);
        for (uint32_t by = box.top; by < box.bottom; by += 4) {
            const uint8_t* row = src + size_t((by - box.top) / 4) * rowPitch;
            for (uint32_t bx = box.left; bx < box.right; bx += 4) {
                uint8_t px[64];
                fmt::decodeBlock(f, row + size_t((bx - box.left) / 4) * bb, px);
                for (uint32_t y = 0; y < 4 && by + y < box.bottom; ++y)
                    for (uint32_t x = 0; x < 4 && bx + x < box.right; ++x)
                        std::memcpy(base + size_t(by + y) * lv.rowPitch + (bx + x) * 4, px + (y * 4 + x) * 4, 4);
            }
        }
        return;
    }
    size_t bytes = size_t(box.right - box.left) * t->texelBytes;
    for (uint32_t y = box.top; y < box.bottom; ++y)
        std::memcpy(base + size_t(y) * lv.rowPitch + size_t(box.left) * t->texelBytes,
                    src + size_t(y - box.top) * rowPitch, bytes);
}

} // namespace host::gpu
