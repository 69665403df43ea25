#include "GpuTestUtil.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace gputest {

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

bool readPng(const std::string& path, Image* out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGBA;
    out->width = img.width;
    out->height = img.height;
    out->rgba.resize(size_t(PNG_IMAGE_SIZE(img)));
    if (!png_image_finish_read(&img, nullptr, out->rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Image& im) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = im.width;
    img.height = im.height;
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path.c_str(), 0, im.rgba.data(), 0, nullptr) != 0;
}

::testing::AssertionResult matchesGolden(const std::string& name, const Image& img) {
    std::string path = std::string(KW_GPU_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("KW_UPDATE_GOLDENS");
    if (update && *update && *update != '0') {
        if (!writePng(path, img)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    Image want;
    if (!readPng(path, &want)) return ::testing::AssertionFailure() << "missing golden " << path;
    if (want.width != img.width || want.height != img.height)
        return ::testing::AssertionFailure() << name << ": size " << img.width << "x" << img.height << ", golden "
                                             << want.width << "x" << want.height;
    size_t diff = 0, first = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4)
        if (std::memcmp(&img.rgba[i], &want.rgba[i], 4) != 0 && diff++ == 0) first = i / 4;
    if (diff == 0) return ::testing::AssertionSuccess();
    writePng(name + ".actual.png", img);
    return ::testing::AssertionFailure() << name << ": " << diff << " pixels differ, first at (" << first % img.width
                                         << ", " << first / img.width << "); wrote " << name << ".actual.png";
}

namespace {

// Sprite vertex program: position by the matrix rows in constant slot 0.
const SignatureEntry kSpriteInputs[] = {{"TEXCOORD", 0, 0}, {"COLOR", 0, 1}, {"POSITION", 0, 2}};
const SignatureEntry kColourInputs[] = {{"POSITION", 0, 0}, {"COLOR", 0, 1}};

void transform(const VertexBatch& b, int posReg) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (b.constants[0].data && b.constants[0].size >= 64) std::memcpy(m, b.constants[0].data, 64);
    for (int i = 0; i < b.count; ++i) {
        const float* p = b.in[posReg][i];
        float v[4] = {p[0], p[1], p[2], 1.0f};
        for (int r = 0; r < 4; ++r)
            b.out[0][i][r] = ((m[4 * r] * v[0] + m[4 * r + 1] * v[1]) + m[4 * r + 2] * v[2]) + m[4 * r + 3] * v[3];
    }
}

void spriteVs(const VertexBatch& b, const void*) {
    transform(b, 2);
    for (int i = 0; i < b.count; ++i) {
        std::memcpy(b.out[1][i], b.in[1][i], 16);
        std::memcpy(b.out[2][i], b.in[0][i], 16);
    }
}
void colourVs(const VertexBatch& b, const void*) {
    transform(b, 0);
    for (int i = 0; i < b.count; ++i) std::memcpy(b.out[1][i], b.in[1][i], 16);
}

uint32_t unorm8(float f) { return !(f > 0.0f) ? 0 : f >= 1.0f ? 255 : uint32_t(f * 255.0f + 0.5f); }

// Texture times vertex colour, in bytes: the shape of the runner's textured shader.
void spritePs(PixelBatch& b, const void*) {
    const int n = b.quads * 4;
    uint32_t tex[256];
    sampleBatchPacked(b, 0, b.in[1][0], b.in[1][1], tex);
    for (int l = 0; l < n; ++l) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            uint32_t t = (tex[l] >> (8 * c)) & 255;
            out |= ((t * unorm8(b.in[0][c][l]) + 127) / 255) << (8 * c);
        }
        b.outPacked[0][l] = out;
    }
}
void colourPs(PixelBatch& b, const void*) {
    const int n = b.quads * 4;
    for (int c = 0; c < 4; ++c) std::memcpy(b.out[0][c], b.in[0][c], sizeof(float) * size_t(n));
}

} // namespace

static DeviceOptions optionsOf(int threads, bool reference) {
    DeviceOptions opt;
    opt.threads = threads;
    opt.referencePaths = reference;
    return opt;
}

Scene::Scene(uint32_t w, uint32_t h, int threads, bool reference) : Scene(w, h, optionsOf(threads, reference)) {}

Scene::Scene(uint32_t w, uint32_t h, const DeviceOptions& opt, PixelProgramKind spriteKind) : width_(w), height_(h) {
    EXPECT_EQ(createDevice(opt, nullptr, 0, &device_, nullptr), kOk);
    ctx_ = device_->immediateContext();
    TextureDesc td;
    td.width = w;
    td.height = h;
    td.format = Format::Rgba8Unorm;
    td.bind = kBindTarget | kBindSampled;
    Ref<Texture2D> t;
    EXPECT_EQ(device_->createTexture2D(td, nullptr, &target_), kOk);
    EXPECT_EQ(device_->createTargetView(target_.get(), nullptr, &targetView_), kOk);

    NativeVertexProgramDesc vd{spriteVs, nullptr, kSpriteInputs, 3, 3};
    EXPECT_EQ(device_->createNativeVertexProgram(vd, &spriteVs_), kOk);
    NativeVertexProgramDesc cd{colourVs, nullptr, kColourInputs, 2, 2};
    EXPECT_EQ(device_->createNativeVertexProgram(cd, &colourVs_), kOk);
    NativePixelProgramDesc pd{spritePs, nullptr, 2, 1, true};
    pd.independentLanes = true; // so that sprites take the row-span path
    pd.kind = spriteKind;
    EXPECT_EQ(device_->createNativePixelProgram(pd, &spritePs_), kOk);
    NativePixelProgramDesc pc{colourPs, nullptr, 1, 1, false};
    EXPECT_EQ(device_->createNativePixelProgram(pc, &colourPs_), kOk);
    InputElement se[] = {{"TEXCOORD", 0, Format::Rg32Float, 0, 0},
                         {"COLOR", 0, Format::Rgba8Unorm, 0, 8},
                         {"POSITION", 0, Format::Rgb32Float, 0, 12}};
    EXPECT_EQ(device_->createInputLayout(se, 3, spriteVs_.get(), &spriteLayout_), kOk);
    InputElement ce[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0}, {"COLOR", 0, Format::Rgba8Unorm, 0, 12}};
    EXPECT_EQ(device_->createInputLayout(ce, 2, colourVs_.get(), &colourLayout_), kOk);

    BufferDesc bd;
    bd.size = 1 << 20;
    bd.usage = Usage::Dynamic;
    bd.bind = kBindVertex;
    bd.cpuAccess = kCpuWrite;
    EXPECT_EQ(device_->createBuffer(bd, nullptr, &vb_), kOk);
    BufferDesc pdsc;
    pdsc.size = 64;
    pdsc.bind = kBindConstant;
    EXPECT_EQ(device_->createBuffer(pdsc, nullptr, &proj_), kOk);
    resetTarget();
    ctx_->setTopology(Topology::TriangleList);
}

void Scene::projection(uint32_t w, uint32_t h) {
    float m[16] = {2.0f / float(w), 0, 0, -1, 0, -2.0f / float(h), 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(ctx_->updateSubresource(proj_.get(), 0, nullptr, m, 0, 0), kOk);
    Buffer* b = proj_.get();
    ctx_->setVertexConstants(0, 1, &b);
}

void Scene::setTarget(TargetView* rt, DepthView* ds, uint32_t w, uint32_t h) {
    ctx_->setRenderTargets(rt ? 1 : 0, &rt, ds);
    Viewport vp{0, 0, float(w), float(h), 0, 1};
    ctx_->setViewports(1, &vp);
    projection(w, h);
}
void Scene::resetTarget() { setTarget(targetView_.get(), nullptr, width_, height_); }

void Scene::clear(uint32_t c) {
    float f[4] = {float(c & 255) / 255.0f, float(c >> 8 & 255) / 255.0f, float(c >> 16 & 255) / 255.0f,
                  float(c >> 24) / 255.0f};
    ctx_->clearTarget(targetView_.get(), f);
}

Ref<Texture2D> Scene::texture(uint32_t w, uint32_t h, const std::vector<uint32_t>& px, uint32_t mips) {
    TextureDesc td;
    td.width = w;
    td.height = h;
    td.mipLevels = mips;
    td.format = Format::Rgba8Unorm;
    td.bind = kBindSampled;
    std::vector<SubresourceData> init(mips);
    // Further levels (when asked for) take the same pixels' top-left corner: tests fill them.
    for (uint32_t i = 0; i < mips; ++i) init[i] = {px.data(), w * 4, 0};
    Ref<Texture2D> t;
    EXPECT_EQ(device_->createTexture2D(td, init.data(), &t), kOk);
    return t;
}

Ref<TextureView> Scene::view(Texture2D* t) {
    Ref<TextureView> v;
    EXPECT_EQ(device_->createTextureView(t, nullptr, &v), kOk);
    return v;
}

Ref<Buffer> Scene::constants(const void* data, uint32_t size) {
    BufferDesc bd;
    bd.size = size;
    bd.bind = kBindConstant;
    SubresourceData init{data, 0, 0};
    Ref<Buffer> b;
    EXPECT_EQ(device_->createBuffer(bd, &init, &b), kOk);
    return b;
}

Ref<SamplerState> Scene::sampler(FilterMode f, AddressMode a) {
    SamplerDesc sd;
    sd.minFilter = sd.magFilter = sd.mipFilter = f;
    sd.addressU = sd.addressV = a;
    Ref<SamplerState> s;
    EXPECT_EQ(device_->createSamplerState(sd, &s), kOk);
    return s;
}

Ref<BlendState> Scene::blend(const TargetBlend& b) {
    BlendDesc bd;
    bd.target[0] = b;
    Ref<BlendState> s;
    EXPECT_EQ(device_->createBlendState(bd, &s), kOk);
    return s;
}

void Scene::useSprites() {
    ctx_->setVertexProgram(spriteVs_.get());
    ctx_->setPixelProgram(spritePs_.get());
    ctx_->setInputLayout(spriteLayout_.get());
}
void Scene::useColour() {
    ctx_->setVertexProgram(colourVs_.get());
    ctx_->setPixelProgram(colourPs_.get());
    ctx_->setInputLayout(colourLayout_.get());
}

template <class V>
static void drawVertices(Context* ctx, Buffer* vb, Topology t, const std::vector<V>& v) {
    MappedSubresource m;
    ASSERT_EQ(ctx->map(vb, 0, MapKind::WriteDiscard, 0, &m), kOk);
    std::memcpy(m.data, v.data(), v.size() * sizeof(V));
    ctx->unmap(vb, 0);
    uint32_t stride = sizeof(V), offset = 0;
    ctx->setVertexBuffers(0, 1, &vb, &stride, &offset);
    ctx->setTopology(t);
    ASSERT_EQ(ctx->draw(uint32_t(v.size()), 0), kOk);
}

void Scene::drawSprites(Topology t, const std::vector<SpriteVertex>& v) { drawVertices(ctx_, vb_.get(), t, v); }
void Scene::drawColour(Topology t, const std::vector<ColourVertex>& v) { drawVertices(ctx_, vb_.get(), t, v); }

void Scene::quad(std::vector<SpriteVertex>& out, float x0, float y0, float x1, float y1, uint32_t c, float u0, float v0,
                 float u1, float v1) {
    SpriteVertex a{u0, v0, c, x0, y0, 0}, b{u1, v0, c, x1, y0, 0}, d{u1, v1, c, x1, y1, 0}, e{u0, v1, c, x0, y1, 0};
    out.insert(out.end(), {a, b, d, a, d, e});
}

Image Scene::read(Texture2D* t, uint32_t mip) {
    TextureDesc d = t->desc();
    d.width = std::max(1u, d.width >> mip);
    d.height = std::max(1u, d.height >> mip);
    d.mipLevels = 1;
    d.usage = Usage::Staging;
    d.bind = 0;
    d.cpuAccess = kCpuRead;
    Ref<Texture2D> staging;
    Image img;
    EXPECT_EQ(device_->createTexture2D(d, nullptr, &staging), kOk);
    EXPECT_EQ(ctx_->copySubresourceRegion(staging.get(), 0, 0, 0, 0, t, mip, nullptr), kOk);
    MappedSubresource m;
    EXPECT_EQ(ctx_->map(staging.get(), 0, MapKind::Read, 0, &m), kOk);
    img.width = d.width;
    img.height = d.height;
    img.rgba.resize(size_t(d.width) * d.height * 4);
    for (uint32_t y = 0; y < d.height; ++y)
        std::memcpy(&img.rgba[size_t(y) * d.width * 4], static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch,
                    d.width * 4);
    ctx_->unmap(staging.get(), 0);
    if (d.format == Format::Bgra8Unorm)
        for (size_t i = 0; i < img.rgba.size(); i += 4) std::swap(img.rgba[i], img.rgba[i + 2]);
    return img;
}

TargetBlend blendOf(BlendFactor s, BlendFactor d, BlendOp op, uint8_t mask) {
    TargetBlend b;
    b.enable = true;
    b.src = s;
    b.dst = d;
    b.op = op;
    b.srcAlpha = s == BlendFactor::InvSrcColor ? BlendFactor::InvSrcAlpha : s;
    b.dstAlpha = d == BlendFactor::InvSrcColor ? BlendFactor::InvSrcAlpha : d;
    b.opAlpha = op;
    b.writeMask = mask;
    return b;
}

} // namespace gputest
