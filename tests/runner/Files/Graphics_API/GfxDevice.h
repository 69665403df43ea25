#pragma once
// A CPU device made current for the back end's code, and the back end's globals put back to
// their start between tests.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Device.h"

class GfxDevice : public ::testing::Test {
protected:
    explicit GfxDevice(host::gpu::FeatureLevel level = host::gpu::FeatureLevel::L11_0) : m_level(level) {}

    void SetUp() override {
        MemoryManager_Startup();
        host::gpu::DeviceOptions options;
        options.threads = 2;
        ASSERT_EQ(host::gpu::createDevice(options, &m_level, 1, &m_device, nullptr), host::gpu::kOk);
        GR_D3D_SetDevice(m_device.get());
        GR_SetMaxTextureSize();
        ResetBackEnd();
    }

    void TearDown() override {
        g_RenderTargetStack = {};
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        StateManager_ReleaseObjects();
        ResetBackEnd();
        GR_D3D_SetDevice(nullptr);
        g_MaxTextureSize = 2048;
    }

    static void ResetBackEnd() {
        g_RenderStateManager.SetDefaults();
        // The blend operations keep their values across set-defaults: put them back too.
        for (int32_t i : {0, 36, 37}) g_RenderStateManager.currentStates[i] = g_RenderStateManager.appliedStates[i] = 0;
        g_RenderStateManager.depth = 0;
        g_RenderTargetStack = {};
        for (auto& t : g_StageTextures) t = nullptr;
        g_StateManager.flags = 0;
        GR_ResetDeviceLost();
    }

    // One pixel of a target as 0xAABBGGRR (0 when it cannot be read).
    static uint32_t ReadPixel(D3DTexture* texture, int32_t x, int32_t y) {
        uint8_t* px = D3DTexture_ReadPixels(texture, x, y, 1, 1);
        uint32_t out = 0;
        if (px) std::memcpy(&out, px, 4);
        MemoryManager_Free(px);
        return out;
    }

    host::gpu::FeatureLevel m_level;
    host::gpu::Ref<host::gpu::Device> m_device;
};
