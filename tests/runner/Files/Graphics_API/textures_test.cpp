// GPU texture objects, render targets, stages and read-back on the CPU device.
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "GfxDevice.h"
#include "datafile/ImageEncoders.h"
#include "tests/common/TestFiles.h"

using namespace host::gpu;
using testsupport::Captured;

namespace {

class Textures : public GfxDevice {
protected:
    D3DTexture* Rgba(int32_t w, int32_t h, uint32_t creationFlags = 0, int32_t mipCount = 0) {
        std::vector<uint32_t> px(size_t(w) * h);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i) * 0x01020304u | 0xFF000000u;
        D3DTexture* t = D3DTexture_Create(px.data(), int32_t(px.size() * 4), w, h, nullptr, 6, creationFlags);
        t->mipCount = mipCount;
        return t;
    }
    uint32_t Levels(D3DTexture* t) { return t->views ? t->views->texture->desc().mipLevels : 0; }
    D3DTexture* Target(int32_t w, int32_t h) {
        D3DTexture* t = D3DTexture_Alloc(w, h, 0, kCreateTarget, 6);
        D3DTexture_Setup(t, true, -1);
        return t;
    }
    D3DTexture* Depth(int32_t w, int32_t h) {
        D3DTexture* t = D3DTexture_Alloc(w, h, 0, kCreateDepth, eSurfaceFormat_DepthStencil);
        D3DTexture_Setup(t, true, -1);
        return t;
    }
    // Level `mip` of a texture's device texture, read through a staging copy.
    std::vector<uint32_t> Level(D3DTexture* t, uint32_t mip) {
        const TextureDesc& d = t->views->texture->desc();
        uint32_t w = std::max(d.width >> mip, 1u), h = std::max(d.height >> mip, 1u);
        TextureDesc sd;
        sd.width = w;
        sd.height = h;
        sd.format = d.format;
        sd.usage = Usage::Staging;
        sd.cpuAccess = kCpuRead;
        Ref<Texture2D> staging;
        EXPECT_EQ(m_device->createTexture2D(sd, nullptr, &staging), kOk);
        Context* c = m_device->immediateContext();
        c->copySubresourceRegion(staging.get(), 0, 0, 0, 0, t->views->texture, mip, nullptr);
        MappedSubresource m;
        EXPECT_EQ(c->map(staging.get(), 0, MapKind::Read, 0, &m), kOk);
        std::vector<uint32_t> out(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y) std::memcpy(&out[y * w], static_cast<uint8_t*>(m.data) + y * m.rowPitch, w * 4);
        c->unmap(staging.get(), 0);
        return out;
    }
};

class Textures93 : public Textures {
protected:
    Textures93() { m_level = FeatureLevel::L9_3; }
};

} // namespace

TEST(TextureFormats, BytesPerPixelAndSupportWithoutADevice) {
    const int32_t bytes[][2] = {{1, 1}, {5, 1}, {6, 4}, {7, 1}, {8, 4}, {9, 2}, {10, 4}, {11, 2},
                                {12, 1}, {13, 2}, {14, 8}, {15, 16}, {16, 1}, {0, 1}, {99, 1}};
    for (const auto& b : bytes) EXPECT_EQ(SurfaceFormat_BytesPerPixel(b[0]), b[1]) << b[0];
    for (int32_t f = 0; f <= 17; ++f) {
        bool want = f == 6 || f == 9 || f == 10 || f == 12 || f == 13 || f == 14 || f == 15;
        EXPECT_EQ(GR_SurfaceFormatSupported(f), want) << f;
    }
}

TEST_F(Textures, FormatSupportAsksTheDevice) {
    EXPECT_TRUE(GR_SurfaceFormatSupported(6));
    EXPECT_FALSE(GR_SurfaceFormatSupported(1));  // block formats are not render targets
    EXPECT_FALSE(GR_SurfaceFormatSupported(0));
}

TEST_F(Textures, MipChainsFollowTheStageSetting) {
    D3DTexture* marked = Rgba(1000, 600, kCreateMips);
    D3DTexture_Setup(marked, true, 1);
    EXPECT_EQ(Levels(marked), 10u);
    EXPECT_TRUE(marked->flags & kTexHasMips);
    marked->mipCount = 3;
    D3DTexture_Setup(marked, true, 0);
    EXPECT_EQ(Levels(marked), 1u);
    D3DTexture_Setup(marked, true, 1);
    EXPECT_EQ(Levels(marked), 4u);

    D3DTexture* plain = Rgba(64, 32);
    D3DTexture_Setup(plain, true, 2);
    EXPECT_EQ(Levels(plain), 1u);
    D3DTexture_Setup(plain, true, 1);
    EXPECT_EQ(Levels(plain), 7u);
    D3DTexture_Setup(plain, true, 2);  // holds a chain it was not marked for: rebuilt without
    EXPECT_EQ(Levels(plain), 1u);
    D3DTexture* page = Rgba(64, 32, kCreateMips);
    D3DTexture_Setup(page, true, 2);
    EXPECT_EQ(Levels(page), 7u);
}

TEST_F(Textures, GeneratedMipsAverageTheirSourceTexels) {
    std::vector<uint32_t> row(256);
    for (uint32_t i = 0; i < 256; ++i) row[i] = i * 0x01010101u;
    D3DTexture* t = D3DTexture_Create(row.data(), 1024, 256, 1, nullptr, 6, 0);
    D3DTexture_Setup(t, true, 1);
    ASSERT_EQ(Levels(t), 9u);
    std::vector<uint32_t> one = Level(t, 1);
    ASSERT_EQ(one.size(), 128u);
    for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(one[i], ((4 * i + 1) / 2) * 0x01010101u) << i;
    EXPECT_EQ(Level(t, 8).size(), 1u);

    std::vector<uint32_t> square = {0x00000000, 0x04040404, 0x08080808, 0xFFFFFFFF};
    D3DTexture* s = D3DTexture_Create(square.data(), 16, 2, 2, nullptr, 6, 0);
    D3DTexture_Setup(s, true, 1);
    EXPECT_EQ(Level(s, 1), std::vector<uint32_t>{0x42424242u});
}

TEST_F(Textures, CopySurfacePadsTheEdgeForFiltering) {
    D3DTexture* t = D3DTexture_Alloc(16, 16, 0, 0, 6);
    std::memset(t->pixels, 0xAB, t->pixelBytes);
    std::vector<uint32_t> src(100);
    for (uint32_t i = 0; i < 100; ++i) src[i] = i;
    EXPECT_TRUE(Graphics::CopySurface(t, 10, 10, src.data(), 400, 6));
    const uint32_t* px = reinterpret_cast<uint32_t*>(t->pixels);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(px[y * 16 + 10], uint32_t(y * 10 + 9)) << y;
    for (int x = 0; x < 10; ++x) EXPECT_EQ(px[10 * 16 + x], uint32_t(90 + x)) << x;
    EXPECT_EQ(px[10 * 16 + 10], 99u);
    EXPECT_EQ(px[11 * 16 + 3], 0xABABABABu);
    EXPECT_EQ(px[3 * 16 + 11], 0xABABABABu);

    std::vector<uint8_t> before(t->pixels, t->pixels + t->pixelBytes);
    std::string log = Captured([&] { EXPECT_FALSE(Graphics::CopySurface(t, 10, 10, src.data(), 400, 9)); });
    EXPECT_EQ(log, "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    log = Captured([&] { EXPECT_FALSE(Graphics::CopySurface(t, 10, 10, src.data(), 399, 6)); });
    EXPECT_EQ(log, "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    EXPECT_EQ(0, std::memcmp(before.data(), t->pixels, before.size()));
    EXPECT_TRUE(Graphics::CopySurface(t, 0, 10, nullptr, 0, 9));
}

TEST_F(Textures93, RequestsAreClampedToTheLevelsMaximum) {
    EXPECT_EQ(g_MaxTextureSize, 4096);
    D3DTexture* page = D3DTexture_Alloc(6000, 300, 0, 0, 6);
    EXPECT_EQ(page->width, 4096);
    EXPECT_EQ(page->height, 300);
    D3DTexture* target = D3DTexture_Alloc(6000, 300, 0, kCreateTarget, 6);
    EXPECT_EQ(target->width, 6000);
    EXPECT_EQ(target->pixels, nullptr);
    TextureImageInfo info;
    D3DTexture_Create(nullptr, 0, 5000, 10, &info, 11, 0);
    EXPECT_EQ(info.width, 4096);
    EXPECT_EQ(info.bitsPerPixel, 16);
}

TEST_F(Textures, ImageBlocksKeepTheirHeaderSize) {
    std::vector<uint32_t> px(6 * 4, 0xFF00FF00u);
    std::vector<uint8_t> png = datafile::EncodePngImage(px.data(), 6, 4);
    std::vector<uint8_t> qoi = datafile::EncodeQoiImage(px.data(), 6, 4);
    std::vector<uint8_t> raw = datafile::EncodeRawImage(px.data(), 6, 4, false);
    TextureImageInfo info;
    for (auto* block : {&png, &qoi, &raw}) {
        D3DTexture* t = D3DTexture_CreateFromImage(block->data(), int32_t(block->size()), &info, false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 6);
        EXPECT_EQ(t->height, 4);
        EXPECT_EQ(info.bitsPerPixel, 32);
        EXPECT_EQ(t->pixels, nullptr);
        EXPECT_EQ(t->views, nullptr);
        D3DTexture_Setup(t, true, -1);
        EXPECT_EQ(Level(t, 0), px);
        t->image = nullptr;  // the blocks belong to the test
    }
    std::vector<uint16_t> texels(4, 0xF0F0);
    std::vector<uint8_t> raw4 = datafile::EncodeRawImage(texels.data(), 2, 2, true);
    D3DTexture* t = D3DTexture_CreateFromImage(raw4.data(), int32_t(raw4.size()), &info, true);
    EXPECT_EQ(t->format, eSurfaceFormat_RGBA4);
    EXPECT_EQ(info.bitsPerPixel, 16);
    t->image = nullptr;
    EXPECT_EQ(D3DTexture_CreateFromImage(reinterpret_cast<const uint8_t*>("BMP?"), 4, &info, true), nullptr);
}

TEST_F(Textures, UnreadableHeadersGiveAOnePixelObject) {
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    std::vector<uint8_t> raw = datafile::EncodeRawImage(px.data(), 2, 2, false);
    std::vector<uint8_t> png = datafile::EncodePngImage(px.data(), 2, 2);
    const std::vector<uint8_t> blocks[] = {
        std::vector<uint8_t>(png.begin(), png.begin() + 20),  // the PNG header is cut
        std::vector<uint8_t>(raw.begin(), raw.end() - 1),     // texels overrun the block
        std::vector<uint8_t>(raw.begin(), raw.begin() + 12),  // the header overruns the block
        {'f', 'i', 'o', 'q', 2, 0},
        {'G', 'I', 'F', '8', '9', 'a'},
    };
    for (const auto& b : blocks) {
        TextureImageInfo info;
        D3DTexture* t = nullptr;
        std::string log = Captured([&] {
            ImageSubjectScope subject("texture page 3");
            t = D3DTexture_CreateFromImage(b.data(), int32_t(b.size()), &info, true);
            g_DebugConsole.Output("next\n");
        });
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 1);
        EXPECT_EQ(t->height, 1);
        // Named and ended: the next line starts on its own.
        EXPECT_NE(log.find("an error occured: texture page 3\nnext\n"), std::string::npos) << log;
        Captured([&] { D3DTexture_Setup(t, true, -1); });
        t->image = nullptr;
    }
}

TEST_F(Textures, OversizedImagesAreRefusedWithAMessage) {
    std::vector<uint8_t> qoi = {'f', 'i', 'o', 'q', 0x20, 0x4E, 1, 0, 0, 0, 0, 0, 0x5F};  // 20000 x 1
    D3DTexture* t = D3DTexture_CreateFromImage(qoi.data(), int32_t(qoi.size()), nullptr, true);
    EXPECT_EQ(t->width, 20000);
    testing::internal::CaptureStderr();
    D3DTexture_Setup(t, true, -1);
    std::string box = testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("Attempting to create a texture of size 20000 x 1 in SetupD3DTexture, this is bigger than "
                       "the maximum allowable dimension (16384)"),
              std::string::npos)
        << box;
    EXPECT_EQ(t->views, nullptr);
    EXPECT_EQ(D3DTexture_ReadPixels(t, 0, 0, 1, 1), nullptr);
    t->image = nullptr;
}

TEST_F(Textures, UpdateRectAndReleaseKeepTheCpuCopy) {
    D3DTexture* t = Rgba(8, 8);
    EXPECT_TRUE(D3DTexture_UpdateRect(t, 0, 0, 2, 2));  // nothing to upload to yet
    D3DTexture_Setup(t, true, -1);
    EXPECT_TRUE(t->flags & kTexUnpacked);
    reinterpret_cast<uint32_t*>(t->pixels)[7 * 8 + 7] = 0x11223344u;
    reinterpret_cast<uint32_t*>(t->pixels)[0] = 0x55667788u;
    EXPECT_TRUE(D3DTexture_UpdateRect(t, 6, 6, 10, 10));
    std::vector<uint32_t> level = Level(t, 0);
    EXPECT_EQ(level[63], 0x11223344u);
    EXPECT_NE(level[0], 0x55667788u);
    D3DTexture_ReleaseGPU(t);
    EXPECT_FALSE(t->flags & kTexUnpacked);
    D3DTexture_Prefetch(t);
    EXPECT_EQ(Level(t, 0)[0], 0x55667788u);
    D3DTexture* target = Target(4, 4);
    EXPECT_FALSE(D3DTexture_UpdateRect(target, 0, 0, 1, 1));
    // A new device makes the objects stale: the next use rebuilds them.
    D3DTextureViews* old = t->views;
    ++g_DeviceGeneration;
    D3DTexture_Setup(t, true, -1);
    EXPECT_NE(t->views, nullptr);
    EXPECT_EQ(t->views->generation, g_DeviceGeneration);
    (void)old;
}

TEST_F(Textures, TargetStackAndBailingMessages) {
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_PushRenderTarget()) << i;
    EXPECT_FALSE(GR_PushRenderTarget());
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(GR_PopRenderTarget());
    EXPECT_EQ(g_RenderTargetStack.top, 0);

    D3DTexture* surface = Target(8, 8);
    D3DTexture* other = Target(8, 8);
    D3DTexture* depth = Depth(8, 8);
    ASSERT_TRUE(GR_PushRenderTarget());
    EXPECT_TRUE(GR_SetRenderTarget(0, surface, nullptr));
    EXPECT_EQ(g_RenderTargetStack.levels[1].depth, surface);
    EXPECT_EQ(Captured([&] { GR_SetTexture(0, surface, false); }),
              "Trying to set texture that is also bound as depth buffer - bailing...\n");
    EXPECT_TRUE(GR_SetRenderTarget(0, surface, depth));
    EXPECT_TRUE(GR_SetRenderTarget(1, other, nullptr));
    EXPECT_FALSE(GR_SetRenderTarget(4, other, nullptr));
    EXPECT_EQ(Captured([&] { GR_SetTexture(2, other, false); }),
              "Trying to set texture that is also bound as surface - bailing...\n");
    EXPECT_EQ(Captured([&] { GR_SetTexture(2, depth, false); }),
              "Trying to set texture that is also bound as depth buffer - bailing...\n");
    EXPECT_EQ(g_StageTextures[2], nullptr);

    // Freeing a current colour target is a script error and frees nothing.
    ErrorSuppressed = true;
    ErrorOccurred = false;
    D3DTexture_Free(surface);
    EXPECT_TRUE(ErrorOccurred);
    ErrorSuppressed = false;
    ErrorOccurred = false;
    EXPECT_EQ(g_RenderTargetStack.levels[1].colour[0], surface);
    EXPECT_TRUE(GR_PopRenderTarget());
    GR_RemoveFromTargets(surface);
    GR_RemoveFromTargets(other);
}

TEST_F(Textures, FreeingTheScreenTargetWhileBoundIsAllowed) {
    GR_CreateBlankStageTexture();
    GR_CreateScreenTarget();
    ASSERT_NE(g_ScreenTarget, nullptr);
    EXPECT_EQ(g_ScreenTarget->width, 1);  // no window: at least 1 x 1
    g_RenderTargetStack.levels[0].colour[0] = g_ScreenTarget;
    ErrorSuppressed = true;
    ErrorOccurred = false;
    D3DTexture_Free(g_ScreenTarget);
    EXPECT_FALSE(ErrorOccurred);
    ErrorSuppressed = false;
    EXPECT_EQ(g_ScreenTarget, nullptr);
    EXPECT_EQ(g_RenderTargetStack.levels[0].colour[0], nullptr);
    GR_FreeBuiltinTargets();
}

TEST_F(Textures, StagesBindForgetAndFlush) {
    GR_CreateBlankStageTexture();
    D3DTexture* a = Rgba(4, 4);
    D3DTexture* b = Rgba(4, 4, kCreatePersistent);
    int32_t swaps = tswaps;
    GR_SetStageTexture(0, a);
    GR_SetStageTexture(1, b);
    EXPECT_EQ(g_RenderStateManager.GetRecordedTexture(0), a);
    EXPECT_EQ(g_StageTextures[1], b);
    EXPECT_EQ(tswaps, swaps + 2);
    EXPECT_TRUE(g_StateManager.flags & 0x10);
    GR_SetStageTexture(0, a);  // already there
    EXPECT_EQ(tswaps, swaps + 2);
    g_RenderStateManager.SaveStates();
    GR_FlushAllTextures(false);
    EXPECT_EQ(a->views, nullptr);
    EXPECT_NE(b->views, nullptr);
    GR_FlushAllTextures(true);
    EXPECT_EQ(b->views, nullptr);
    D3DTexture_Free(a);
    EXPECT_EQ(g_StageTextures[0], nullptr);
    EXPECT_EQ(g_RenderStateManager.stack[0].textures[0], nullptr);
    // The pop does not bring the freed texture back.
    g_RenderStateManager.RestoreStates(true);
    EXPECT_EQ(g_StageTextures[0], nullptr);
    EXPECT_EQ(g_StageTextures[1], b);
    GR_ResetStageTextures();
    EXPECT_EQ(g_StageTextures[1], nullptr);
}

TEST_F(Textures, ReadBackClipsToTheTexture) {
    D3DTexture* t = Rgba(8, 8);
    const uint32_t* cpu = reinterpret_cast<const uint32_t*>(t->pixels);
    uint32_t* block = reinterpret_cast<uint32_t*>(D3DTexture_ReadPixels(t, -2, -2, 4, 4));
    ASSERT_NE(block, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(block[y * 4 + x], (x < 2 || y < 2) ? 0u : cpu[(y - 2) * 8 + x - 2]) << x << "," << y;
    MemoryManager_Free(block);
    block = reinterpret_cast<uint32_t*>(D3DTexture_ReadPixels(t, 6, 7, 4, 2));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], cpu[7 * 8 + 6]);
    EXPECT_EQ(block[2], 0u);
    EXPECT_EQ(block[4], 0u);
    MemoryManager_Free(block);
    EXPECT_EQ(D3DTexture_ReadPixels(t, 8, 0, 4, 4), nullptr);
    EXPECT_EQ(D3DTexture_ReadPixels(t, -4, 0, 4, 4), nullptr);
    EXPECT_EQ(D3DTexture_ReadPixels(t, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(D3DTexture_ReadPixels(t, 1, 1, 0x7FFFFFFF, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(GR_GrabTarget(0, 0, 1, 1, nullptr), nullptr);  // no screen target
}

TEST_F(Textures, WriteRectClipsRowByRow) {
    D3DTexture* t = Target(4, 4);
    std::vector<uint32_t> px(9);
    for (uint32_t i = 0; i < 9; ++i) px[i] = 0xFF000000u | i;
    D3DTexture_WriteRect(px.data(), t, 0, 0, 3, 3);
    D3DTexture_WriteRect(px.data(), t, -1, 2, 3, 3);
    std::vector<uint32_t> level = Level(t, 0);
    EXPECT_EQ(level[0 * 4 + 0], 0xFF000000u);
    EXPECT_EQ(level[1 * 4 + 2], 0xFF000005u);
    EXPECT_EQ(level[2 * 4 + 0], 0xFF000001u);  // source column 1 of row 0
    EXPECT_EQ(level[3 * 4 + 1], 0xFF000005u);  // source column 2 of row 1
    EXPECT_EQ(level[3 * 4 + 3], 0u);
}

TEST_F(Textures, DepthReadAndWriteComputeInDouble) {
    D3DTexture* depth = Depth(2, 1);
    ASSERT_NE(depth->views, nullptr);
    m_device->immediateContext()->clearDepthStencil(depth->views->depthView, kClearDepth | kClearStencil, 0.5f, 0x5A);
    float* values = D3DTexture_ReadDepth(depth);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], float(8388608.0 / 16777215.0));
    EXPECT_FLOAT_EQ(values[0], 0.50000003f);
    MemoryManager_Free(values);
    const float written[2] = {1.5f, -1.0f};
    EXPECT_TRUE(D3DTexture_WriteDepth(written, depth));
    D3DTextureViews* v = depth->views;
    TextureDesc sd = v->texture->desc();
    sd.usage = Usage::Staging;
    sd.bind = 0;
    sd.cpuAccess = kCpuRead;
    Ref<Texture2D> staging;
    ASSERT_EQ(m_device->createTexture2D(sd, nullptr, &staging), kOk);
    m_device->immediateContext()->copyResource(staging.get(), v->texture);
    MappedSubresource m;
    ASSERT_EQ(m_device->immediateContext()->map(staging.get(), 0, MapKind::Read, 0, &m), kOk);
    uint32_t words[2];
    std::memcpy(words, m.data, 8);
    m_device->immediateContext()->unmap(staging.get(), 0);
    EXPECT_EQ(words[0], 0x5AFFFFFFu);  // the stencil byte survives
    EXPECT_EQ(words[1], 0x5A000000u);
    EXPECT_EQ(D3DTexture_ReadDepth(Rgba(2, 2)), nullptr);
    EXPECT_FALSE(D3DTexture_WriteDepth(written, Rgba(2, 2)));
}

TEST_F(Textures, FailedCallsAreReportedOnceTheDeviceIsLost) {
    testing::internal::CaptureStderr();
    GR_CheckHRESULT(kOk, "x", "y", 1);
    GR_CheckHRESULT(kErrInvalidArg, "GR_D3D_Device->CreateTexture2D", "Files/Graphics_API/DirectX11/TexturesM", 42);
    std::string box = testing::internal::GetCapturedStderr();
    EXPECT_EQ(box, std::string("Win32 function failed: HRESULT: 0x80070057 - ") + resultText(kErrInvalidArg) +
                       "\n\nCall: GR_D3D_Device->CreateTexture2D at line 42 in file TexturesM\n");
    testing::internal::CaptureStderr();
    std::string log = Captured([] { GR_CheckHRESULT(kErrDeviceRemoved, "GR_D3D_Context->Map", "a\\b\\Unit", 7); });
    GR_CheckHRESULT(kErrInvalidArg, "later", "z", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(log.find("Call: GR_D3D_Context->Map at line 7 in file Unit\nDevice lost - reason: 0x887a0005\n"),
              std::string::npos)
        << log;
}

TEST_F(Textures, ViewportAndScissorAreRememberedAndCopyRectPutsThemBack) {
    GR_ApplyViewport(2, 3, 40, 30);
    EXPECT_EQ(g_ViewportW, 40);
    EXPECT_EQ(g_ScissorX, 2);
    EXPECT_EQ(g_ScissorH, 30);
    Viewport vp[1];
    uint32_t count = 1;
    m_device->immediateContext()->getViewports(&count, vp);
    EXPECT_EQ(vp[0].x, 2.0f);
    EXPECT_EQ(vp[0].height, 30.0f);
    GR_SetScissor(5, 6, 7, 8);
    EXPECT_EQ(g_ScissorW, 7);
    EXPECT_EQ(g_ViewportW, 40);

    float view[16];
    std::memcpy(view, GR_GetMatrixPointer(MATRIX_VIEW), sizeof view);
    D3DTexture* source = Rgba(8, 8);
    D3DTexture* destination = Target(16, 16);
    D3DTexture_CopyRect(destination, 1, 1, source, 0, 0, 4, 4);
    EXPECT_EQ(0, std::memcmp(view, GR_GetMatrixPointer(MATRIX_VIEW), sizeof view));
    EXPECT_EQ(g_ScissorX, 2);
    EXPECT_EQ(g_ScissorW, 40);
}

TEST_F(Textures, ATargetMarkedForMipsKeepsItsContentWhenBound) {
    D3DTexture* surface = D3DTexture_Alloc(4, 4, 0, kCreateTarget | kCreateMips, 6);
    D3DTexture_Setup(surface, true, -1);
    const float red[4] = {1, 0, 0, 1};
    m_device->immediateContext()->clearTarget(surface->views->targetView, red);
    D3DTextureViews* views = surface->views;
    GR_SetTexture(0, surface, false);
    GR_SetTexture(0, nullptr, true);
    GR_SetTexture(0, surface, false);
    EXPECT_EQ(surface->views, views);
    EXPECT_EQ(Level(surface, 0)[5], 0xFF0000FFu);
}
