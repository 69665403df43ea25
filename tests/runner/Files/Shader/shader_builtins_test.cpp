// Selecting shaders (pending and current), the built-in uniforms uploaded when a shader becomes
// current, the uniform setters, and sampler stages and texel sizes.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Result.h"
#include "Files/Function/Function_Graphics3D.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "ShaderFixture.h"

namespace shadertest {
namespace {

class ShaderBuiltins : public ShaderAssets {
protected:
    void SetUp() override {
        ShaderAssets::SetUp();
        ShaderEntry empty;
        empty.present = false;
        ASSERT_TRUE(Load({Tinted("shd_a"), Tinted("shd_b"), empty}));
        a = Shader_Get(0);
        b = Shader_Get(1);
    }
    void TearDown() override {
        GR_Batch_Flush();
        GR_Batch_FreeRing();
        ShaderAssets::TearDown();
    }
    // Queues two vertices, so that a flush shows as an emptied batch.
    static void Queue() { GR_Batch_Reserve(PrimType_LineList, nullptr, 16, 2); }
    static RValue Array(std::vector<double> values) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        Result_SetRealArray(&v, values.data(), int32_t(values.size()));
        return v;
    }
    int32_t Tint(const Shader* s) const { return Shader_GetUniform(s, "u_tint"); }
    Shader *a = nullptr, *b = nullptr;
};

TEST_F(ShaderBuiltins, SelectionIsLazyAndReselectingFlushesNothing) {
    EXPECT_EQ(Call("shader_set", {Real(0)}), "<no error>");
    EXPECT_EQ(g_PendingShader, a);
    EXPECT_EQ(g_CurrentShader, a);
    EXPECT_FALSE(g_ShaderChangePending);
    EXPECT_EQ(g_BaseTextureStage, 2);

    Queue();
    EXPECT_EQ(Call("shader_set", {Real(0)}), "<no error>");
    EXPECT_EQ(g_Batch.vertexCount, 2) << "selecting the pending shader again flushes nothing";
    EXPECT_EQ(Call("shader_set", {Real(2)}), "<no error>");  // an empty slot changes nothing
    EXPECT_EQ(g_PendingShader, a);
    EXPECT_EQ(g_Batch.vertexCount, 2);

    RValue current;
    current.flags = 0;
    RValue_InitUndefined(&current);
    Call("shader_current", {}, &current);
    EXPECT_EQ(RValue_Kind(&current), VALUE_REF);
    EXPECT_EQ(current.v64, (int64_t(REFTAG_SHADER) << 32) | 0);
    EXPECT_EQ(Fast_shader_current(), 0);

    EXPECT_EQ(Call("shader_set", {Real(-1)}), "<no error>");  // as shader_reset
    EXPECT_EQ(g_Batch.primType, -1) << "a change flushes";
    EXPECT_EQ(g_PendingShader, nullptr);
    EXPECT_EQ(g_CurrentShader, nullptr);
    EXPECT_EQ(g_BaseTextureStage, 0);
    Call("shader_current", {}, &current);
    EXPECT_EQ(RValue_Kind(&current), VALUE_REAL);
    EXPECT_EQ(current.real, -1.0);
    EXPECT_EQ(Fast_shader_current(), -1);

    // Resetting with nothing pending costs nothing but the reset's own flush.
    Queue();
    Fast_shader_set(1);
    EXPECT_EQ(g_CurrentShader, b);
    Fast_shader_reset();
    EXPECT_EQ(g_CurrentShader, nullptr);

    // Internal passes make a shader pending and apply it later.
    Shader_SetPending(b);
    EXPECT_TRUE(g_ShaderChangePending);
    EXPECT_EQ(g_CurrentShader, nullptr);
    Shader_SetPending(nullptr);
    EXPECT_FALSE(g_ShaderChangePending);
}

TEST_F(ShaderBuiltins, BadHandlesRaise) {
    struct Case {
        const char* builtin;
        double index;
        const char* error;
    };
    const Case cases[] = {
        {"shader_set", 3, "Illegal shader handle"},
        {"shader_set", -2, "Illegal shader handle"},
        {"shader_get_name", 3, "shader_get_name argument 1 invalid reference to (shader) - requested 3 max is 3"},
        {"shader_is_compiled", -1, "shader_is_compiled argument 1 invalid reference to (shader) - requested -1 max is 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.builtin, {Real(c.index)}), c.error) << c.builtin << " " << c.index;
    EXPECT_EQ(ErrorFrom([] { Fast_shader_set(3); }), "Illegal shader handle");

    RValue name;
    name.flags = 0;
    RValue_InitUndefined(&name);
    EXPECT_EQ(Call("shader_get_name", {Real(2)}, &name), "<no error>");
    EXPECT_EQ(RValue_Kind(&name), VALUE_UNDEFINED);
    EXPECT_EQ(Call("shader_get_name", {Real(1)}, &name), "<no error>");
    EXPECT_STREQ(RValue_StringOrEmpty(&name), "shd_b");
    RValue_Release(&name);
}

TEST_F(ShaderBuiltins, ApplyUploadsTheBuiltinUniforms) {
    const float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    GR_SetMatrix(MATRIX_WORLD, world);
    RenderStateManager& rs = g_RenderStateManager;
    float start = 10, end = 50;
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    rs.SetRenderState(RS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    rs.SetRenderState(RS_FOGEND, bits);
    rs.SetRenderState(RS_FOGENABLE, 1);
    rs.SetRenderState(RS_FOGCOLOR, 0x00FF8000);
    rs.SetRenderState(RS_ALPHATESTENABLE, 1);
    rs.SetRenderState(RS_ALPHAREF, 51);
    ASSERT_EQ(Call("shader_set", {Real(0)}), "<no error>");

    std::vector<float> matrices = Floats(a, kShaderMatrices, 80);
    EXPECT_TRUE(std::equal(world, world + 16, matrices.begin() + 2 * 16));
    float wvp[16];
    GR_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    EXPECT_TRUE(std::equal(wvp, wvp + 16, matrices.begin() + 4 * 16));
    EXPECT_EQ(Floats(a, kShaderAmbientColour, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(Floats(a, kShaderLightsDirection, 32), std::vector<float>(32, 0.0f));
    int32_t lighting, fog;
    std::memcpy(&lighting, Compiled(a)->uniforms[size_t(a->builtinUniforms[kShaderLightingEnabled])].data, 4);
    std::memcpy(&fog, Compiled(a)->uniforms[size_t(a->builtinUniforms[kShaderPSFogEnabled])].data, 4);
    EXPECT_EQ(lighting, 0);
    EXPECT_EQ(fog, 1);
    EXPECT_EQ(Floats(a, kShaderFogStart, 1)[0], 10.0f);
    EXPECT_EQ(Floats(a, kShaderRcpFogRange, 1)[0], 1.0f / 40.0f);
    const float k = 1.0f / 255.0f;
    EXPECT_EQ(Floats(a, kShaderFogColour, 4), (std::vector<float>{0, 128 * k, 255 * k, 0}));
    EXPECT_EQ(Floats(a, kShaderAlphaRefValue, 1)[0], 51.0f / 255.0f);

    // A fog range that is not positive sends 1.
    std::memcpy(&bits, &start, 4);
    rs.SetRenderState(RS_FOGEND, bits);
    ASSERT_EQ(Call("shader_set", {Real(1)}), "<no error>");
    EXPECT_EQ(Floats(b, kShaderRcpFogRange, 1)[0], 1.0f);
    rs.SetDefaults();
    GR_SetMatrix(MATRIX_WORLD, std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}.data());
}

TEST_F(ShaderBuiltins, LightBuiltinsReachTheUniformsAtTheNextApply) {
    Graphics3D_RegisterBuiltins();
    ASSERT_EQ(Call("draw_light_define_direction", {Real(1), Real(0), Real(0), Real(2), Real(0x00FF00)}), "<no error>");
    ASSERT_EQ(Call("draw_light_define_point", {Real(4), Real(10), Real(20), Real(30), Real(50), Real(0xFF0000)}),
              "<no error>");
    ASSERT_EQ(Call("draw_light_enable", {Real(4), Real(1)}), "<no error>");
    ASSERT_EQ(Call("draw_light_define_ambient", {Real(0x804020)}), "<no error>");
    ASSERT_EQ(Call("draw_set_lighting", {Real(1)}), "<no error>");
    ASSERT_EQ(Call("shader_set", {Real(0)}), "<no error>");

    std::vector<float> direction = Floats(a, kShaderLightsDirection, 32);
    std::vector<float> posRange = Floats(a, kShaderLightsPosRange, 32);
    std::vector<float> colour = Floats(a, kShaderLightsColour, 32);
    // A light that is not enabled sends its direction with w 0; an enabled one its range.
    EXPECT_EQ(std::vector<float>(direction.begin() + 4, direction.begin() + 8), (std::vector<float>{-0.0f, -0.0f, -1, 0}));
    EXPECT_EQ(std::vector<float>(colour.begin() + 4, colour.begin() + 8), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<float>(posRange.begin() + 16, posRange.begin() + 20), (std::vector<float>{10, 20, 30, 50}));
    EXPECT_EQ(std::vector<float>(colour.begin() + 16, colour.begin() + 20), (std::vector<float>{0, 0, 1, 1}));
    const float k = 1.0f / 255.0f;
    EXPECT_EQ(Floats(a, kShaderAmbientColour, 4), (std::vector<float>{0x20 * k, 0x40 * k, 0x80 * k, 0}));
    int32_t lighting;
    std::memcpy(&lighting, Compiled(a)->uniforms[size_t(a->builtinUniforms[kShaderLightingEnabled])].data, 4);
    EXPECT_EQ(lighting, 1);
    DrawLights = {{}, 0xFF000000u, 0};
    g_RenderStateManager.SetDefaults();
}

TEST_F(ShaderBuiltins, UniformSettersAddressTheCurrentShader) {
    const int32_t tint = Tint(a);
    ASSERT_GE(tint, 0);
    // Without a current shader the setters do nothing.
    EXPECT_EQ(Call("shader_set_uniform_f", {Real(tint), Real(1)}), "<no error>");
    EXPECT_EQ(UniformFloats(a, tint, 4), std::vector<float>(4, 0.0f));

    ASSERT_EQ(Call("shader_set", {Real(0)}), "<no error>");
    EXPECT_EQ(Call("shader_set_uniform_f", {Real(tint), Real(1), Real(2), Real(3), Real(4), Real(5)}), "<no error>");
    EXPECT_EQ(UniformFloats(a, tint, 4), (std::vector<float>{1, 2, 3, 4})) << "five values set only four";
    EXPECT_EQ(Call("shader_set_uniform_f_array", {Real(tint), Array({0.5, 0.25})}), "<no error>");
    EXPECT_EQ(UniformFloats(a, tint, 4), (std::vector<float>{0.5, 0.25, 3, 4}));
    EXPECT_EQ(Call("shader_set_uniform_f_array", {Real(tint), Real(1)}), "Illegal argument type");
    EXPECT_EQ(Call("shader_set_uniform_i_array", {Real(tint), Array({})}), "Illegal array count");
    EXPECT_EQ(Call("shader_set_uniform_f_array", {Real(tint), Array(std::vector<double>(5, 1.0))}),
              "shader_set_uniform_f_array: Array too large for shader");

    // Typed entry: reals as they are, other kinds converted.
    RValue handle = Real(tint), x = Real(7), y;
    y.flags = 0;
    RValue_InitInt64(&y, 9);
    RValue* values[] = {&handle, &x, &y};
    Fast_shader_set_uniform_f(3, values);
    EXPECT_EQ(UniformFloats(a, tint, 2), (std::vector<float>{7, 9}));

    // Matrices: whole groups of 16, at least one.
    ASSERT_GE(a->builtinUniforms[kShaderMatrices], 0);
    const int32_t m = a->builtinUniforms[kShaderMatrices];
    std::vector<double> twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i) twenty[i] = double(i);
    EXPECT_EQ(Call("shader_set_uniform_matrix_array", {Real(m), Array(twenty)}), "<no error>");
    std::vector<float> stored = UniformFloats(a, m, 20);
    EXPECT_EQ(stored[15], 15.0f);
    EXPECT_NE(stored[16], 16.0f) << "elements past the last whole matrix are ignored";
    EXPECT_EQ(Call("shader_set_uniform_matrix_array", {Real(m), Array(std::vector<double>(15, 1.0))}),
              "Illegal array count");

    // A handle from another shader writes into the current shader's uniform of that index.
    ASSERT_EQ(Call("shader_set", {Real(1)}), "<no error>");
    EXPECT_EQ(Call("shader_set_uniform_f", {Real(tint), Real(0.75)}), "<no error>");
    EXPECT_EQ(UniformFloats(b, tint, 1)[0], 0.75f);
    EXPECT_EQ(UniformFloats(a, tint, 1)[0], 7.0f);
}

TEST_F(ShaderBuiltins, UniformsFromABuffer) {
    const int32_t tint = Tint(a);
    ASSERT_EQ(Call("shader_set", {Real(0)}), "<no error>");
    int32_t id = CreateBuffer(16, eBuffer_Fixed, 1);
    IBuffer* buffer = GetBufferByIndex(id);
    const float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(buffer->m_pData, values, 16);
    struct Case {
        double offset, count;
        const char* error;
    };
    const Case cases[] = {
        {0, 4, "<no error>"},  // offset + count x 4 equal to the size
        {4, 4, "Illegal Buffer Count 4. Trying to read outside of the buffer."},
        {0, 0, "Illegal Buffer Count 0. Trying to read outside of the buffer."},
        {-4, 1, "Illegal Buffer Offset -4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call("shader_set_uniform_f_buffer", {Real(tint), Real(id), Real(c.offset), Real(c.count)}), c.error)
            << c.offset << " " << c.count;
    EXPECT_EQ(UniformFloats(a, tint, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Call("shader_set_uniform_f_buffer", {Real(tint), Real(id + 1), Real(0), Real(1)}),
              "Illegal Buffer Index " + std::to_string(id + 1));
    DestroyBuffer(id);
}

TEST_F(ShaderBuiltins, SamplerStagesAndTexelSizes) {
    std::vector<uint32_t> pixels(8 * 4, 0xFFFFFFFF);
    int32_t id = GR_Texture_CreateFromPixels(8, 4, pixels.data(), int32_t(pixels.size() * 4), eSurfaceFormat_RGBA8, 0);
    ASSERT_GE(id, 0);
    TexturePageItem* item = TexturePageItem_Make();
    item->texture = int16_t(id);
    auto pointer = [](const void* p) {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_PTR;
        v.ptr = const_cast<void*>(p);
        return v;
    };
    D3DTexture* handle = GR_Texture_GetHandle(id);
    EXPECT_EQ(Call("texture_set_stage", {Real(3), Real(id)}), "<no error>");
    EXPECT_EQ(g_StageTextures[3], handle);
    EXPECT_EQ(Call("texture_set_stage", {Real(3), Real(-1)}), "<no error>");
    EXPECT_EQ(g_StageTextures[3], nullptr);
    EXPECT_EQ(Call("texture_set_stage", {Real(4), pointer(item)}), "<no error>");
    EXPECT_EQ(g_StageTextures[4], handle);
    int unknown = 0;
    EXPECT_EQ(Call("texture_set_stage", {Real(4), pointer(&unknown)}), "<no error>");
    EXPECT_EQ(g_StageTextures[4], handle) << "a value the runner does not know as a page item changes nothing";
    RValue ref;
    ref.flags = 0;
    Result_SetRef(&ref, 0x1000001, 0);
    EXPECT_EQ(Call("texture_set_stage", {Real(4), ref}),
              "texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");

    RValue size;
    size.flags = 0;
    RValue_InitUndefined(&size);
    Call("texture_get_texel_width", {Real(-1)}, &size);
    EXPECT_EQ(size.real, 1.0);
    Call("texture_get_texel_width", {Real(id)}, &size);
    EXPECT_EQ(size.real, 1.0 / 8);
    Call("texture_get_texel_height", {pointer(item)}, &size);
    EXPECT_EQ(size.real, 1.0 / 4);
    Call("texture_get_texel_height", {pointer(&unknown)}, &size);
    EXPECT_EQ(size.real, 1.0);
    GR_SetStageTexture(4, nullptr);
    TexturePageItem_Free(item);
    GR_Texture_FreeAll();
}

}  // namespace
}  // namespace shadertest
