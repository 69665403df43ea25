// Frames drawn through the render-state manager, the state objects it hands over to, the
// stage binding and the texture objects, read back with D3DTexture_ReadPixels and compared
// byte for byte with PNG files (KW_UPDATE_GOLDENS=1 rewrites them). The state cases submit
// with a small draw of their own (programs assembled with tools/shaderasm) so that they test
// the states alone; the built-in shaders are drawn through the batcher.
#include <bit>
#include <cstring>
#include <vector>

#include "BackBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Runner/Runner_Form.h"
#include "GfxDevice.h"
#include "datafile/ImageEncoders.h"
#include "host/gpu/Display.h"
#include "host/gpu/GpuTestUtil.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/Files/Path/TestPaths.h"
#include "tools/shaderasm/Assembler.h"

using namespace host::gpu;

namespace {

// Position from the world-view-projection rows (registers 8..11 of the transform buffer).
const char* kVertexProgram = R"(
vs
input v0 POSITION 0
input v1 COLOR 0
input v2 TEXCOORD 0
mul r0, v0.xxxx, c0[8]
mad r0, v0.yyyy, c0[9], r0
mad r0, v0.zzzz, c0[10], r0
mad o0, v0.wwww, c0[11], r0
mov o1, v1
mov o2, v2
)";
const char* kPixelProgram = R"(
ps
sample r0, v1.xy, t0, s0
mul o0, r0, v0
)";

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
using gputest::ColourVertex;

uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

class Golden : public GfxDevice {
protected:
    void SetUp() override {
        GfxDevice::SetUp();
        std::vector<uint8_t> vs, ps;
        std::string error;
        ASSERT_TRUE(shaderasm::assemble(kVertexProgram, &vs, &error)) << error;
        ASSERT_TRUE(shaderasm::assemble(kPixelProgram, &ps, &error)) << error;
        ASSERT_EQ(m_device->createVertexProgram(vs.data(), vs.size(), &m_vs), kOk);
        ASSERT_EQ(m_device->createPixelProgram(ps.data(), ps.size(), &m_ps), kOk);
        const InputElement elements[3] = {{"POSITION", 0, Format::Rgb32Float, 0, 0},
                                          {"COLOR", 0, Format::Rgba8Unorm, 0, 12},
                                          {"TEXCOORD", 0, Format::Rg32Float, 0, 16}};
        ASSERT_EQ(m_device->createInputLayout(elements, 3, m_vs.get(), &m_layout), kOk);
        BufferDesc bd;
        bd.size = 4096 * sizeof(Vertex);
        bd.usage = Usage::Dynamic;
        bd.bind = kBindVertex;
        bd.cpuAccess = kCpuWrite;
        ASSERT_EQ(m_device->createBuffer(bd, nullptr, &m_vertices), kOk);
        // What device creation does: the block's defaults, then every state handed over.
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
    }
    void TearDown() override {
        GR_SetView2D(0, 0, 1, 1, 0);
        GfxDevice::TearDown();
    }

    // A colour target with a depth-stencil texture, made current and cleared.
    D3DTexture* Frame(int32_t w, int32_t h, uint32_t clear) {
        D3DTexture* target = D3DTexture_Alloc(w, h, 0, kCreateTarget, 6);
        D3DTexture* depth = D3DTexture_Alloc(w, h, 0, kCreateDepth, eSurfaceFormat_DepthStencil);
        GR_SetRenderTarget(0, target, depth);
        Clear(target, clear);
        m_device->immediateContext()->clearDepthStencil(depth->views->depthView, kClearDepth | kClearStencil, 1.0f, 0);
        return target;
    }
    void Clear(D3DTexture* target, uint32_t colour) {
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                               float(colour >> 16 & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        m_device->immediateContext()->clearTarget(target->views->targetView, rgba);
    }
    void View(int32_t w, int32_t h) {
        GR_ApplyViewport(0, 0, w, h);
        GR_SetView2D(0, 0, float(w), float(h), 0.0f);
    }
    // What the batcher does at a draw: stage texture, hand-over, state objects, submit.
    void Draw(D3DTexture* texture, const std::vector<Vertex>& v) {
        GR_SetStageTexture(0, texture);
        g_RenderStateManager.Flush();
        StateManager_CreateStateObjects(true);
        Context* c = m_device->immediateContext();
        MappedSubresource m;
        ASSERT_EQ(c->map(m_vertices.get(), 0, MapKind::WriteDiscard, 0, &m), kOk);
        std::memcpy(m.data, v.data(), v.size() * sizeof(Vertex));
        c->unmap(m_vertices.get(), 0);
        Buffer* buffer = m_vertices.get();
        uint32_t stride = sizeof(Vertex), offset = 0;
        c->setVertexBuffers(0, 1, &buffer, &stride, &offset);
        c->setInputLayout(m_layout.get());
        c->setTopology(Topology::TriangleList);
        c->setVertexProgram(m_vs.get());
        c->setPixelProgram(m_ps.get());
        ASSERT_EQ(c->draw(uint32_t(v.size()), 0), kOk);
    }
    static void Quad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, uint32_t colour, float z = 0,
                     float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        const Vertex a{x0, y0, z, colour, u0, v0}, b{x1, y0, z, colour, u1, v0}, c{x1, y1, z, colour, u1, v1},
            d{x0, y1, z, colour, u0, v1};
        out.insert(out.end(), {a, b, c, a, c, d});
    }
    D3DTexture* Texture(int32_t w, int32_t h, const std::vector<uint32_t>& px) {
        return D3DTexture_Create(px.data(), int32_t(px.size() * 4), w, h, nullptr, 6, 0);
    }
    gputest::Image Read(D3DTexture* target) {
        gputest::Image image;
        image.width = uint32_t(target->width);
        image.height = uint32_t(target->height);
        uint8_t* px = D3DTexture_ReadPixels(target, 0, 0, target->width, target->height);
        EXPECT_NE(px, nullptr);
        if (px) image.rgba.assign(px, px + size_t(target->width) * target->height * 4);
        MemoryManager_Free(px);
        return image;
    }

    Ref<VertexProgram> m_vs;
    Ref<PixelProgram> m_ps;
    Ref<InputLayout> m_layout;
    Ref<Buffer> m_vertices;
};

std::vector<uint32_t> Ball() {
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
            uint8_t a = r2 < 100 ? 255 : r2 < 225 ? uint8_t(255 - (r2 - 100) * 2) : 0;
            px[size_t(y * 16 + x)] = Rgba(uint8_t(64 + x * 12), uint8_t(255 - y * 12), 160, a);
        }
    return px;
}

std::vector<uint32_t> Checker(int32_t w, int32_t h, uint32_t a, uint32_t b, int32_t cell) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = ((x / cell + y / cell) & 1) ? b : a;
    return px;
}

} // namespace

TEST_F(Golden, BlendModesAndEquations) {
    D3DTexture* frame = Frame(144, 64, Rgba(40, 40, 40));
    View(144, 64);
    D3DTexture* ball = Texture(16, 16, Ball());
    std::vector<Vertex> band;
    Quad(band, 0, 0, 144, 64, Rgba(200, 60, 30));
    Quad(band, 0, 32, 144, 64, Rgba(30, 90, 220, 160));
    Draw(g_BlankStageTexture, band);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    for (int32_t mode = 0; mode < 4; ++mode) {
        GR_SetBlendMode(mode);
        std::vector<Vertex> q;
        Quad(q, 4.0f + mode * 36, 2, 32.0f + mode * 36, 30, Rgba(255, 255, 255));
        Draw(ball, q);
    }
    GR_SetBlendMode(0);
    for (uint32_t op = 0; op < 5; ++op) {
        g_RenderStateManager.SetRenderState(RS_SRCBLEND, 2);
        g_RenderStateManager.SetRenderState(RS_DESTBLEND, 2);
        g_RenderStateManager.SetRenderState(RS_BLENDOP, op);
        g_RenderStateManager.SetRenderState(RS_BLENDOPALPHA, op);
        std::vector<Vertex> q;
        Quad(q, 2.0f + op * 28, 34, 26.0f + op * 28, 58, Rgba(120, 200, 60, 200));
        Draw(ball, q);
    }
    EXPECT_TRUE(gputest::matchesGolden("blend_modes", Read(frame)));
}

TEST_F(Golden, DepthAndStencil) {
    D3DTexture* frame = Frame(64, 64, Rgba(0, 0, 0));
    View(64, 64);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ZFUNC, 4);
    std::vector<Vertex> q;
    Quad(q, 4, 4, 40, 40, Rgba(255, 0, 0), -100);   // nearer
    Quad(q, 20, 20, 60, 60, Rgba(0, 255, 0), 100);  // farther: hidden where they overlap
    Draw(g_BlankStageTexture, q);
    // Stencil: mark a band with reference 3, then draw only where it is marked.
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_STENCILENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_STENCILREF, 3);
    g_RenderStateManager.SetRenderState(RS_STENCILPASS, 3);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 0);
    q.clear();
    Quad(q, 0, 26, 64, 36, Rgba(255, 255, 255));
    Draw(g_BlankStageTexture, q);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 15);
    g_RenderStateManager.SetRenderState(RS_STENCILPASS, 1);
    g_RenderStateManager.SetRenderState(RS_STENCILFUNC, 3);
    q.clear();
    Quad(q, 0, 0, 64, 64, Rgba(40, 80, 255));
    Draw(g_BlankStageTexture, q);
    EXPECT_TRUE(gputest::matchesGolden("depth_stencil", Read(frame)));
}

TEST_F(Golden, ImagePagesFilteredWrappedAndMinified) {
    D3DTexture* frame = Frame(128, 96, Rgba(16, 16, 16));
    View(128, 96);
    std::vector<uint32_t> px = Checker(16, 16, Rgba(255, 220, 40), Rgba(30, 60, 200, 200), 4);
    for (int i = 0; i < 16; ++i) px[size_t(i * 16 + i)] = Rgba(255, 0, 0);
    std::vector<uint8_t> blocks[3] = {datafile::EncodePngImage(px.data(), 16, 16),
                                      datafile::EncodeQoiImage(px.data(), 16, 16),
                                      datafile::EncodeQoiBz2Image(px.data(), 16, 16)};
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    for (int kind = 0; kind < 3; ++kind) {
        D3DTexture* page = D3DTexture_CreateFromImage(blocks[kind].data(), int32_t(blocks[kind].size()), nullptr, true);
        float y = 2.0f + kind * 32;
        // Point, then linear, magnified; then wrapped, clamped.
        GR_SetInterpolation(false);
        std::vector<Vertex> q;
        Quad(q, 2, y, 30, y + 28, Rgba(255, 255, 255));
        Draw(page, q);
        GR_SetInterpolation(true);
        q.clear();
        Quad(q, 34, y, 62, y + 28, Rgba(255, 255, 255));
        Draw(page, q);
        g_RenderStateManager.SetSamplerState(0, SS_ADDRESSU, 0);
        g_RenderStateManager.SetSamplerState(0, SS_ADDRESSV, 0);
        q.clear();
        Quad(q, 66, y, 94, y + 28, Rgba(255, 255, 255), 0, -0.5f, -0.5f, 1.5f, 1.5f);
        Draw(page, q);
        g_RenderStateManager.SetSamplerState(0, SS_ADDRESSU, 1);
        g_RenderStateManager.SetSamplerState(0, SS_ADDRESSV, 1);
        // Minified through generated mips (the stage asks for mips).
        // A stage's mip setting is read when a texture is bound there.
        g_RenderStateManager.SetSamplerState(0, SS_MIPENABLE, 1);
        g_RenderStateManager.Flush();
        GR_SetTexture(0, nullptr, true);
        q.clear();
        Quad(q, 98, y, 104, y + 6, Rgba(255, 255, 255));
        Quad(q, 108, y, 111, y + 3, Rgba(255, 255, 255));
        Draw(page, q);
        EXPECT_TRUE(page->flags & kTexHasMips);
        g_RenderStateManager.SetSamplerState(0, SS_MIPENABLE, 2);
        GR_SetTexture(0, nullptr, true);
        page->image = nullptr;  // the block belongs to the test
    }
    EXPECT_TRUE(gputest::matchesGolden("image_pages", Read(frame)));
}

TEST_F(Golden, RenderToATargetThenSampleIt) {
    D3DTexture* frame = Frame(64, 64, Rgba(10, 10, 30));
    D3DTexture* surface = D3DTexture_Alloc(16, 16, 0, kCreateTarget, 6);
    D3DTexture_Setup(surface, true, -1);
    ASSERT_TRUE(GR_PushRenderTarget());
    GR_SetRenderTarget(0, surface, nullptr);
    Clear(surface, Rgba(255, 255, 255));
    View(16, 16);
    D3DTexture* ball = Texture(16, 16, Ball());
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    std::vector<Vertex> q;
    Quad(q, 0, 0, 16, 16, Rgba(255, 255, 255));
    Draw(ball, q);
    // While it is the target (and, with no depth texture given, the level's depth), it cannot be sampled.
    testing::internal::CaptureStdout();
    GR_SetStageTexture(1, surface);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Trying to set texture that is also bound as depth buffer - bailing...\n");
    GR_PopRenderTarget();
    View(64, 64);
    GR_SetInterpolation(false);
    q.clear();
    Quad(q, 4, 4, 60, 60, Rgba(255, 200, 200));
    Draw(surface, q);
    EXPECT_TRUE(gputest::matchesGolden("render_to_target", Read(frame)));
}

namespace {

// The 36-byte vertex of the 3-D built-in shaders.
struct Vertex3D {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

void BatchQuad(D3DTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour, float z = 0) {
    using Sprite = gputest::SpriteVertex;
    auto* s = static_cast<Sprite*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 24, 6));
    const Sprite a{0, 0, colour, x0, y0, z}, b{1, 0, colour, x1, y0, z}, c{1, 1, colour, x1, y1, z},
        d{0, 1, colour, x0, y1, z};
    s[0] = a, s[1] = b, s[2] = c, s[3] = a, s[4] = c, s[5] = d;
}

void BatchQuad3D(D3DTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour) {
    auto* v = static_cast<Vertex3D*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 36, 6));
    // Normals lean apart so that the lit quad shades across.
    const Vertex3D a{x0, y0, 0, -0.6f, -0.6f, -1, colour, 0, 0}, b{x1, y0, 0, 0.6f, -0.6f, -1, colour, 1, 0},
        c{x1, y1, 0, 0.6f, 0.6f, -1, colour, 1, 1}, d{x0, y1, 0, -0.6f, 0.6f, -1, colour, 0, 1};
    v[0] = a, v[1] = b, v[2] = c, v[3] = a, v[4] = c, v[5] = d;
}

} // namespace

TEST_F(Golden, BuiltinShadersDrawEveryVertexKind) {
    GR_CreateBuiltinShaders();
    D3DTexture* frame = Frame(128, 64, Rgba(30, 30, 30));
    View(128, 64);
    D3DTexture* ball = Texture(16, 16, Ball());
    D3DTexture* checker = Texture(8, 8, Checker(8, 8, Rgba(250, 250, 250), Rgba(90, 90, 200), 2));
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    // C: colours only, a gradient over a strip.
    auto* c = static_cast<ColourVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, nullptr, 16, 4));
    c[0] = {0, 0, 0, Rgba(255, 0, 0)}, c[1] = {32, 0, 0, Rgba(0, 255, 0)}, c[2] = {0, 32, 0, Rgba(0, 0, 255)},
    c[3] = {32, 32, 0, Rgba(255, 255, 255, 128)};
    // D: tinted sprites, then with the alpha test, then with fog.
    BatchQuad(ball, 32, 0, 64, 32, Rgba(255, 200, 120));
    g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ALPHAREF, 128);
    BatchQuad(ball, 64, 0, 96, 32, Rgba(255, 255, 255));
    g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, 0);
    // The 2-D view's eye is 16000 in front of the plane, so z 40 lies half way into the fog.
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_FOGCOLOR, 0x00FF4020);
    g_RenderStateManager.SetRenderState(RS_FOGSTART, std::bit_cast<uint32_t>(16000.0f));
    g_RenderStateManager.SetRenderState(RS_FOGEND, std::bit_cast<uint32_t>(16080.0f));
    BatchQuad(checker, 96, 0, 128, 32, Rgba(255, 255, 255), 40);
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 0);
    // A: unlit 3-D; B: lit by a directional light and the ambient colour.
    BatchQuad3D(checker, 0, 32, 32, 64, Rgba(255, 255, 255));
    Light_SetAmbient(0x202020);
    Light_DefineDirection(0, 0.3f, 0.2f, 1.0f, 0x40A0FF);
    Light_Enable(0, true);
    g_RenderStateManager.SetRenderState(RS_LIGHTING, 1);
    BatchQuad3D(checker, 32, 32, 64, 64, Rgba(255, 255, 255));
    GR_Batch_Flush();
    g_RenderStateManager.SetRenderState(RS_LIGHTING, 0);
    Light_Enable(0, false);
    Light_SetAmbient(0);
    EXPECT_TRUE(gputest::matchesGolden("builtin_shaders", Read(frame)));
    GR_Batch_FreeRing();
}

// A clear fills the target directly when the viewport covers it, and is drawn over the
// viewport alone when it does not (depth and stencil too, leaving the drawn clear's states).
TEST_F(Golden, TheClearFillsTheTargetOrIsDrawnOverTheViewport) {
    GR_CreateBuiltinShaders();
    D3DTexture* frame = Frame(32, 32, Rgba(0, 0, 0, 0));
    View(32, 32);
    GR_ClearTarget(Rgba(200, 40, 40), 1.0f, 0, 7);
    GR_ApplyViewport(8, 4, 16, 12);
    GR_ClearTarget(Rgba(40, 200, 90, 160), 0.5f, 3, 7);
    GR_ApplyViewport(0, 0, 32, 32);
    EXPECT_TRUE(gputest::matchesGolden("clear_target", Read(frame)));
    GR_Batch_FreeRing();
}

// Flip's blit: the screen target stretched over the whole back buffer through the sampler of
// stage 0, read back from the back buffer (B8G8R8A8, turned into RGBA bytes here).
TEST_F(Golden, TheBlitCopiesTheScreenTargetOntoTheBackBuffer) {
    GR_CreateBuiltinShaders();
    GR_D3D_CreateSwapChain(nullptr, 48, 32, 0);
    ASSERT_NE(g_SwapChain, nullptr);
    GR_CreateScreenTarget();
    ASSERT_NE(g_ScreenTarget, nullptr);
    GR_SetRenderTarget(0, g_ScreenTarget, nullptr);
    Clear(g_ScreenTarget, Rgba(20, 20, 60));
    View(48, 32);
    D3DTexture* ball = Texture(16, 16, Ball());
    GR_SetInterpolation(false);
    auto* c = static_cast<ColourVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, nullptr, 16, 4));
    c[0] = {0, 0, 0, Rgba(255, 0, 0)}, c[1] = {24, 0, 0, Rgba(0, 255, 0)}, c[2] = {0, 32, 0, Rgba(0, 0, 255)},
    c[3] = {24, 32, 0, Rgba(255, 255, 255)};
    BatchQuad(ball, 24, 8, 40, 24, Rgba(255, 255, 255));
    GR_Batch_Flush();
    GR_SetRenderTarget(0, nullptr, nullptr);
    GR_BlitScreenTarget();

    gputest::Image image;
    std::vector<uint32_t> pixels = ReadBackBuffer(&image.width, &image.height);
    for (uint32_t p : pixels)
        image.rgba.insert(image.rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    EXPECT_TRUE(gputest::matchesGolden("flip_blit", image));
    // Lets go of the swap chain and the built-in objects, then takes the fixture's device back.
    GR_D3D_Shutdown();
    GR_D3D_SetDevice(m_device.get());
}

namespace {

// Page items through the texture table and the batcher: a trimmed frame, the same turned, a part
// cropped to its trimmed image, four corner colours, and a tiling over the cull rectangle.
TEST_F(Golden, PageItemsTrimmedRotatedCroppedFourColourTiled) {
    GR_CreateBuiltinShaders();
    D3DTexture* frame = Frame(128, 64, Rgba(30, 30, 30));
    View(128, 64);
    GR_SetInterpolation(false);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    // A 32 x 16 page: the ball on the left, a checker on the right.
    std::vector<uint32_t> page(32 * 16);
    std::vector<uint32_t> ball = Ball(), checker = Checker(16, 16, Rgba(250, 250, 250), Rgba(90, 90, 200), 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            page[size_t(y * 32 + x)] = ball[size_t(y * 16 + x)];
            page[size_t(y * 32 + 16 + x)] = checker[size_t(y * 16 + x)];
        }
    int32_t id = GR_Texture_CreateFromPixels(32, 16, page.data(), int32_t(page.size() * 4), eSurfaceFormat_RGBA8, 0);
    // The ball trimmed to its middle 10 x 10 inside a 16 x 16 frame; the checker whole.
    TexturePageItem ballItem{3, 3, 10, 10, 3, 3, 10, 10, 16, 16, int16_t(id)};
    TexturePageItem checkerItem{16, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
    EXPECT_TRUE(GR_DrawPageItem(&ballItem, 8, 8, 12, 12, 1.5f, 1.5f, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(GR_DrawPageItem(&ballItem, 8, 8, 36, 12, 1.5f, 1.5f, 0.6f, 0x80FFFF, 1));
    EXPECT_TRUE(GR_DrawPageItemPart(&ballItem, 0, 0, 8, 16, 52, 2, 2, 1.25f, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(GR_DrawPageItemGeneral(&checkerItem, 0, 0, 16, 16, 72, 2, 1.25f, 1.25f, 0, 0x0000FF, 0x00FF00,
                                       0xFF0000, 0xFFFFFF, 0.8f));
    GR_SetCullRect(0, 32, 128, 32, 0);
    EXPECT_TRUE(GR_DrawPageItemTiled(&checkerItem, 0, 0, 5, 40, 1, 1, true, true, 0xC0C0C0, 0.75f));
    GR_Batch_Flush();
    EXPECT_TRUE(gputest::matchesGolden("page_items", Read(frame)));
    GR_Texture_FreeAll();
    GR_Batch_FreeRing();
}

// Paths drawn by draw_path as a Draw event calls it: open and closed, straight and smooth, at
// their own place and moved to a start point, in the draw colour and alpha.
TEST_F(Golden, PathsDrawnInTheDrawColour) {
    GR_CreateBuiltinShaders();
    Function_FreeAll();
    Graphics_RegisterBuiltins();
    D3DTexture* frame = Frame(128, 64, Rgba(20, 20, 30));
    View(128, 64);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetBlendMode(0);
    auto call = [](const char* name, std::vector<double> reals) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue> args(reals.size());
        for (size_t i = 0; i < reals.size(); ++i) makers::Real(&args[i], reals[i]);
        RValue result{};
        makers::Undefined(&result);
        g_BuiltinFunctions[id].implementation(result, nullptr, nullptr, int(args.size()), args.data());
    };
    int32_t open = MakePath({{8, 8, 100}, {56, 8, 100}, {56, 28, 100}, {20, 28, 100}});
    int32_t triangle = MakePath({{72, 8, 100}, {120, 8, 100}, {96, 28, 100}}, true);
    int32_t smooth = MakePath({{8, 60, 100}, {20, 36, 100}, {40, 60, 100}, {56, 36, 100}}, false, 1);
    int32_t loop = MakePath({{0, 0, 100}, {40, 0, 100}, {40, 20, 100}, {0, 20, 100}}, true, 1, 8);
    call("draw_set_colour", {double(0x4040FF)});
    call("draw_path", {double(open), 0, 0, 1});
    call("draw_set_colour", {double(0x40FF40)});
    call("draw_set_alpha", {0.5});
    call("draw_path", {double(triangle), 0, 0, 1});
    call("draw_set_alpha", {1});
    call("draw_set_colour", {double(0x40FFFF)});
    call("draw_path", {double(smooth), 0, 0, 1});
    call("draw_set_colour", {double(0xFFFF40)});
    call("draw_path", {double(loop), 78, 38, 0});
    GR_Batch_Flush();
    EXPECT_TRUE(gputest::matchesGolden("draw_path", Read(frame)));
    GR_SetDrawAlpha(1);
    GR_SetDrawColour(0xFFFFFF);
    Path_FreeAll();
    Function_FreeAll();
    GR_Batch_FreeRing();
}

} // namespace

namespace {

// Shown virtual keys are opaque white boxes over the frame, scaled from the GUI (here set to the
// window's size) into the area between the letterbox bars; hidden and free keys are not drawn.
TEST_F(Golden, ShownVirtualKeysAreWhiteBoxesInTheLetterboxedArea) {
    GR_CreateBuiltinShaders();
    GR_CreateBlankStageTexture();  // what a stage without a texture shows
    D3DTexture* frame = Frame(160, 90, Rgba(20, 40, 80));
    View(160, 90);
    int32_t savedWidth = g_DisplayWidth, savedHeight = g_DisplayHeight;
    int32_t savedSurfaceWidth = g_ApplicationSurfaceWidth, savedSurfaceHeight = g_ApplicationSurfaceHeight;
    bool savedKeep = g_PortKeepAspect, savedActive = g_AppSurfaceActive;
    g_DisplayWidth = 160;
    g_DisplayHeight = 90;
    // The overlay's screen-space state spans the window.
    int32_t savedWindowWidth = g_WindowWidth, savedWindowHeight = g_WindowHeight;
    g_WindowWidth = 160;
    g_WindowHeight = 90;
    g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 100;  // square: bars of 35 left and right
    g_PortKeepAspect = g_AppSurfaceActive = true;
    g_GuiWidth = 160, g_GuiHeight = 90;
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 2);  // back faces: kept around the overlay

    IO_CreateVirtualKeys();
    g_VirtualKeys[0] = {kVirtualKeyInUse | kVirtualKeyShown, 0, 0, 0, 80, 45, 80, 45, 0, 0, 'A', 0};
    g_VirtualKeys[1] = {kVirtualKeyInUse, 1, 80, 45, 160, 90, 80, 45, 0, 0, 'B', 0};  // hidden
    g_VirtualKeys[5] = {kVirtualKeyInUse | kVirtualKeyShown, 5, 120, 60, 160, 90, 40, 30, 0, 0, 'C', 0};
    int32_t draws = g_Batch.drawCount;
    IO_DrawVirtualKeys();
    GR_Batch_Flush();
    EXPECT_EQ(g_Batch.drawCount, draws + 1) << "one draw for every shown key";
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_CULLMODE), 2u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(ReadPixel(frame, 35, 0), Rgba(255, 255, 255));
    EXPECT_EQ(ReadPixel(frame, 34, 0), Rgba(20, 40, 80)) << "the bar stays clear";
    EXPECT_TRUE(gputest::matchesGolden("virtual_keys", Read(frame)));
    IO_FreeVirtualKeys();

    g_GuiWidth = g_GuiHeight = -1;
    g_DisplayWidth = savedWidth;
    g_DisplayHeight = savedHeight;
    g_WindowWidth = savedWindowWidth;
    g_WindowHeight = savedWindowHeight;
    g_ApplicationSurfaceWidth = savedSurfaceWidth;
    g_ApplicationSurfaceHeight = savedSurfaceHeight;
    g_PortKeepAspect = savedKeep;
    g_AppSurfaceActive = savedActive;
    GR_Batch_FreeRing();
}

}  // namespace
