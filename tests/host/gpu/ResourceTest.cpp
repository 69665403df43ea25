// Resources, views, maps, copies, formats and the refusal of bad input.
#include <cstring>

#include "GpuTestUtil.h"

namespace host::gpu::fmt { // internal helpers under test
bool bc7TablesConsistent();
float halfToFloat(uint16_t h);
uint16_t floatToHalf(float f);
} // namespace host::gpu::fmt

using namespace gputest;

namespace {

struct DeviceFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
        ctx = dev->immediateContext();
    }
    Ref<Texture2D> tex(Format f, uint32_t w, uint32_t h, Usage u = Usage::Default, uint32_t bind = kBindSampled,
                       uint32_t cpu = 0, const SubresourceData* init = nullptr) {
        TextureDesc d;
        d.width = w;
        d.height = h;
        d.format = f;
        d.usage = u;
        d.bind = bind;
        d.cpuAccess = cpu;
        Ref<Texture2D> t;
        EXPECT_EQ(dev->createTexture2D(d, init, &t), kOk) << dev->lastError();
        return t;
    }
    std::vector<uint8_t> readLevel(Texture2D* t) { // through a staging copy
        TextureDesc d = t->desc();
        d.usage = Usage::Staging;
        d.bind = 0;
        d.cpuAccess = kCpuRead;
        d.mipLevels = 1;
        if (formatIsBlock(d.format)) d.format = Format::Rgba8Unorm; // kept decoded
        Ref<Texture2D> st;
        EXPECT_EQ(dev->createTexture2D(d, nullptr, &st), kOk);
        EXPECT_EQ(ctx->copySubresourceRegion(st.get(), 0, 0, 0, 0, t, 0, nullptr), kOk);
        MappedSubresource m;
        EXPECT_EQ(ctx->map(st.get(), 0, MapKind::Read, 0, &m), kOk);
        uint32_t row = d.width * formatBytes(d.format);
        std::vector<uint8_t> out(size_t(row) * d.height);
        for (uint32_t y = 0; y < d.height; ++y)
            std::memcpy(&out[y * row], static_cast<uint8_t*>(m.data) + y * m.rowPitch, row);
        ctx->unmap(st.get(), 0);
        return out;
    }
    Ref<Device> dev;
    Context* ctx = nullptr;
};

} // namespace

TEST(GpuDevice, FeatureLevelChoice) {
    FeatureLevel got{};
    const FeatureLevel from111[] = {FeatureLevel::L11_1, FeatureLevel::L11_0, FeatureLevel::L10_1};
    Ref<Device> d;
    ASSERT_EQ(createDevice({}, from111, 3, &d, &got), kOk);
    EXPECT_EQ(got, FeatureLevel::L11_0);
    EXPECT_EQ(d->featureLevel(), FeatureLevel::L11_0);
    const FeatureLevel only111[] = {FeatureLevel::L11_1};
    EXPECT_EQ(createDevice({}, only111, 1, &d, &got), kErrUnsupported);
    const FeatureLevel bogus[] = {FeatureLevel(0x1234)};
    EXPECT_EQ(createDevice({}, bogus, 1, &d, &got), kErrInvalidArg);
}

TEST_F(DeviceFixture, FormatSupportAndMultisampleAnswers) {
    constexpr uint32_t kSurface = kSupportTexture2D | kSupportSample | kSupportRenderTarget | kSupportBlendable;
    struct Case {
        Format f;
        bool surface;
    } cases[] = {{Format::Rgba8Unorm, true},  {Format::R16Float, true},      {Format::R32Float, true},
                 {Format::R8Unorm, true},     {Format::Rg8Unorm, true},      {Format::Rgba16Float, true},
                 {Format::Rgba32Float, true}, {Format::Bgra4Unorm, true},    {Format::Bc3Unorm, false},
                 {Format::Bc7Unorm, false},   {Format::R24G8Typeless, false}};
    for (const Case& c : cases) {
        uint32_t flags = 0;
        ASSERT_EQ(dev->checkFormatSupport(c.f, &flags), kOk);
        EXPECT_EQ((flags & kSurface) == kSurface, c.surface) << int(c.f);
    }
    uint32_t flags = 0;
    EXPECT_TRUE(failed(dev->checkFormatSupport(Format::Unknown, &flags)));
    uint32_t levels = 9;
    EXPECT_EQ(dev->checkMultisampleQualityLevels(Format::Rgba8Unorm, 1, &levels), kOk);
    EXPECT_EQ(levels, 1u);
    for (uint32_t n : {2u, 4u, 8u, 16u}) {
        EXPECT_EQ(dev->checkMultisampleQualityLevels(Format::D24UnormS8Uint, n, &levels), kOk);
        EXPECT_EQ(levels, 0u);
    }
}

TEST_F(DeviceFixture, BadDescriptionsAreRefused) {
    struct BufCase {
        const char* what;
        BufferDesc d;
        bool init;
    } bufs[] = {{"zero size", {0, Usage::Default, kBindVertex, 0}, false},
                {"constant not multiple of 16", {20, Usage::Default, kBindConstant, 0}, false},
                {"constant too big", {65552, Usage::Default, kBindConstant, 0}, false},
                {"constant and vertex", {32, Usage::Default, kBindConstant | kBindVertex, 0}, false},
                {"dynamic with read", {64, Usage::Dynamic, kBindVertex, kCpuRead | kCpuWrite}, false},
                {"immutable without data", {64, Usage::Immutable, kBindVertex, 0}, false},
                {"staging with binding", {64, Usage::Staging, kBindVertex, kCpuRead}, false},
                {"default with cpu access", {64, Usage::Default, kBindVertex, kCpuWrite}, false},
                {"sampled buffer", {64, Usage::Default, kBindSampled, 0}, false}};
    for (const BufCase& c : bufs) {
        Ref<Buffer> b;
        EXPECT_EQ(dev->createBuffer(c.d, nullptr, &b), kErrInvalidArg) << c.what;
        EXPECT_FALSE(b) << c.what;
        EXPECT_STRNE(dev->lastError(), "") << c.what;
    }
    auto td = [](uint32_t w, uint32_t h, Format f, uint32_t bind, uint32_t mips = 1) {
        TextureDesc d;
        d.width = w;
        d.height = h;
        d.format = f;
        d.bind = bind;
        d.mipLevels = mips;
        return d;
    };
    struct TexCase {
        const char* what;
        TextureDesc d;
    } texs[] = {{"zero width", td(0, 4, Format::Rgba8Unorm, kBindSampled)},
                {"too large", td(16385, 4, Format::Rgba8Unorm, kBindSampled)},
                {"too many mips", td(8, 8, Format::Rgba8Unorm, kBindSampled, 5)},
                {"block target", td(8, 8, Format::Bc1Unorm, kBindTarget)},
                {"depth in colour format", td(8, 8, Format::Rgba8Unorm, kBindDepth)},
                {"vertex-only format", td(8, 8, Format::Rgb32Float, kBindSampled)},
                {"depth view format as texture", td(8, 8, Format::D24UnormS8Uint, kBindDepth)}};
    for (const TexCase& c : texs) {
        Ref<Texture2D> t;
        EXPECT_EQ(dev->createTexture2D(c.d, nullptr, &t), kErrInvalidArg) << c.what;
    }
    TextureDesc ms = td(8, 8, Format::Rgba8Unorm, kBindTarget);
    ms.samples = 4;
    Ref<Texture2D> t;
    EXPECT_EQ(dev->createTexture2D(ms, nullptr, &t), kErrInvalidArg);
    // Initial data with a row pitch too small for the level.
    std::vector<uint8_t> px(64 * 4);
    SubresourceData short_{px.data(), 8 * 4 - 1, 0};
    TextureDesc d8 = td(8, 8, Format::Rgba8Unorm, kBindSampled);
    EXPECT_EQ(dev->createTexture2D(d8, &short_, &t), kErrInvalidArg);
}

TEST_F(DeviceFixture, ViewsCheckFormatsAndMipRanges) {
    Ref<Texture2D> colour = tex(Format::Rgba8Unorm, 8, 8, Usage::Default, kBindSampled | kBindTarget);
    TextureDesc dd;
    dd.width = dd.height = 8;
    dd.format = Format::R24G8Typeless;
    dd.bind = kBindDepth | kBindSampled;
    Ref<Texture2D> depth;
    ASSERT_EQ(dev->createTexture2D(dd, nullptr, &depth), kOk);
    Ref<TextureView> sv;
    Ref<TargetView> tv;
    Ref<DepthView> dv;
    TextureViewDesc wrongFormat{Format::R8Unorm, 0, ~0u}, pastEnd{Format::Unknown, 1, ~0u},
        tooMany{Format::Unknown, 0, 2};
    EXPECT_EQ(dev->createTextureView(colour.get(), &wrongFormat, &sv), kErrInvalidArg);
    EXPECT_EQ(dev->createTextureView(colour.get(), &pastEnd, &sv), kErrInvalidArg);
    EXPECT_EQ(dev->createTextureView(colour.get(), &tooMany, &sv), kErrInvalidArg);
    EXPECT_EQ(dev->createTextureView(depth.get(), nullptr, &sv), kErrInvalidArg); // depth needs the R24 format
    TextureViewDesc r24{Format::R24UnormX8Typeless, 0, ~0u};
    EXPECT_EQ(dev->createTextureView(depth.get(), &r24, &sv), kOk);
    EXPECT_EQ(dev->createDepthView(colour.get(), nullptr, &dv), kErrInvalidArg);
    EXPECT_EQ(dev->createDepthView(depth.get(), nullptr, &dv), kOk);
    EXPECT_EQ(dev->createTargetView(depth.get(), nullptr, &tv), kErrInvalidArg);
    TargetViewDesc badMip{Format::Unknown, 3};
    EXPECT_EQ(dev->createTargetView(colour.get(), &badMip, &tv), kErrInvalidArg);
    Ref<Texture2D> sampledOnly = tex(Format::Rgba8Unorm, 4, 4);
    EXPECT_EQ(dev->createTargetView(sampledOnly.get(), nullptr, &tv), kErrInvalidArg);
}

TEST_F(DeviceFixture, MapKindsFollowUsage) {
    BufferDesc dyn{256, Usage::Dynamic, kBindVertex, kCpuWrite};
    BufferDesc def{256, Usage::Default, kBindVertex, 0};
    BufferDesc stg{256, Usage::Staging, 0, kCpuRead | kCpuWrite};
    Ref<Buffer> d, f, s;
    ASSERT_EQ(dev->createBuffer(dyn, nullptr, &d), kOk);
    ASSERT_EQ(dev->createBuffer(def, nullptr, &f), kOk);
    ASSERT_EQ(dev->createBuffer(stg, nullptr, &s), kOk);
    MappedSubresource m;
    EXPECT_EQ(ctx->map(d.get(), 0, MapKind::WriteDiscard, 0, &m), kOk);
    std::memset(m.data, 7, 256);
    EXPECT_EQ(ctx->map(d.get(), 0, MapKind::WriteNoOverwrite, 0, &m), kErrInvalidCall); // already mapped
    ctx->unmap(d.get(), 0);
    EXPECT_EQ(ctx->map(d.get(), 0, MapKind::WriteNoOverwrite, 0, &m), kOk);
    EXPECT_EQ(static_cast<uint8_t*>(m.data)[255], 7); // no-overwrite keeps what was written
    ctx->unmap(d.get(), 0);
    EXPECT_EQ(ctx->map(d.get(), 0, MapKind::Write, 0, &m), kErrInvalidArg);
    EXPECT_EQ(ctx->map(d.get(), 1, MapKind::WriteDiscard, 0, &m), kErrInvalidArg);
    EXPECT_EQ(ctx->map(f.get(), 0, MapKind::WriteDiscard, 0, &m), kErrInvalidArg);
    EXPECT_EQ(ctx->map(s.get(), 0, MapKind::ReadWrite, 0, &m), kOk);
    ctx->unmap(s.get(), 0);
    EXPECT_EQ(ctx->map(s.get(), 0, MapKind::Read, 0x7, &m), kErrInvalidArg); // unknown flags
}

TEST_F(DeviceFixture, UpdatesAndCopiesStayInBounds) {
    Ref<Texture2D> t = tex(Format::Rgba8Unorm, 8, 8);
    std::vector<uint32_t> px(64, 0xFF0000FFu);
    struct Case {
        const char* what;
        Box box;
        uint32_t pitch;
        Result want;
    } cases[] = {{"whole", {0, 0, 0, 8, 8, 1}, 32, kOk},
                 {"right past edge", {4, 0, 0, 9, 2, 1}, 32, kErrInvalidArg},
                 {"bottom past edge", {0, 6, 0, 2, 9, 1}, 32, kErrInvalidArg},
                 {"inverted", {5, 0, 0, 4, 2, 1}, 32, kErrInvalidArg},
                 {"depth slice", {0, 0, 1, 2, 2, 2}, 32, kErrInvalidArg},
                 {"pitch too small", {0, 0, 0, 4, 4, 1}, 15, kErrInvalidArg},
                 {"empty", {3, 3, 0, 3, 5, 1}, 0, kOk}};
    for (const Case& c : cases)
        EXPECT_EQ(ctx->updateSubresource(t.get(), 0, &c.box, px.data(), c.pitch, 0), c.want) << c.what;
    EXPECT_EQ(ctx->updateSubresource(t.get(), 1, nullptr, px.data(), 32, 0), kErrInvalidArg);

    // A sub-rectangle copy lands where asked, nothing else moves.
    Ref<Texture2D> dst = tex(Format::Rgba8Unorm, 8, 8);
    Box src{2, 2, 0, 5, 4, 1};
    std::vector<uint32_t> grad(64);
    for (uint32_t i = 0; i < 64; ++i) grad[i] = i;
    ASSERT_EQ(ctx->updateSubresource(t.get(), 0, nullptr, grad.data(), 32, 0), kOk);
    ASSERT_EQ(ctx->copySubresourceRegion(dst.get(), 0, 4, 5, 0, t.get(), 0, &src), kOk);
    std::vector<uint8_t> got = readLevel(dst.get());
    uint32_t w[64];
    std::memcpy(w, got.data(), 256);
    EXPECT_EQ(w[5 * 8 + 4], 2u * 8 + 2);
    EXPECT_EQ(w[6 * 8 + 6], 3u * 8 + 4);
    EXPECT_EQ(w[5 * 8 + 3], 0u);
    EXPECT_EQ(w[7 * 8 + 4], 0u);
    EXPECT_EQ(ctx->copySubresourceRegion(dst.get(), 0, 6, 5, 0, t.get(), 0, &src), kErrInvalidArg); // off the right
    Box past{6, 6, 0, 9, 8, 1};
    EXPECT_EQ(ctx->copySubresourceRegion(dst.get(), 0, 0, 0, 0, t.get(), 0, &past), kErrInvalidArg);
    Ref<Texture2D> other = tex(Format::R8Unorm, 8, 8);
    EXPECT_EQ(ctx->copyResource(other.get(), t.get()), kErrInvalidArg);
    EXPECT_EQ(ctx->copySubresourceRegion(t.get(), 0, 0, 0, 0, t.get(), 0, nullptr), kErrInvalidArg);

    BufferDesc bd{64, Usage::Default, kBindVertex, 0};
    Ref<Buffer> b;
    ASSERT_EQ(dev->createBuffer(bd, nullptr, &b), kOk);
    Box bb{60, 0, 0, 65, 1, 1};
    EXPECT_EQ(ctx->updateSubresource(b.get(), 0, &bb, px.data(), 0, 0), kErrInvalidArg);
}

// Depth in the low 24 bits, stencil in the top 8, through staging read and read-write maps.
TEST_F(DeviceFixture, DepthStagingWords) {
    TextureDesc dd;
    dd.width = dd.height = 2;
    dd.format = Format::R24G8Typeless;
    dd.bind = kBindDepth;
    Ref<Texture2D> depth;
    ASSERT_EQ(dev->createTexture2D(dd, nullptr, &depth), kOk);
    Ref<DepthView> dv;
    ASSERT_EQ(dev->createDepthView(depth.get(), nullptr, &dv), kOk);
    ctx->clearDepthStencil(dv.get(), kClearDepth | kClearStencil, 0.5f, 7);
    ctx->clearDepthStencil(dv.get(), kClearStencil, 0.9f, 9); // depth untouched
    TextureDesc sd = dd;
    sd.usage = Usage::Staging;
    sd.bind = 0;
    sd.cpuAccess = kCpuRead | kCpuWrite;
    Ref<Texture2D> st;
    ASSERT_EQ(dev->createTexture2D(sd, nullptr, &st), kOk);
    ASSERT_EQ(ctx->copyResource(st.get(), depth.get()), kOk);
    MappedSubresource m;
    ASSERT_EQ(ctx->map(st.get(), 0, MapKind::ReadWrite, 0, &m), kOk);
    uint32_t word;
    std::memcpy(&word, m.data, 4);
    EXPECT_EQ(word, 0x09800000u);
    word = 0x05FFFFFFu;
    std::memcpy(m.data, &word, 4);
    ctx->unmap(st.get(), 0);
    ASSERT_EQ(ctx->copyResource(depth.get(), st.get()), kOk);
    ASSERT_EQ(ctx->copyResource(st.get(), depth.get()), kOk);
    ASSERT_EQ(ctx->map(st.get(), 0, MapKind::Read, 0, &m), kOk);
    std::memcpy(&word, m.data, 4);
    EXPECT_EQ(word, 0x05FFFFFFu);
    ctx->unmap(st.get(), 0);
}

TEST_F(DeviceFixture, BlockFormatsDecodeOnUpload) {
    EXPECT_TRUE(host::gpu::fmt::bc7TablesConsistent());
    // BC1: red and blue endpoints; texel indices 0, 1, 2, 3 along the first row.
    uint8_t bc1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // BC2: explicit alpha 0x3 for texel 0, colour block in 4-colour mode.
    uint8_t bc2[16] = {0x03, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // BC3: alpha endpoints 255, 0 with the 8-value ramp; texel 0 index 1 (0), texel 1 index 2 (6/7).
    uint8_t bc3[16] = {255, 0, 0x11, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    // BC7 mode 6: endpoints 0 (p 0) and 127 (p 1) on every channel; texel 1 index 15.
    uint8_t bc7[16] = {};
    {
        uint32_t pos = 0;
        auto put = [&](uint32_t v, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i, ++pos) bc7[pos / 8] |= uint8_t(((v >> i) & 1) << (pos % 8));
        };
        put(1u << 6, 7);
        for (int c = 0; c < 4; ++c) {
            put(0, 7);
            put(127, 7);
        }
        put(0, 1);
        put(1, 1);
        put(0, 3);  // texel 0 (anchor, 3 bits)
        put(15, 4); // texel 1
    }
    struct Case {
        Format f;
        const uint8_t* block;
        uint8_t texel0[4];
        uint8_t texel1[4];
    } cases[] = {{Format::Bc1Unorm, bc1, {255, 0, 0, 255}, {0, 0, 255, 255}},
                 {Format::Bc2Unorm, bc2, {255, 0, 0, 51}, {255, 0, 0, 0}},
                 {Format::Bc3Unorm, bc3, {0, 0, 0, 0}, {0, 0, 0, 255}},
                 {Format::Bc7Unorm, bc7, {0, 0, 0, 0}, {255, 255, 255, 255}}};
    cases[2].texel0[0] = 255; // BC3 colour: red for index 0
    cases[2].texel1[0] = 255;
    cases[2].texel1[3] = 218;
    for (const Case& c : cases) {
        SubresourceData init{c.block, formatBytes(c.f), 0};
        Ref<Texture2D> t = tex(c.f, 4, 4, Usage::Default, kBindSampled, 0, &init);
        std::vector<uint8_t> px = readLevel(t.get());
        EXPECT_EQ(0, std::memcmp(&px[0], c.texel0, 4))
            << int(c.f) << " texel 0: " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]) << "," << int(px[3]);
        EXPECT_EQ(0, std::memcmp(&px[4], c.texel1, 4))
            << int(c.f) << " texel 1: " << int(px[4]) << "," << int(px[5]) << "," << int(px[6]) << "," << int(px[7]);
    }
    // Block updates must be aligned to blocks.
    Ref<Texture2D> t = tex(Format::Bc1Unorm, 8, 8);
    Box unaligned{2, 0, 0, 6, 4, 1};
    EXPECT_EQ(ctx->updateSubresource(t.get(), 0, &unaligned, bc1, 8, 0), kErrInvalidArg);
}

TEST(GpuFormats, HalfFloatConversions) {
    struct Case {
        float f;
        uint16_t h;
        bool exact;
    } cases[] = {{0.0f, 0x0000, true},          {-0.0f, 0x8000, true},          {1.0f, 0x3C00, true},
                 {-2.0f, 0xC000, true},         {65504.0f, 0x7BFF, true},       {1e6f, 0x7C00, false},
                 {5.9604645e-8f, 0x0001, true}, {6.1035156e-5f, 0x0400, true},  {0.33333334f, 0x3555, false},
                 {1.0009766f, 0x3C01, true},    {1.00048828125f, 0x3C00, false} /* tie rounds to even */};
    for (const Case& c : cases) {
        EXPECT_EQ(host::gpu::fmt::floatToHalf(c.f), c.h) << c.f;
        if (c.exact) {
            EXPECT_EQ(host::gpu::fmt::halfToFloat(c.h), c.f) << c.h;
        }
    }
}
