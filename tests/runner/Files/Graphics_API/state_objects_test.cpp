// The pipeline-state cache turned into device state objects and constant buffers.
#include <cfloat>
#include <bit>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/Graphics_Light.h"
#include "GfxDevice.h"

using namespace host::gpu;

namespace {

class StateObjects : public GfxDevice {
protected:
    // A constant buffer's bytes, through a staging copy.
    std::vector<uint8_t> Read(Buffer* buffer) {
        BufferDesc desc = buffer->desc();
        desc.usage = Usage::Staging;
        desc.bind = 0;
        desc.cpuAccess = kCpuRead;
        Ref<Buffer> staging;
        EXPECT_EQ(m_device->createBuffer(desc, nullptr, &staging), kOk);
        Context* context = m_device->immediateContext();
        EXPECT_EQ(context->copyResource(staging.get(), buffer), kOk);
        MappedSubresource mapped;
        EXPECT_EQ(context->map(staging.get(), 0, MapKind::Read, 0, &mapped), kOk);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(mapped.data), static_cast<uint8_t*>(mapped.data) + desc.size);
        context->unmap(staging.get(), 0);
        return bytes;
    }
    float FloatAt(const std::vector<uint8_t>& bytes, size_t index) {
        float f;
        std::memcpy(&f, bytes.data() + index * 4, 4);
        return f;
    }
};

class StateObjects93 : public StateObjects {
protected:
    StateObjects93() { m_level = FeatureLevel::L9_3; }
};

} // namespace

TEST(StateTranslations, MapEveryValueIntoTheDeviceNumbering) {
    for (int32_t v = -1; v <= 17; ++v) {
        bool factor = (v >= 2 && v <= 11) || v == 14 || v == 15;
        EXPECT_EQ(StateManager_TranslateBlend(v), factor ? v : 1) << v;
        EXPECT_EQ(StateManager_TranslateCompare(v), v >= 1 && v <= 7 ? v : 8) << v;
        EXPECT_EQ(StateManager_TranslateStencilOp(v), v >= 2 && v <= 8 ? v : 1) << v;
    }
    const int32_t alpha[][2] = {{3, 5}, {4, 6}, {9, 7}, {10, 8}, {2, 2}, {5, 5}, {8, 8}, {11, 11},
                                {14, 14}, {15, 15}, {1, 1}, {12, 1}, {0, 1}, {-7, 1}};
    for (const auto& c : alpha) EXPECT_EQ(StateManager_TranslateBlendAlpha(c[0]), c[1]) << c[0];
    const BlendOp ops[] = {BlendOp::Add, BlendOp::RevSubtract, BlendOp::Subtract, BlendOp::Min, BlendOp::Max,
                           BlendOp::Add};
    for (int32_t v = 0; v < 6; ++v) EXPECT_EQ(StateManager_TranslateBlendOp(v), ops[v]) << v;
    EXPECT_EQ(StateManager_TranslateBlendOp(-1), BlendOp::Add);
}

TEST(StateTranslations, FogScale) {
    EXPECT_EQ(StateManager_FogScale(10, 10), 1.0f);
    EXPECT_FLOAT_EQ(StateManager_FogScale(0, 100), 0.01f);
    EXPECT_EQ(StateManager_FogScale(5, 1), 1.0f);
}

TEST_F(StateObjects, BlendDepthStencilAndRasterizerFollowTheBlock) {
    StateManager_SetState(12, 1);
    StateManager_SetState(6, 12);   // not a factor: zero
    StateManager_SetState(34, 3);   // a colour factor for alpha: source alpha
    StateManager_SetState(36, 1);
    StateManager_SetState(24, 0x15);
    StateManager_SetState(25, 1);
    StateManager_SetState(31, 0x1FF);
    StateManager_SetState(28, 9);
    StateManager_SetState(29, 3);
    StateManager_SetState(2, 1);
    StateManager_SetState(8, 2);
    StateManager_CreateStateObjects(true);
    ASSERT_NE(g_StateManager.blendState, nullptr);
    const TargetBlend& b = g_StateManager.blendState->desc().target[0];
    EXPECT_TRUE(b.enable);
    EXPECT_EQ(b.src, BlendFactor::Zero);
    EXPECT_EQ(b.srcAlpha, BlendFactor::SrcAlpha);
    EXPECT_EQ(b.op, BlendOp::RevSubtract);
    EXPECT_EQ(b.writeMask, 0x5);
    const DepthStencilDesc& d = g_StateManager.depthStencilState->desc();
    EXPECT_TRUE(d.stencilEnable);
    EXPECT_EQ(d.stencilReadMask, 0xFF);
    EXPECT_EQ(d.front.pass, StencilOp::Keep);
    EXPECT_EQ(d.back.func, Compare::Equal);
    const RasterizerDesc& r = g_StateManager.rasterizerState->desc();
    EXPECT_EQ(r.fill, FillMode::Wireframe);
    EXPECT_EQ(r.cull, CullMode::Back);
    EXPECT_TRUE(r.scissor);
    EXPECT_EQ(g_StateManager.flags, 0);
}

TEST_F(StateObjects, SamplersOfStagesWithTextures) {
    D3DTexture* texture = D3DTexture_Create(std::vector<uint8_t>(16, 0xFF).data(), 16, 2, 2, nullptr, 6, 0);
    GR_SetTexture(1, texture, false);
    GR_SetTexture(2, texture, false);
    g_StateManager.flags = 0;
    StateManager_SetSamplerState(1, 4, 2);  // anisotropic whatever the filters say
    StateManager_SetSamplerState(1, 0, 0);
    StateManager_SetSamplerState(2, 2, 0);
    StateManager_SetSamplerState(2, 6, std::bit_cast<int32_t>(3.0f));
    StateManager_SetSamplerState(2, 8, 4);
    EXPECT_EQ(g_StateManager.flags, 0x20 | 0x40);
    EXPECT_EQ(StateManager_CreateSamplerStates(), 3);
    const SamplerDesc& a = g_StateManager.samplers[1]->desc();
    EXPECT_TRUE(a.anisotropic);
    const SamplerDesc& s = g_StateManager.samplers[2]->desc();
    EXPECT_FALSE(s.anisotropic);
    EXPECT_EQ(s.addressU, AddressMode::Wrap);
    EXPECT_EQ(s.addressV, AddressMode::Clamp);
    EXPECT_EQ(s.addressW, AddressMode::Clamp);
    EXPECT_EQ(s.maxLod, 3.0f);
    EXPECT_EQ(s.maxAnisotropy, 4u);
    EXPECT_EQ(s.compare, Compare::Never);
    EXPECT_EQ(g_StateManager.flags, 0);
    EXPECT_EQ(StateManager_CreateSamplerStates(), 0);
}

TEST_F(StateObjects93, MaximumMipLevelIsNotHonoured) {
    D3DTexture* texture = D3DTexture_Create(std::vector<uint8_t>(16, 0xFF).data(), 16, 2, 2, nullptr, 6, 0);
    GR_SetTexture(0, texture, false);
    StateManager_SetSamplerState(0, 6, std::bit_cast<int32_t>(3.0f));
    StateManager_CreateSamplerStates();
    EXPECT_EQ(g_StateManager.samplers[0]->desc().maxLod, FLT_MAX);
}

TEST_F(StateObjects, UserShadersLeaveTheConstantGroupsPending) {
    g_StateManager.flags = -1;
    StateManager_CreateStateObjects(false);
    EXPECT_EQ(g_StateManager.flags, 0x7001);
    EXPECT_EQ(g_StateManager.transformBuffer, nullptr);
    StateManager_CreateStateObjects(true);
    EXPECT_EQ(g_StateManager.flags, 0);
    EXPECT_NE(g_StateManager.transformBuffer, nullptr);
    EXPECT_NE(g_StateManager.fogBuffer, nullptr);
    EXPECT_NE(g_StateManager.lightBuffer, nullptr);
    EXPECT_NE(g_StateManager.pixelBuffer, nullptr);
}

TEST_F(StateObjects, ConstantBufferLayouts) {
    StateManager_SetState(13, 1);
    StateManager_SetState(17, std::bit_cast<int32_t>(0.0f));
    StateManager_SetState(18, std::bit_cast<int32_t>(100.0f));
    StateManager_SetState(15, 0x0000FF80);
    StateManager_SetState(5, 1);
    StateManager_SetState(10, 51);
    LightTable saved = g_Lights;
    Light_DefinePoint(3, 1, 2, 3, 40, 0xFF0000);
    Light_Enable(3, true);
    Light_DefineDirection(4, 0, 0, 1, 0xFFFFFF);  // not enabled
    g_StateManager.flags = 0x7001;
    StateManager_CreateStateObjects(true);
    g_Lights = saved;

    std::vector<uint8_t> fog = Read(g_StateManager.fogBuffer);
    ASSERT_EQ(fog.size(), 16u);
    EXPECT_EQ(fog[4], 1);
    EXPECT_FLOAT_EQ(FloatAt(fog, 3), 0.01f);
    std::vector<uint8_t> pixel = Read(g_StateManager.pixelBuffer);
    ASSERT_EQ(pixel.size(), 32u);
    EXPECT_EQ(pixel[0], 1);
    EXPECT_FLOAT_EQ(FloatAt(pixel, 1), 128.0f / 255.0f);
    EXPECT_EQ(FloatAt(pixel, 2), 1.0f);
    EXPECT_EQ(FloatAt(pixel, 3), 0.0f);
    EXPECT_EQ(pixel[16], 1);
    EXPECT_FLOAT_EQ(FloatAt(pixel, 5), 0.2f);
    std::vector<uint8_t> light = Read(g_StateManager.lightBuffer);
    ASSERT_EQ(light.size(), 528u);
    const size_t point3 = 4 + (8 + 3) * 8, directional3 = 4 + 3 * 8, directional4 = 4 + 4 * 8;
    const float wantPoint[8] = {1, 2, 3, 40, 0, 0, 1, 1};
    const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(FloatAt(light, point3 + i), wantPoint[i]) << i;
        EXPECT_EQ(FloatAt(light, directional3 + i), unused[i]) << i;
        EXPECT_EQ(FloatAt(light, directional4 + i), unused[i]) << i;
    }
    std::vector<uint8_t> transforms = Read(g_StateManager.transformBuffer);
    EXPECT_EQ(transforms.size(), 192u);
}

TEST_F(StateObjects, ReleaseClearsEveryObject) {
    g_StateManager.flags = -1;
    StateManager_CreateStateObjects(true);
    StateManager_ReleaseObjects();
    EXPECT_EQ(g_StateManager.blendState, nullptr);
    EXPECT_EQ(g_StateManager.lightBuffer, nullptr);
}
