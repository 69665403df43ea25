#pragma once
// Golden frames of the drawing built-ins: the CPU device with the back end's start states and
// the built-in shaders, the "Graphic.." built-ins registered, a colour target with a 2-D view of
// its own size (opaque point sampling, normal alpha blending), and the target read back and
// compared byte for byte with a PNG under the test's golden folder (KW_UPDATE_GOLDENS=1
// rewrites it).
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "host/gpu/GpuTestUtil.h"
#include "runner/Files/Graphics_API/GfxDevice.h"

class GoldenScene : public GfxDevice {
protected:
    D3DTexture* frame = nullptr;
    int32_t width = 0, height = 0;

    void SetUp() override {
        GfxDevice::SetUp();
        StateManager_SetDefaults();
        g_RenderStateManager.ApplyAll();
        GR_CreateBlankStageTexture();
        GR_ResetStageTextures();
        GR_CreateBuiltinShaders();
        Graphics_RegisterBuiltins();
    }
    void TearDown() override {
        GR_Batch_Flush();
        GR_SetView2D(0, 0, 1, 1, 0);
        GR_Texture_FreeAll();
        GR_Batch_FreeRing();
        Function_FreeAll();
        GfxDevice::TearDown();
    }
    // The target drawn into from now on; depth: with a depth-stencil target of the same size.
    void Target(int32_t w, int32_t h, int32_t format, bool depth) {
        width = w, height = h;
        frame = D3DTexture_Alloc(w, h, 0, kCreateTarget, format);
        GR_SetRenderTarget(0, frame, depth ? D3DTexture_Alloc(w, h, 0, kCreateDepth, eSurfaceFormat_DepthStencil) : nullptr);
        GR_ApplyViewport(0, 0, w, h);
        GR_SetView2D(0, 0, float(w), float(h), 0.0f);
        GR_SetInterpolation(false);
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        GR_SetBlendMode(0);
    }
    // Draws what is batched, then compares the target with golden/<name>.png.
    void ExpectFrame(const char* name) {
        GR_Batch_Flush();
        gputest::Image image;
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, width, height);
        ASSERT_NE(px, nullptr);
        image.rgba.assign(px, px + size_t(width) * size_t(height) * 4);
        MemoryManager_Free(px);
        EXPECT_TRUE(gputest::matchesGolden(name, image));
    }
};
