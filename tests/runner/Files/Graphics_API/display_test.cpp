// The device and the swap chain of the game window on the CPU device: creation, re-creation
// and resizing on a display reset, full screen, monitor look-ups and device loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "BackBuffer.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "datafile/ShaderBlob.h"
#include "host/gpu/Device.h"
#include "host/gpu/Display.h"
#include "host/gpu/TestHooks.h"
#include "host/window/Window.h"
#include "tests/common/TestFiles.h"

using namespace host::gpu;
namespace hw = host::window;
using testsupport::Captured;

namespace {

class Display : public ::testing::Test {
protected:
    SharedRunnerBlock block{};
    hw::Window* window = nullptr;

    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        ErrorSuppressed = false;
        hw::Initialise(hw::Backend::NoWindow);
        hw::SetNoWindowDisplay(1920, 1080, 60, 96.0f);
        SharedRunnerBlock_SetDefaults(&block);
        block.currentStyle = kBorderedStyle;
        g_SharedRunnerBlock = &block;
        g_OwnRunnerBlock = 1;
        hw::CreateParams params;
        params.x = 100;
        params.y = 100;
        params.width = 640;
        params.height = 480;
        window = hw::Window::Create(params);
        ASSERT_NE(window, nullptr);
        window->SetClientSize(640, 480);
        g_ActivationLogging = true;
    }
    void TearDown() override {
        g_CurrentShader = nullptr;
        CompiledShaders_FreeAll();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        GR_D3D_Shutdown();
        if (window) window->Destroy();
        hw::Shutdown();
        resetTestHooks();
        g_SharedRunnerBlock = nullptr;
        g_ActivationLogging = false;
        g_Sync = true;
        g_AllowTearing = true;
        g_RequestedCanvasSize[0] = g_RequestedCanvasSize[1] = -1;
        g_DefaultWindowedSize[0] = g_DefaultWindowedSize[1] = -1;
        g_WindowNotYetShown = true;
        g_MaxTextureSize = 2048;
        g_DisplayWidth = g_DisplayHeight = 0;
    }

    std::string Init(uint32_t flags = 0, int32_t w = 640, int32_t h = 480) {
        return Captured([&] { EXPECT_EQ(GR_D3D_InitDisplay(window, w, h, flags), 1); });
    }
    SwapChainDesc Desc() {
        SwapChainDesc d;
        EXPECT_NE(g_SwapChain, nullptr);
        if (g_SwapChain) g_SwapChain->getDesc(&d);
        return d;
    }
    std::string Reset() { return Captured([] { GraphicsResetM(); }); }
    static bool Has(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }
};

TEST_F(Display, InitialisationMakesTheSoftwareDeviceAndAWindowedSwapChain) {
    std::string log = Init(kScreenVSync | kScreenInterpolate);
    EXPECT_TRUE(Has(log, "DirectX11: Using warp device\n"));
    EXPECT_FALSE(Has(log, "MMCSS"));
    EXPECT_TRUE(Has(log, "Using IDXGIFactory2::CreateSwapChainForHwnd (modern API for windowed mode)\n"));
    EXPECT_TRUE(Has(log, "DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported - frame rate may be capped"));
    EXPECT_TRUE(Has(log, "Found matching DXGI output 0 (DISPLAY1) for HMONITOR 0x0000000000000001\n"));
    EXPECT_TRUE(Has(log, "Setting viewport to 640 by 480\n\n"));
    EXPECT_TRUE(g_GraphicsDeviceReady);
    EXPECT_TRUE(g_Sync);
    EXPECT_EQ(GR_D3D_FeatureLevel(), 0xB000u);
    EXPECT_EQ(GR_D3D_MultisampleSupport(), 0);
    Display_SetResetAA(4);
    EXPECT_EQ(GR_D3D_AntialiasLevel(), 0);
    EXPECT_EQ(Display_GetWidth(), 1920);
    EXPECT_EQ(Display_GetHeight(), 1080);
    SwapChainDesc d = Desc();
    EXPECT_EQ(d.width, 640u);
    EXPECT_EQ(d.height, 480u);
    EXPECT_EQ(d.bufferCount, 2u);
    EXPECT_EQ(d.swapEffect, SwapEffect::FlipSequential);
    EXPECT_FALSE(GR_D3D_SwapChainIsLegacy());
    EXPECT_EQ(g_ViewAreaWidth, 640);
    EXPECT_EQ(g_RequestedCanvasSize[0], -1);
    // Without a window to present into, a present only finishes the drawing.
    EXPECT_EQ(g_SwapChain->present(1, 0), kOk);
}

TEST_F(Display, VSyncChangesRecreateWhileSizeChangesOnlyResize) {
    Init(kScreenVSync);
    SwapChain* first = g_SwapChain;
    g_RequestedCanvasSize[0] = 800;
    g_RequestedCanvasSize[1] = 600;
    std::string log = Reset();
    EXPECT_TRUE(Has(log, "Resizing swap chain to 800 by 600...\n")) << log;
    EXPECT_FALSE(Has(log, "need to recreate"));
    EXPECT_EQ(g_SwapChain, first);
    EXPECT_EQ(Desc().width, 800u);
    EXPECT_EQ(block.clientWidth, 800);
    EXPECT_EQ(window->WindowRect().Width(), 800);
    EXPECT_EQ(g_DefaultWindowedSize[0], 800);

    Display_SetResetVSync(false);
    log = Reset();
    EXPECT_TRUE(Has(log, "VSync setting changed (was: 1, want: 0) - need to recreate swap chain\n")) << log;
    EXPECT_TRUE(Has(log, "Destroying swap chain for recreation\n"));
    EXPECT_EQ(Desc().width, 800u);
    EXPECT_FALSE(Has(Reset(), "need to recreate"));
}

TEST_F(Display, TheRecreationTestAsksForTheContainingOutput) {
    Init();
    setContainingOutput(kErrNotCurrentlyAvailable);
    std::string log = Captured([] { EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(0)); });
    EXPECT_EQ(log, "Swap chain output not currently available (window spanning monitors?) - will recreate\n");
    setContainingOutput(kErrUnsupported);
    log = Captured([] { EXPECT_FALSE(GR_D3D_SwapChainNeedsRecreate(0)); });
    EXPECT_EQ(log, "Warning: GetContainingOutput failed with HRESULT 0x887A0004\n");
    resetTestHooks();  // the window's own display
    EXPECT_FALSE(GR_D3D_SwapChainNeedsRecreate(0));
    // Moved onto another monitor: the output the swap chain was made for is no longer the window's.
    hw::AddNoWindowDisplay({1920, 0, 3840, 1080});
    window->SetWindowRect(2400, 100, 640, 480);
    EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(0));
    log = Captured([] { EXPECT_TRUE(GR_D3D_SwapChainNeedsRecreate(kScreenLegacySwapChain)); });
    EXPECT_EQ(log, "Screen flags changed (was: 0x00000000, want: 0x00040000) - need to recreate swap chain\n");
}

TEST_F(Display, LegacyScreenFlagGivesOneDiscardBufferWithoutTearing) {
    g_Sync = false;
    std::string log = Init(kScreenLegacySwapChain);
    EXPECT_TRUE(Has(log, "DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported when using DXGI_SWAP_EFFECT_DISCARD - frame rate "
                         "may be capped to monitor refresh rate\n"));
    EXPECT_TRUE(Has(log, "IDXGIFactory2 not available, falling back to legacy CreateSwapChain API\n"));
    SwapChainDesc d = Desc();
    EXPECT_EQ(d.bufferCount, 1u);
    EXPECT_EQ(d.swapEffect, SwapEffect::Discard);
    EXPECT_EQ(d.flags & kSwapAllowTearing, 0u);
    EXPECT_TRUE(GR_D3D_SwapChainIsLegacy());
    g_RequestedCanvasSize[0] = 320;
    g_RequestedCanvasSize[1] = 200;
    log = Reset();
    EXPECT_FALSE(Has(log, "need to recreate")) << log;
    EXPECT_EQ(Desc().bufferCount, 1u);
}

TEST_F(Display, ADisplayRightOfThePrimaryIsFoundThroughTheDisplaySettings) {
    hw::AddNoWindowDisplay({1920, 0, 3840, 1080});
    hideOutputs(true);
    window->SetWindowRect(2200, 100, 640, 480);
    std::string log = Init(0);
    EXPECT_TRUE(Has(log, "EnumOutputs returned no outputs - will use EnumDisplayDevices fallback\n")) << log;
    EXPECT_TRUE(Has(log, "Fallback: Display DISPLAY1 at (0,0) size 1920x1080 has overlap 0 pixels\n"));
    EXPECT_TRUE(Has(log, "Fallback: Selected display DISPLAY2 at (1920,0) size 1920x1080 with overlap 307200 pixels\n"));
    EXPECT_TRUE(Has(log, "No DXGI outputs available - g_ActualDisplayWidth/Height set via fallback methods\n"));
    EXPECT_EQ(Display_GetWidth(), 1920);
    EXPECT_EQ(Display_GetHeight(), 1080);
    DisplayRect m = Display_GetMonitorRect();
    EXPECT_EQ(m.left, 1920);
    EXPECT_EQ(m.right, 3840);
}

TEST_F(Display, AResetWhileMinimisedOnlyRemembersTheSize) {
    Init();
    window->Minimise();
    g_RequestedCanvasSize[0] = 800;
    g_RequestedCanvasSize[1] = 600;
    std::string log = Reset();
    EXPECT_TRUE(Has(log, "Not recreating swapchain as current window is minimised\n")) << log;
    EXPECT_EQ(Desc().width, 640u);
    EXPECT_EQ(GR_D3D_BackBufferWidth(), 800);
    window->Restore();
    Reset();
    EXPECT_EQ(Desc().width, 800u);
    EXPECT_EQ(Desc().height, 600u);
    std::string zero = Captured([&] { GR_D3D_CreateSwapChain(window, 0, 10, 0); });
    EXPECT_EQ(zero, "Not recreating swapchain as requested dimensions (0) by (10) are invalid\n");
}

TEST_F(Display, ExclusiveFullScreenGoesThroughTheLegacyPathAndBack) {
    Init();
    block.fullscreen = 1;
    block.borderlessFullscreen = 0;
    block.windowedWidth = 640;
    block.windowedHeight = 480;
    std::string log = Reset();
    EXPECT_TRUE(Has(log, "Fullscreen state changed (was: 0, want: 1) - need to recreate swap chain\n")) << log;
    EXPECT_TRUE(Has(log, "Using legacy CreateSwapChain API for exclusive fullscreen mode\n"));
    EXPECT_TRUE(GR_D3D_SwapChainIsLegacy());
    EXPECT_EQ(block.exclusiveFullscreenActive, 1);
    bool fullscreen = false;
    g_SwapChain->getFullscreenState(&fullscreen, nullptr);
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(Desc().width, 1920u);
    EXPECT_EQ(block.clientWidth, 1920);
    EXPECT_EQ(window->Style() & kFullscreenStyle, kFullscreenStyle);

    block.fullscreen = 0;
    log = Reset();
    EXPECT_TRUE(Has(log, "Exiting fullscreen before destroying swap chain\n")) << log;
    EXPECT_FALSE(GR_D3D_SwapChainIsLegacy());
    EXPECT_EQ(block.exclusiveFullscreenActive, 0);
    EXPECT_EQ(Desc().width, 640u);
    EXPECT_EQ(Desc().height, 480u);
    EXPECT_EQ(block.windowedWidth, -1);
}

TEST_F(Display, AnOccludedExclusiveCreationEntersFullScreenAfterwards) {
    occludeLegacyFullscreen(true);
    block.borderlessFullscreen = 0;
    std::string log = Init(kScreenStartFullscreen);
    EXPECT_TRUE(Has(log, "CreateSwapChain returned DXGI_STATUS_OCCLUDED. Attempting SetFullscreenState as fallback...\n"))
        << log;
    EXPECT_TRUE(Has(log, "Successfully entered fullscreen via SetFullscreenState\n"));
    EXPECT_EQ(block.exclusiveFullscreenActive, 1);
    EXPECT_EQ(block.windowedWidth, 640);
    EXPECT_EQ(GR_D3D_BackBufferWidth(), 1920);
}

TEST_F(Display, ARequestedSizeResizesTheWindowBeforeTheReset) {
    Init();
    window->SetWindowRect(50, 60, 640, 480);
    g_RequestedCanvasSize[0] = 500;
    g_RequestedCanvasSize[1] = 300;
    Display_Flip();
    hw::Rect r = window->WindowRect();
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.Width(), 500);
    EXPECT_EQ(r.Height(), 300);
    EXPECT_EQ(g_ViewAreaWidth, 500);
    EXPECT_EQ(Desc().width, 640u);  // the swap chain waits for the reset
    block.fullscreen = 1;
    g_RequestedCanvasSize[0] = 200;
    GR_ApplyRequestedWindowSize();
    EXPECT_EQ(window->WindowRect().Width(), 500);
}

TEST_F(Display, TheCursorMovesOnlyWhileTheWindowHasFocus) {
    Init();
    hw::SetCursorPos(10, 20);
    block.hasFocus = 0;
    Display_MouseSet(300, 400);
    EXPECT_EQ(Display_MouseGetX(), 10);
    EXPECT_EQ(Display_MouseGetY(), 20);
    block.hasFocus = 1;
    Display_MouseSet(300, 400);
    EXPECT_EQ(Display_MouseGetX(), 300);
    EXPECT_EQ(Display_MouseGetY(), 400);
}

TEST_F(Display, PresentAndResizeFailuresRecreateWhatTheyMust) {
    Init();
    failPresents(kErrInvalidCall);
    Result r = g_SwapChain->present(1, 0);
    EXPECT_EQ(r, kErrInvalidCall);
    std::string log = Captured([&] { HandleDeviceLost(r); });
    EXPECT_TRUE(Has(log, "HandleDeviceLost calling to CreateSwapChain at size 640 480 focus 1\n")) << log;
    EXPECT_EQ(Captured([] { HandleDeviceLost(kErrWasStillDrawing); }), "");

    int32_t generation = g_DeviceGeneration;
    failResizes(kErrDeviceRemoved, 2);
    g_RequestedCanvasSize[0] = 700;
    g_RequestedCanvasSize[1] = 500;
    log = Reset();
    EXPECT_TRUE(Has(log, "DirectX11: Using warp device\n")) << log;
    EXPECT_GT(g_DeviceGeneration, generation);
    EXPECT_TRUE(g_GraphicsDeviceReady);
    EXPECT_EQ(Desc().width, 700u);
}

// A display reset (a window resize) and a device loss end every surface: old ids stop existing
// and surfaces made afterwards are new ids with targets of the size asked.
TEST_F(Display, SurfacesEndWithAResetAndWithADeviceLoss) {
    Init(0, 64, 48);
    const int32_t before = Surface_Create(32, 32, -1, 6);
    ASSERT_TRUE(Surface_Exists(before));
    Captured([] { GR_ResetGraphics(); });
    EXPECT_FALSE(Surface_Exists(before));
    EXPECT_EQ(Surface_Count(), 0);
    const int32_t after = Surface_Create(80, 60, -1, 6);
    EXPECT_GT(after, before) << "ids only grow";
    EXPECT_EQ(Surface_GetWidth(after), 80);
    EXPECT_NE(Surface_GetTexture(after), -1);

    Captured([] { HandleDeviceLost(kErrDeviceRemoved); });
    EXPECT_TRUE(g_GraphicsDeviceReady);
    EXPECT_FALSE(Surface_Exists(after));
    const int32_t remade = Surface_Create(16, 16, -1, 6);
    EXPECT_TRUE(Surface_Exists(remade)) << "the new device makes targets";
    EXPECT_EQ(Surface_GetHeight(remade), 16);
    Surface_FreeAllTargets();  // before the fixture frees every texture
}

TEST_F(Display, AnOlderDeviceReportsItsLevel) {
    limitFeatureLevel(FeatureLevel::L9_3);
    Init();
    EXPECT_EQ(GR_D3D_FeatureLevel(), 0x9300u);
    EXPECT_EQ(g_MaxTextureSize, 4096);
}

// A textured, tinted quad drawn with a user shader before and after the device is lost gives
// the same bytes: the texture comes back from its kept pixels, the uniform from its shadow.
TEST_F(Display, ASceneDrawsTheSameAfterTheDeviceWasLost) {
    Init(0, 16, 16);
    datafile::ShaderBlobSpec vs, ps;
    ps.buffers = {{"PS", 0, 16}};
    ps.uniforms = {{"tint", 0, 0, 16, 3, 4, 1, 0}};
    ps.samplers = {{"kw_BaseTexture", 0}};
    std::vector<uint8_t> vsBlob, psBlob;
    std::string error;
    ASSERT_TRUE(datafile::BuildShaderBlob(vs, "vs\ninput v0 POSITION 0\ninput v1 TEXCOORD 0\nmov o0, v0\nmov o1, v1\n",
                                          &vsBlob, &error))
        << error;
    ASSERT_TRUE(datafile::BuildShaderBlob(ps, "ps\nsample r0, v0.xy, t0, s0\nmul o0, r0, c0[0]\n", &psBlob, &error)) << error;
    Shader shader;
    shader.vertexBlock = vsBlob.data();
    shader.vertexBlockReach = uint32_t(vsBlob.size());
    shader.pixelBlock = psBlob.data();
    shader.pixelBlockReach = uint32_t(psBlob.size());
    ASSERT_TRUE(Shader_Compile(&shader));
    g_CurrentShader = &shader;
    ASSERT_TRUE(Shader_SetUniformF(0, 4, 1.0, 0.5, 1.0, 1.0));

    std::vector<uint32_t> texels(16);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | uint32_t(i * 0x100F0Fu);
    D3DTexture* texture = D3DTexture_Create(texels.data(), 64, 4, 4, nullptr, 6, 0);
    ASSERT_NE(texture, nullptr);

    auto draw = [&] {
        struct Vertex {
            float x, y, z, u, v;
        };
        // The batcher's 24-byte vertex would put texture coordinates first; this format is the
        // shader's own.
        const Vertex quad[] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1},
                               {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
        BufferDesc bd{sizeof quad, Usage::Default, kBindVertex, 0};
        SubresourceData init{quad, 0, 0};
        Ref<Buffer> vb;
        EXPECT_EQ(GR_D3D_Device->createBuffer(bd, &init, &vb), kOk);
        InputElement elements[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0}, {"TEXCOORD", 0, Format::Rg32Float, 0, 12}};
        Ref<InputLayout> layout;
        CompiledShader* cs = g_CompiledShaders[size_t(shader.compiledIndex)];
        EXPECT_EQ(GR_D3D_Device->createInputLayout(elements, 2, cs->vertexShader, &layout), kOk);
        GR_SetTexture(0, texture, true);
        Context* c = GR_D3D_Context;
        Buffer* b = vb.get();
        uint32_t stride = sizeof(Vertex), offset = 0;
        c->setVertexBuffers(0, 1, &b, &stride, &offset);
        c->setTopology(Topology::TriangleList);
        c->setInputLayout(layout.get());
        cs->BindConstantBuffers();
        c->setVertexProgram(cs->vertexShader);
        c->setPixelProgram(cs->pixelShader);
        EXPECT_EQ(c->draw(6, 0), kOk);
        return ReadBackBuffer();
    };
    std::vector<uint32_t> before = draw();
    std::string log = Captured([] { HandleDeviceLost(kErrDeviceRemoved); });
    EXPECT_TRUE(Has(log, "DirectX11: Using warp device\n"));
    std::vector<uint32_t> after = draw();
    EXPECT_EQ(before, after);
    // Texel 0 is opaque black; the last one, tinted, is not.
    EXPECT_EQ(before[0], 0xFF000000u);
    EXPECT_NE(before.back(), 0xFF000000u);

    // Once a removal was reported, later failures say nothing until a new device is made.
    log = Captured([] {
        GR_CheckHRESULT(kErrDeviceRemoved, "call", "unit", 1);
        GR_CheckHRESULT(kErrFail, "call", "unit", 2);
    });
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n') > 0, true);
    EXPECT_EQ(log.find("line 2"), std::string::npos);
}

}  // namespace
