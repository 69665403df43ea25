// Small scenes drawn through the device and compared byte for byte with PNG files.
#include <cmath>
#include <random>

#include "GpuTestUtil.h"
#include "tools/shaderasm/Assembler.h"

using namespace gputest;

namespace {

std::vector<uint32_t> checker(uint32_t w, uint32_t h, uint32_t a, uint32_t b, uint32_t cell) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) px[y * w + x] = ((x / cell + y / cell) & 1) ? b : a;
    return px;
}

// A 16x16 ball: colour gradient, soft alpha edge.
std::vector<uint32_t> ball() {
    std::vector<uint32_t> px(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float dx = float(x) - 7.5f, dy = float(y) - 7.5f, r = std::sqrt(dx * dx + dy * dy);
            uint8_t a = r < 5.0f ? 255 : r < 8.0f ? uint8_t(255.0f * (8.0f - r) / 3.0f) : 0;
            px[size_t(y * 16 + x)] = rgba(uint8_t(64 + x * 12), uint8_t(255 - y * 12), 160, a);
        }
    return px;
}

std::vector<uint8_t> assembled(const char* text) {
    std::vector<uint8_t> blob;
    std::string err;
    EXPECT_TRUE(shaderasm::assemble(text, &blob, &err)) << err;
    return blob;
}

} // namespace

TEST(GpuGolden, BlendModes) {
    Scene s(128, 64);
    s.clear(rgba(40, 40, 40));
    // Background: a colour-gradient band so that every mode has something to mix with.
    s.useColour();
    std::vector<ColourVertex> bg = {{0, 0, 0, rgba(255, 0, 0)},    {128, 0, 0, rgba(0, 0, 255)},
                                    {128, 64, 0, rgba(0, 255, 0)}, {0, 0, 0, rgba(255, 0, 0)},
                                    {128, 64, 0, rgba(0, 255, 0)}, {0, 64, 0, rgba(255, 255, 255, 128)}};
    s.drawColour(Topology::TriangleList, bg);
    s.useSprites();
    Ref<Texture2D> tex = s.texture(16, 16, ball());
    Ref<TextureView> view = s.view(tex.get());
    Ref<SamplerState> point = s.sampler(FilterMode::Point);
    TextureView* v = view.get();
    SamplerState* sp = point.get();
    s.context()->setPixelTextures(0, 1, &v);
    s.context()->setPixelSamplers(0, 1, &sp);
    TargetBlend modes[8] = {
        blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha), // normal
        blendOf(BlendFactor::SrcAlpha, BlendFactor::One),         // additive
        blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcColor), // "max"
        blendOf(BlendFactor::Zero, BlendFactor::InvSrcColor),     // "subtract"
        TargetBlend{},                                            // opaque
        blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, BlendOp::Add, kMaskRed | kMaskAlpha),
        blendOf(BlendFactor::One, BlendFactor::One, BlendOp::RevSubtract),
        blendOf(BlendFactor::One, BlendFactor::One, BlendOp::Max)};
    for (int i = 0; i < 8; ++i) {
        Ref<BlendState> b = s.blend(modes[i]);
        s.context()->setBlendState(b.get(), nullptr, ~0u);
        std::vector<SpriteVertex> q;
        float x = float(i % 4) * 32 + 2, y = float(i / 4) * 32 + 2;
        s.quad(q, x, y, x + 28, y + 28, rgba(255, 255, 255));
        s.drawSprites(Topology::TriangleList, q);
    }
    EXPECT_TRUE(matchesGolden("blend_modes", s.read()));
}

TEST(GpuGolden, TintedSprites) {
    Scene s(64, 64);
    s.clear(rgba(20, 30, 60));
    s.useSprites();
    Ref<Texture2D> tex = s.texture(16, 16, ball());
    Ref<Texture2D> chk = s.texture(8, 8, checker(8, 8, rgba(255, 255, 255), rgba(90, 90, 90, 200), 2));
    Ref<TextureView> ballView = s.view(tex.get()), chkView = s.view(chk.get());
    Ref<SamplerState> wrap = s.sampler(FilterMode::Point, AddressMode::Wrap);
    Ref<SamplerState> linear = s.sampler(FilterMode::Linear, AddressMode::Clamp);
    Ref<BlendState> normal = s.blend(blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha));
    s.context()->setBlendState(normal.get(), nullptr, ~0u);
    SamplerState* sp = wrap.get();
    s.context()->setPixelSamplers(0, 1, &sp);
    TextureView* v = chkView.get();
    s.context()->setPixelTextures(0, 1, &v);
    std::vector<SpriteVertex> q;
    s.quad(q, 4, 4, 60, 28, rgba(255, 200, 120), 0, 0, 3, 1.5f); // wrapped, tinted
    s.drawSprites(Topology::TriangleList, q);
    v = ballView.get();
    s.context()->setPixelTextures(0, 1, &v);
    q.clear();
    s.quad(q, 6, 20, 30, 44, rgba(255, 255, 255));
    s.quad(q, 18, 26, 42, 50, rgba(255, 80, 80, 160));    // half-transparent tint over the first
    s.quad(q, 40, 36, 56.5f, 52.5f, rgba(120, 255, 120)); // sub-pixel placement
    s.drawSprites(Topology::TriangleList, q);
    // A rotated, linearly filtered sprite as a strip, with a colour gradient across it.
    sp = linear.get();
    s.context()->setPixelSamplers(0, 1, &sp);
    float cx = 44, cy = 18, r = 12, a = 0.5f;
    auto corner = [&](float du, float dv, uint32_t c) {
        float x = (du - 0.5f) * 2 * r, y = (dv - 0.5f) * 2 * r;
        return SpriteVertex{du, dv, c, cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a),
                            0};
    };
    std::vector<SpriteVertex> strip = {corner(0, 0, rgba(255, 0, 0)), corner(1, 0, rgba(0, 255, 0)),
                                       corner(0, 1, rgba(0, 0, 255)), corner(1, 1, rgba(255, 255, 255))};
    s.drawSprites(Topology::TriangleStrip, strip);
    EXPECT_TRUE(matchesGolden("tinted_sprites", s.read()));
}

TEST(GpuGolden, LinesPointsAndWireframe) {
    Scene s(64, 64);
    s.clear(rgba(0, 0, 0));
    s.useColour();
    std::vector<ColourVertex> lines;
    for (int i = 0; i < 16; ++i) {
        float a = float(i) * 3.14159265f / 8.0f;
        lines.push_back({32, 32, 0, rgba(255, 255, 255)});
        lines.push_back(
            {32 + 30 * std::cos(a), 32 + 30 * std::sin(a), 0, rgba(uint8_t(i * 16), 255, uint8_t(255 - i * 16))});
    }
    s.drawColour(Topology::LineList, lines);
    std::vector<ColourVertex> strip = {{2.5f, 2.5f, 0, rgba(255, 0, 0)},
                                       {20.5f, 2.5f, 0, rgba(255, 255, 0)},
                                       {20.5f, 12.5f, 0, rgba(0, 255, 0)},
                                       {2.5f, 12.5f, 0, rgba(0, 0, 255)},
                                       {2.5f, 2.5f, 0, rgba(255, 0, 0)}};
    s.drawColour(Topology::LineStrip, strip);
    std::vector<ColourVertex> points;
    for (int i = 0; i < 8; ++i) points.push_back({float(44 + i * 2) + 0.5f, 58.5f, 0, rgba(255, 0, 255)});
    s.drawColour(Topology::PointList, points);
    RasterizerDesc rd;
    rd.fill = FillMode::Wireframe;
    rd.cull = CullMode::None;
    Ref<RasterizerState> wire;
    ASSERT_EQ(s.device()->createRasterizerState(rd, &wire), kOk);
    s.context()->setRasterizerState(wire.get());
    std::vector<ColourVertex> tri = {
        {4, 40, 0, rgba(0, 255, 255)}, {24, 44, 0, rgba(0, 255, 255)}, {10, 60, 0, rgba(0, 255, 255)}};
    s.drawColour(Topology::TriangleList, tri);
    EXPECT_TRUE(matchesGolden("lines", s.read()));
}

TEST(GpuGolden, ScissorAndViewport) {
    Scene s(64, 64);
    s.clear(rgba(0, 0, 0));
    s.useColour();
    RasterizerDesc rd;
    rd.scissor = true;
    rd.cull = CullMode::None;
    Ref<RasterizerState> rs;
    ASSERT_EQ(s.device()->createRasterizerState(rd, &rs), kOk);
    s.context()->setRasterizerState(rs.get());
    Rect sc{10, 6, 41, 30};
    s.context()->setScissorRects(1, &sc);
    std::vector<ColourVertex> full = {{0, 0, 0, rgba(255, 0, 0)},   {64, 0, 0, rgba(0, 255, 0)},
                                      {64, 64, 0, rgba(0, 0, 255)}, {0, 0, 0, rgba(255, 0, 0)},
                                      {64, 64, 0, rgba(0, 0, 255)}, {0, 64, 0, rgba(255, 255, 0)}};
    s.drawColour(Topology::TriangleList, full);
    // A viewport in the lower-right quarter: the same full-target quad lands scaled inside it.
    Rect all{0, 0, 64, 64};
    s.context()->setScissorRects(1, &all);
    Viewport vp{36, 36, 24, 24, 0, 1};
    s.context()->setViewports(1, &vp);
    s.drawColour(Topology::TriangleList, full);
    EXPECT_TRUE(matchesGolden("scissor_viewport", s.read()));
}

TEST(GpuGolden, RenderToTextureThenSample) {
    Scene s(64, 64);
    TextureDesc td;
    td.width = td.height = 16;
    td.format = Format::Rgba8Unorm;
    td.bind = kBindTarget | kBindSampled;
    Ref<Texture2D> rtTex;
    ASSERT_EQ(s.device()->createTexture2D(td, nullptr, &rtTex), kOk);
    Ref<TargetView> rtv;
    ASSERT_EQ(s.device()->createTargetView(rtTex.get(), nullptr, &rtv), kOk);
    Ref<TextureView> srv = s.view(rtTex.get());

    // While it is a target its view cannot be bound for sampling.
    s.setTarget(rtv.get(), nullptr, 16, 16);
    TextureView* v = srv.get();
    s.context()->setPixelTextures(0, 1, &v);
    float c[4] = {0.1f, 0.2f, 0.4f, 1.0f};
    s.context()->clearTarget(rtv.get(), c);
    s.useColour();
    std::vector<ColourVertex> tri = {
        {1, 1, 0, rgba(255, 0, 0)}, {15, 4, 0, rgba(0, 255, 0)}, {5, 15, 0, rgba(255, 255, 0)}};
    s.drawColour(Topology::TriangleList, tri);

    s.resetTarget();
    s.clear(rgba(0, 0, 0));
    s.useSprites();
    s.context()->setPixelTextures(0, 1, &v); // now allowed
    Ref<SamplerState> point = s.sampler(FilterMode::Point), linear = s.sampler(FilterMode::Linear);
    std::vector<SpriteVertex> q;
    SamplerState* sp = point.get();
    s.context()->setPixelSamplers(0, 1, &sp);
    s.quad(q, 0, 0, 32, 64, rgba(255, 255, 255), 0, 0, 0.5f, 1);
    s.drawSprites(Topology::TriangleList, q);
    q.clear();
    sp = linear.get();
    s.context()->setPixelSamplers(0, 1, &sp);
    s.quad(q, 32, 0, 64, 64, rgba(255, 255, 255), 0.5f, 0, 1, 1);
    s.drawSprites(Topology::TriangleList, q);
    EXPECT_TRUE(matchesGolden("render_to_texture", s.read()));
}

TEST(GpuGolden, DepthAndStencil) {
    Scene s(64, 64);
    TextureDesc dd;
    dd.width = dd.height = 64;
    dd.format = Format::R24G8Typeless;
    dd.bind = kBindDepth | kBindSampled;
    Ref<Texture2D> depth;
    ASSERT_EQ(s.device()->createTexture2D(dd, nullptr, &depth), kOk);
    Ref<DepthView> dsv;
    ASSERT_EQ(s.device()->createDepthView(depth.get(), nullptr, &dsv), kOk);
    TextureViewDesc vd;
    vd.format = Format::R24UnormX8Typeless;
    Ref<TextureView> depthSrv;
    ASSERT_EQ(s.device()->createTextureView(depth.get(), &vd, &depthSrv), kOk);

    s.setTarget(s.targetView_.get(), dsv.get(), 64, 64);
    s.clear(rgba(0, 0, 0));
    s.context()->clearDepthStencil(dsv.get(), kClearDepth | kClearStencil, 1.0f, 0);
    s.useColour();
    RasterizerDesc rd;
    rd.cull = CullMode::None;
    Ref<RasterizerState> rs;
    ASSERT_EQ(s.device()->createRasterizerState(rd, &rs), kOk);
    s.context()->setRasterizerState(rs.get());
    DepthStencilDesc dsd; // depth less, write on
    Ref<DepthStencilState> ds;
    ASSERT_EQ(s.device()->createDepthStencilState(dsd, &ds), kOk);
    s.context()->setDepthStencilState(ds.get(), 0);
    std::vector<ColourVertex> tris = {
        {4, 4, 0.5f, rgba(255, 0, 0)},    {40, 8, 0.5f, rgba(255, 0, 0)},   {8, 40, 0.5f, rgba(255, 0, 0)},
        {12, 12, 0.25f, rgba(0, 255, 0)}, {44, 20, 0.9f, rgba(0, 255, 0)},  {20, 44, 0.25f, rgba(0, 255, 0)},
        {2, 24, 0.75f, rgba(0, 0, 255)},  {30, 28, 0.75f, rgba(0, 0, 255)}, {10, 46, 0.75f, rgba(0, 0, 255)}};
    s.drawColour(Topology::TriangleList, tris);

    // Stencil: mark a triangle without touching colour or depth, then draw only inside it.
    DepthStencilDesc mark;
    mark.depthEnable = false;
    mark.stencilEnable = true;
    mark.front.pass = mark.back.pass = StencilOp::Replace;
    Ref<DepthStencilState> markState;
    ASSERT_EQ(s.device()->createDepthStencilState(mark, &markState), kOk);
    s.context()->setDepthStencilState(markState.get(), 1);
    TargetBlend noColour;
    noColour.writeMask = 0;
    Ref<BlendState> nb = s.blend(noColour);
    s.context()->setBlendState(nb.get(), nullptr, ~0u);
    std::vector<ColourVertex> marker = {{30, 30, 0, 0}, {62, 34, 0, 0}, {40, 62, 0, 0}};
    s.drawColour(Topology::TriangleList, marker);
    DepthStencilDesc test;
    test.depthEnable = false;
    test.stencilEnable = true;
    test.front.func = test.back.func = Compare::Equal;
    Ref<DepthStencilState> testState;
    ASSERT_EQ(s.device()->createDepthStencilState(test, &testState), kOk);
    s.context()->setDepthStencilState(testState.get(), 1);
    s.context()->setBlendState(nullptr, nullptr, ~0u);
    std::vector<ColourVertex> yellow = {{24, 24, 0, rgba(255, 255, 0)}, {64, 24, 0, rgba(255, 255, 0)},
                                        {64, 64, 0, rgba(255, 255, 0)}, {24, 24, 0, rgba(255, 255, 0)},
                                        {64, 64, 0, rgba(255, 255, 0)}, {24, 64, 0, rgba(255, 255, 0)}};
    s.drawColour(Topology::TriangleList, yellow);

    // Sample the depth buffer (R24 view) into the top-right corner.
    s.setTarget(s.targetView_.get(), nullptr, 64, 64);
    s.context()->setDepthStencilState(nullptr, 0);
    s.useSprites();
    TextureView* v = depthSrv.get();
    s.context()->setPixelTextures(0, 1, &v);
    Ref<SamplerState> point = s.sampler(FilterMode::Point);
    SamplerState* sp = point.get();
    s.context()->setPixelSamplers(0, 1, &sp);
    std::vector<SpriteVertex> q;
    s.quad(q, 44, 0, 64, 20, rgba(255, 255, 255), 0, 0, 0.75f, 0.75f);
    s.drawSprites(Topology::TriangleList, q);
    EXPECT_TRUE(matchesGolden("depth_stencil", s.read()));
}

namespace {
const char* kClipVs = R"(
vs
input v0 POSITION 0
input v1 TEXCOORD 0
mov o0, v0
mov o1, v1
)";
const char* kSamplePs = R"(
ps
sample o0, v0.xy, t0, s0
)";
} // namespace

TEST(GpuGolden, MipmapsTrilinearAndAnisotropic) {
    Scene s(128, 64);
    s.clear(rgba(0, 0, 0));
    // 32x32 with six levels, each level one colour with a darker checker so filtering shows.
    const uint32_t colours[6] = {rgba(255, 0, 0),   rgba(0, 255, 0),   rgba(0, 0, 255),
                                 rgba(255, 255, 0), rgba(0, 255, 255), rgba(255, 0, 255)};
    TextureDesc td;
    td.width = td.height = 32;
    td.mipLevels = 0;
    td.format = Format::Rgba8Unorm;
    td.bind = kBindSampled;
    std::vector<std::vector<uint32_t>> levels;
    std::vector<SubresourceData> init;
    for (uint32_t i = 0, n = 32; i < 6; ++i, n /= 2) {
        uint32_t c = colours[i], dark = (c >> 1 & 0x7F7F7F) | 0xFF000000u;
        levels.push_back(checker(n, n, c, dark, 1));
    }
    for (uint32_t i = 0, n = 32; i < 6; ++i, n /= 2) init.push_back({levels[i].data(), n * 4, 0});
    Ref<Texture2D> tex;
    ASSERT_EQ(s.device()->createTexture2D(td, init.data(), &tex), kOk);
    ASSERT_EQ(tex->desc().mipLevels, 6u);
    Ref<TextureView> view = s.view(tex.get());

    std::vector<uint8_t> vsBlob = assembled(kClipVs), psBlob = assembled(kSamplePs);
    Ref<VertexProgram> vs;
    Ref<PixelProgram> ps;
    ASSERT_EQ(s.device()->createVertexProgram(vsBlob.data(), vsBlob.size(), &vs), kOk);
    ASSERT_EQ(s.device()->createPixelProgram(psBlob.data(), psBlob.size(), &ps), kOk);
    InputElement el[] = {{"POSITION", 0, Format::Rgba32Float, 0, 0}, {"TEXCOORD", 0, Format::Rg32Float, 0, 16}};
    Ref<InputLayout> layout;
    ASSERT_EQ(s.device()->createInputLayout(el, 2, vsBlob.data(), vsBlob.size(), &layout), kOk);
    s.context()->setVertexProgram(vs.get());
    s.context()->setPixelProgram(ps.get());
    s.context()->setInputLayout(layout.get());
    TextureView* v = view.get();
    s.context()->setPixelTextures(0, 1, &v);

    // A floor receding into the distance: a rectangle at eye height -1, from w = 1 to w = 10,
    // wider than the view at the near end so it is also clipped.
    struct V {
        float x, y, z, w, u, t;
    };
    auto floorAt = [](float wNear, float wFar) {
        auto at = [](float x, float w, float u, float t) { return V{x, -1.0f, 0.5f * w, w, u, t}; };
        return std::vector<V>{at(-1.5f, wFar, 0, 0), at(1.5f, wFar, 8, 0),   at(1.5f, wNear, 8, 24),
                              at(-1.5f, wFar, 0, 0), at(1.5f, wNear, 8, 24), at(-1.5f, wNear, 0, 24)};
    };
    BufferDesc bd;
    std::vector<V> verts = floorAt(1, 10);
    bd.size = uint32_t(verts.size() * sizeof(V));
    bd.bind = kBindVertex;
    bd.usage = Usage::Immutable;
    SubresourceData vinit{verts.data(), 0, 0};
    Ref<Buffer> vb;
    ASSERT_EQ(s.device()->createBuffer(bd, &vinit, &vb), kOk);
    Buffer* b = vb.get();
    uint32_t stride = sizeof(V), offset = 0;
    s.context()->setVertexBuffers(0, 1, &b, &stride, &offset);
    s.context()->setTopology(Topology::TriangleList);
    SamplerDesc tri;
    tri.addressU = tri.addressV = AddressMode::Wrap;
    SamplerDesc aniso = tri;
    aniso.anisotropic = true;
    aniso.maxAnisotropy = 8;
    for (int half = 0; half < 2; ++half) {
        Ref<SamplerState> smp;
        ASSERT_EQ(s.device()->createSamplerState(half ? aniso : tri, &smp), kOk);
        SamplerState* sp = smp.get();
        s.context()->setPixelSamplers(0, 1, &sp);
        Viewport vp{float(half * 64), 0, 64, 64, 0, 1};
        s.context()->setViewports(1, &vp);
        ASSERT_EQ(s.context()->draw(6, 0), kOk);
    }
    EXPECT_TRUE(matchesGolden("mipmaps", s.read()));
}

namespace {
// Checker by floor/frc, if/else colours, a loop with a conditional break, an edge from
// derivatives, a round hole by discard, and a constant-buffer tint.
const char* kFancyPs = R"(
ps
mul r0.xy, v0.xy, l(6.0)
flr r0.xy, r0.xy
add r0.x, r0.x, r0.y
mul r0.x, r0.x, l(0.5)
frc r0.x, r0.x
lt r1.x, r0.x, l(0.25)
if_nz r1.x
  mov r2, l(1.0, 0.55, 0.1, 1.0)
else
  mov r2, l(0.1, 0.3, 0.9, 1.0)
endif
mov r3.x, l(0.0)
mov r4.x, l(0)
loop 6
  add r3.x, r3.x, l(0.1)
  iadd r4.x, r4.x, l(1)
  ige r5.x, r4.x, l(3)
  lt r5.y, v0.x, l(0.5)
  and r5.x, r5.x, r5.y
  breakc_nz r5.x
endloop
mul r2.xyz, r2.xyz, r3.xxx
ddx r6.xy, v0.xy
ddy r6.zw, v0.xy
mul r6, r6, l(64.0)
dp4 r6.x, r6, r6
mad_sat r2.xyz, r6.xxx, l(0.05), r2.xyz
add r7.xy, v0.xy, l(-0.5)
dp2 r7.x, r7.xy, r7.xy
lt r7.x, r7.x, l(0.02)
discard_nz r7.x
mul o0, r2, c0[1]
)";
const char* kFancyVs = R"(
vs
input v0 POSITION 0
input v1 TEXCOORD 0
dp4 o0.x, v0, c0[0]
dp4 o0.y, v0, c0[1]
dp4 o0.z, v0, c0[2]
dp4 o0.w, v0, c0[3]
mov o1, v1
)";
} // namespace

TEST(GpuGolden, BytecodeBranchesLoopsDerivatives) {
    Scene s(64, 64);
    s.clear(rgba(0, 0, 0));
    std::vector<uint8_t> vsBlob = assembled(kFancyVs), psBlob = assembled(kFancyPs);
    Ref<VertexProgram> vs;
    Ref<PixelProgram> ps;
    ASSERT_EQ(s.device()->createVertexProgram(vsBlob.data(), vsBlob.size(), &vs), kOk);
    ASSERT_EQ(s.device()->createPixelProgram(psBlob.data(), psBlob.size(), &ps), kOk);
    InputElement el[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0}, {"TEXCOORD", 0, Format::Rg32Float, 0, 12}};
    Ref<InputLayout> layout;
    ASSERT_EQ(s.device()->createInputLayout(el, 2, vs.get(), &layout), kOk);
    s.context()->setVertexProgram(vs.get());
    s.context()->setPixelProgram(ps.get());
    s.context()->setInputLayout(layout.get());
    // Pixel constants: register 1 is the tint.
    float pc[8] = {0, 0, 0, 0, 1.0f, 0.9f, 0.8f, 1.0f};
    Ref<Buffer> pcb = s.constants(pc, sizeof pc);
    Buffer* pb = pcb.get();
    s.context()->setPixelConstants(0, 1, &pb);
    // A quad whose far corner is scaled, so derivatives vary across it.
    struct V {
        float x, y, z, u, v;
    };
    std::vector<V> verts = {{4, 4, 0, 0, 0}, {60, 10, 0, 1, 0}, {56, 60, 0, 1, 1},
                            {4, 4, 0, 0, 0}, {56, 60, 0, 1, 1}, {2, 50, 0, 0, 1}};
    BufferDesc bd;
    bd.size = uint32_t(verts.size() * sizeof(V));
    bd.bind = kBindVertex;
    SubresourceData vinit{verts.data(), 0, 0};
    Ref<Buffer> vb;
    ASSERT_EQ(s.device()->createBuffer(bd, &vinit, &vb), kOk);
    Buffer* b = vb.get();
    uint32_t stride = sizeof(V), offset = 0;
    s.context()->setVertexBuffers(0, 1, &b, &stride, &offset);
    s.context()->setTopology(Topology::TriangleList);
    ASSERT_EQ(s.context()->draw(6, 0), kOk);
    EXPECT_TRUE(matchesGolden("bytecode", s.read()));
}

// Many sprites over several tiles: the bytes must not depend on the thread count.
TEST(GpuGolden, SameBytesForAnyThreadCount) {
    std::vector<uint8_t> first;
    for (int threads : {1, 2, 3, 8}) {
        Scene s(200, 150, threads);
        s.clear(rgba(10, 10, 10));
        s.useSprites();
        Ref<Texture2D> tex = s.texture(16, 16, ball());
        Ref<TextureView> view = s.view(tex.get());
        TextureView* v = view.get();
        s.context()->setPixelTextures(0, 1, &v);
        Ref<BlendState> normal = s.blend(blendOf(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha));
        s.context()->setBlendState(normal.get(), nullptr, ~0u);
        std::mt19937 rng(7);
        std::vector<SpriteVertex> q;
        for (int i = 0; i < 300; ++i) {
            float x = float(rng() % 2200) / 10.0f - 16, y = float(rng() % 1700) / 10.0f - 16;
            s.quad(q, x, y, x + 24, y + 24,
                   rgba(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(128 + rng() % 128)));
        }
        s.drawSprites(Topology::TriangleList, q);
        Image img = s.read();
        if (first.empty()) {
            first = img.rgba;
            EXPECT_TRUE(matchesGolden("many_sprites", img));
        } else {
            EXPECT_EQ(img.rgba, first) << "threads " << threads;
        }
    }
}
