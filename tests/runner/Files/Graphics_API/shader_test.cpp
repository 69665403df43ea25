// Compiled user shaders on the CPU device: blob parsing and its limits, uniform and sampler
// look-ups, uniform writes (vector arrays, transposed matrices), input layouts, drawing with a
// shader and keeping its values across a device re-creation.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Shader/Shader_Main.h"
#include "GfxDevice.h"
#include "VertexFormatBuilder.h"
#include "Platform/MainThread.h"
#include "datafile/ShaderBlob.h"
#include "runner/RuntimeFixture.h"
#include "tests/common/TestFiles.h"

using namespace host::gpu;
using datafile::ShaderBlobSpec;
using testsupport::Captured;

namespace {

// Position (float3) and colour (4 bytes): the batcher's 16-byte vertex.
const char* kVsRows = R"(
vs
input v0 POSITION 0
input v1 COLOR 0
mov r0, v0
mov r0.w, l(1.0)
mul r1, r0.xxxx, c0[0]
mad r1, r0.yyyy, c0[1], r1
mad r1, r0.zzzz, c0[2], r1
mad o0, r0.wwww, c0[3], r1
mov o1, v1
)";
// The same transform for a matrix stored one column per register.
const char* kVsColumns = R"(
vs
input v0 POSITION 0
input v1 COLOR 0
mov r0, v0
mov r0.w, l(1.0)
dp4 o0.x, r0, c0[0]
dp4 o0.y, r0, c0[1]
dp4 o0.z, r0, c0[2]
dp4 o0.w, r0, c0[3]
mov o1, v1
)";
const char* kPsTint = R"(
ps
mul o0, v0, c1[0]
)";

class Shaders : public GfxDevice {
protected:
    Shader shader;
    std::vector<uint8_t> vsBlob, psBlob;

    void SetUp() override {
        GfxDevice::SetUp();
        MarkMainThread();
        ErrorSuppressed = false;
        VertexFormat_FreeAll();
        g_CurrentShader = nullptr;
    }
    void TearDown() override {
        g_CurrentShader = nullptr;
        CompiledShaders_FreeAll();
        VertexFormat_FreeAll();
        GfxDevice::TearDown();
    }
    static std::vector<uint8_t> Blob(const ShaderBlobSpec& spec, const char* source) {
        std::vector<uint8_t> blob;
        std::string error;
        EXPECT_TRUE(datafile::BuildShaderBlob(spec, source, &blob, &error)) << error;
        return blob;
    }
    // A matrix in vertex buffer 0 and a tint in pixel buffer 1, plus whatever `extra` adds.
    static ShaderBlobSpec VertexSpec() {
        ShaderBlobSpec s;
        s.buffers = {{"VSGlobals", 0, 64}};
        s.uniforms = {{"gm_Matrix", 0, 0, 64, 5, 4, 4, 0}};
        return s;
    }
    static ShaderBlobSpec PixelSpec() {
        ShaderBlobSpec s;
        s.buffers = {{"PSGlobals", 1, 16}};
        s.uniforms = {{"_tint", 0, 0, 16, 3, 4, 1, 0}};
        s.samplers = {{"sampler__mask", 3}, {"kw_BaseTexture", 2}};
        return s;
    }
    bool Compile(const ShaderBlobSpec& vs, const char* vsText, const ShaderBlobSpec& ps, const char* psText, int32_t type = 0) {
        vsBlob = Blob(vs, vsText);
        psBlob = Blob(ps, psText);
        shader = Shader{};
        shader.name = "shd_test";
        shader.type = type;
        shader.vertexBlock = vsBlob.data();
        shader.vertexBlockReach = uint32_t(vsBlob.size());
        shader.pixelBlock = psBlob.data();
        shader.pixelBlockReach = uint32_t(psBlob.size());
        return Shader_Compile(&shader);
    }
    CompiledShader* Compiled() { return g_CompiledShaders[size_t(shader.compiledIndex)]; }
    std::vector<float> Floats(int32_t uniform, int32_t count) {
        std::vector<float> out(static_cast<size_t>(count));
        std::memcpy(out.data(), Compiled()->uniforms[size_t(uniform)].data, size_t(count) * 4);
        return out;
    }

    // Draws a full-target triangle pair in white through the active shader; the pixels.
    std::vector<uint32_t> Draw(int32_t w, int32_t h) {
        Context* c = GR_D3D_Context;
        TextureDesc td;
        td.width = uint32_t(w);
        td.height = uint32_t(h);
        td.format = Format::Rgba8Unorm;
        td.bind = kBindTarget;
        Ref<Texture2D> target;
        EXPECT_EQ(GR_D3D_Device->createTexture2D(td, nullptr, &target), kOk);
        Ref<TargetView> view;
        EXPECT_EQ(GR_D3D_Device->createTargetView(target.get(), nullptr, &view), kOk);
        TargetView* v = view.get();
        c->setRenderTargets(1, &v, nullptr);
        Viewport vp{0, 0, float(w), float(h), 0, 1};
        c->setViewports(1, &vp);
        const float black[4] = {0, 0, 0, 1};
        c->clearTarget(v, black);
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        // Pixel coordinates: the matrix maps them to clip space.
        const Vertex vertices[] = {{0, 0, 0, 0xFFFFFFFF}, {float(w), 0, 0, 0xFFFFFFFF}, {0, float(h), 0, 0xFFFFFFFF},
                                   {float(w), 0, 0, 0xFFFFFFFF}, {float(w), float(h), 0, 0xFFFFFFFF},
                                   {0, float(h), 0, 0xFFFFFFFF}};
        BufferDesc bd{sizeof vertices, Usage::Default, kBindVertex, 0};
        SubresourceData init{vertices, 0, 0};
        Ref<Buffer> vb;
        EXPECT_EQ(GR_D3D_Device->createBuffer(bd, &init, &vb), kOk);
        Buffer* b = vb.get();
        uint32_t stride = sizeof(Vertex), offset = 0;
        c->setVertexBuffers(0, 1, &b, &stride, &offset);
        c->setTopology(Topology::TriangleList);
        CompiledShader* cs = Compiled();
        cs->BindConstantBuffers();
        c->setInputLayout(cs->GetInputLayout(16));
        c->setVertexProgram(cs->vertexShader);
        c->setPixelProgram(cs->pixelShader);
        EXPECT_EQ(c->draw(6, 0), kOk);
        td.bind = 0;
        td.usage = Usage::Staging;
        td.cpuAccess = kCpuRead;
        Ref<Texture2D> staging;
        EXPECT_EQ(GR_D3D_Device->createTexture2D(td, nullptr, &staging), kOk);
        c->copyResource(staging.get(), target.get());
        MappedSubresource m;
        EXPECT_EQ(c->map(staging.get(), 0, MapKind::Read, 0, &m), kOk);
        std::vector<uint32_t> out(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&out[size_t(y * w)], static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch, size_t(w) * 4);
        c->unmap(staging.get(), 0);
        c->setRenderTargets(0, nullptr, nullptr);
        return out;
    }
    // Pixel space of a w x h target to clip space, row-major for row vectors.
    static std::vector<float> PixelToClip(int32_t w, int32_t h) {
        return {2.0f / float(w), 0, 0, 0, 0, -2.0f / float(h), 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    }
};

TEST_F(Shaders, LookupsFindPrefixedNamesAndTheVertexStageFirst) {
    ShaderBlobSpec vs = VertexSpec(), ps = PixelSpec();
    vs.uniforms.push_back({"shared", 0, 0, 16, 3, 4, 1, 0});
    ps.uniforms.push_back({"shared", 0, 0, 16, 3, 4, 1, 0});
    ASSERT_TRUE(Compile(vs, kVsRows, ps, kPsTint));
    EXPECT_EQ(Shader_GetUniform(&shader, "tint"), 2);  // vertex: gm_Matrix, shared; pixel: _tint, shared
    EXPECT_EQ(Shader_GetUniform(&shader, "_tint"), 2);
    EXPECT_EQ(Shader_GetUniform(&shader, "shared"), 1);
    EXPECT_EQ(Shader_GetUniform(&shader, "missing"), -1);
    EXPECT_EQ(Shader_GetSamplerIndex(&shader, "mask"), 3);
    EXPECT_EQ(Shader_GetSamplerIndex(&shader, "sampler__mask"), 3);
    EXPECT_EQ(Shader_GetSamplerIndex(&shader, "other"), -1);
    EXPECT_EQ(shader.builtinUniforms[kShaderBaseTexture], 2);
    EXPECT_EQ(shader.builtinUniforms[kShaderMatrices], -1);
    EXPECT_EQ(Shader_GetUniform(nullptr, "tint"), -1);

    g_CurrentShader = &shader;
    EXPECT_TRUE(Shader_SetUniformF(1, 2, 5, 6, 7, 8));
    EXPECT_EQ(Floats(1, 4), (std::vector<float>{5, 6, 0, 0}));
    EXPECT_EQ(Floats(3, 4), (std::vector<float>{0, 0, 0, 0}));  // the pixel copy keeps its value
    // Setters without a shader, with index -1 or past the table do nothing.
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(Shader_SetUniformF(4, 1, 1, 0, 0, 0));
    g_CurrentShader = nullptr;
    EXPECT_FALSE(Shader_SetUniformF(1, 1, 1, 0, 0, 0));
    const float m[16] = {};
    EXPECT_FALSE(Shader_SetUniformMatrix(0, 1, m));
}

TEST_F(Shaders, VectorArraysTakeOneRegisterPerElement) {
    ShaderBlobSpec vs = VertexSpec(), ps = PixelSpec();
    ps.buffers[0].size = 160;
    ps.uniforms = {{"pairs", 0, 0, 56, 3, 2, 1, 4}, {"scalars", 0, 64, 20, 3, 1, 1, 2},
                   {"quads", 0, 96, 64, 3, 4, 1, 4}};
    ASSERT_TRUE(Compile(vs, kVsRows, ps, kPsTint));
    g_CurrentShader = &shader;
    CompiledShader* cs = Compiled();
    const float eight[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(Shader_SetUniformFArray(1, 8, eight));
    EXPECT_EQ(Floats(1, 14), (std::vector<float>{1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8}));
    EXPECT_EQ(Captured([&] { Shader_SetUniformFArray(1, 1, eight); }),
              "Trying to set too little data for shader uniform pairs...\n");
    EXPECT_EQ(ErrorFrom([&] { Shader_SetUniformFArray(1, 10, eight); }),
              "shader_set_uniform_f_array: Array too large for shader");
    EXPECT_EQ(Captured([&] { Shader_SetUniformF(2, 4, 1, 2, 3, 4); }),
              "Trying to set too much data for shader uniform scalars...\n");
    EXPECT_EQ(Floats(2, 5), (std::vector<float>{0, 0, 0, 0, 0}));
    float seventeen[17] = {};
    EXPECT_EQ(ErrorFrom([&] { Shader_SetUniformFArray(3, 17, seventeen); }),
              "shader_set_uniform_f_array: Array too large for shader");
    const int32_t ints[2] = {7, -3};
    EXPECT_EQ(ErrorFrom([&] { Shader_SetUniformIArray(2, 3, ints); }),
              "shader_set_uniform_i_array: Array too large for shader");
    // Three floats on a scalar array of two: the odd one would start a third register past the
    // uniform's end, so it is cut there.
    cs->constantBuffers[1].dirty = false;
    const float three[3] = {1, 2, 3};
    EXPECT_EQ(Captured([&] { cs->WriteUniform(2, three, 12); }), "Trying to set too much data for shader uniform scalars...\n");
    ASSERT_TRUE(Shader_SetUniformFArray(2, 2, three));
    EXPECT_TRUE(cs->constantBuffers[1].dirty);
    EXPECT_EQ(Floats(2, 5), (std::vector<float>{1, 0, 0, 0, 2}));
}

TEST_F(Shaders, SquareMatricesAreTransposedForTypeOneShaders) {
    ShaderBlobSpec vs = VertexSpec(), ps = PixelSpec();
    vs.buffers[0].size = 176;
    vs.uniforms.push_back({"m3", 0, 64, 44, 5, 3, 3, 0});
    vs.uniforms.push_back({"m2", 0, 112, 24, 5, 2, 2, 0});
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = float(i + 1);
    for (int32_t type : {0, 1}) {
        ASSERT_TRUE(Compile(vs, kVsRows, ps, kPsTint, type));
        g_CurrentShader = &shader;
        ASSERT_TRUE(Shader_SetUniformMatrix(0, 1, m));
        std::vector<float> stored = Floats(0, 16);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(stored[size_t(4 * i + j)], type == 1 ? m[4 * j + i] : m[4 * i + j]);
        Compiled()->WriteUniform(1, m, 36);
        Compiled()->WriteUniform(2, m, 16);
        if (type == 1) {
            // The uniform is 44 bytes: the third register is cut after three floats.
            EXPECT_EQ(Floats(1, 11), (std::vector<float>{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9}));
            EXPECT_EQ(Floats(2, 6), (std::vector<float>{1, 3, 0, 0, 2, 4}));
        } else {
            EXPECT_EQ(Floats(1, 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        }
    }
}

TEST_F(Shaders, InputLayoutsFollowTheShaderInputs) {
    ASSERT_TRUE(Compile(VertexSpec(), R"(
vs
input v0 POSITION 0
input v1 COLOR 0
input v2 TEXCOORD 0
input v3 COLOR 1
input v4 SV_Custom 2
mov o0, v0
)", PixelSpec(), kPsTint));
    CompiledShader* cs = Compiled();
    ASSERT_EQ(cs->inputs.size(), 5u);
    EXPECT_EQ(cs->inputs[3].usage, VertexUsage_Color);
    EXPECT_EQ(cs->inputs[3].usageIndex, 1);
    EXPECT_EQ(cs->inputs[4].usage, VertexUsage_TexCoord);  // any other name
    EXPECT_EQ(cs->inputs[4].usageIndex, 2);

    // The built-in layouts leave COLOR 1 and the custom input unsupplied: creation fails once.
    std::string log = Captured([&] { EXPECT_EQ(cs->GetInputLayout(24), nullptr); });
    EXPECT_NE(log.find("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n"),
              std::string::npos);
    EXPECT_EQ(Captured([&] { EXPECT_EQ(cs->GetInputLayout(24), nullptr); }), "");
    EXPECT_EQ(cs->layoutCache.size(), 1u);
    EXPECT_EQ(Captured([&] { EXPECT_EQ(cs->GetInputLayout(99), nullptr); }), "");  // no elements, no message

    // A three-input shader takes the 24-byte vertex: texture coordinates first.
    ShaderBlobSpec vs = VertexSpec();
    ASSERT_TRUE(Compile(vs, R"(
vs
input v0 POSITION 0
input v1 COLOR 0
input v2 TEXCOORD 0
mov o0, v0
)", PixelSpec(), kPsTint));
    cs = Compiled();
    InputLayout* layout = cs->GetInputLayout(24);
    EXPECT_NE(layout, nullptr);
    EXPECT_EQ(cs->GetInputLayout(24), layout);
    EXPECT_NE(cs->GetInputLayout(36), nullptr);
    EXPECT_EQ(cs->lastLayoutHit, 0);  // the later entry was new, not a hit
    EXPECT_EQ(cs->GetInputLayout(36), cs->layoutCache[1].layout);
    EXPECT_EQ(cs->lastLayoutHit, 1);
}

TEST_F(Shaders, VertexFormatElementsMatchByUsageAndIndex) {
    int32_t twoColours = BuildVertexFormat({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_colour"});
    int32_t oneColour = BuildVertexFormat({"vertex_format_add_colour", "vertex_format_add_position_3d"});
    ASSERT_TRUE(Compile(VertexSpec(), R"(
vs
input v0 POSITION 0
input v1 COLOR 1
mov o0, v0
)", PixelSpec(), kPsTint));
    CompiledShader* cs = Compiled();
    EXPECT_EQ(Captured([&] { EXPECT_NE(cs->GetInputLayout(twoColours), nullptr); }), "");
    // COLOR 0 is no match for COLOR 1: left out, and the layout cannot be made.
    EXPECT_NE(Captured([&] { EXPECT_EQ(cs->GetInputLayout(oneColour), nullptr); }), "");
    EXPECT_EQ(Captured([&] { EXPECT_EQ(cs->GetInputLayout(twoColours | 0x70), nullptr); }), "");  // no such format
}

TEST_F(Shaders, BothMatrixKindsDrawTheSamePicture) {
    ShaderBlobSpec vs = VertexSpec(), ps = PixelSpec();
    std::vector<float> matrix = PixelToClip(16, 8);
    std::vector<uint32_t> pictures[2];
    for (int32_t type : {0, 1}) {
        ASSERT_TRUE(Compile(vs, type == 1 ? kVsColumns : kVsRows, ps, kPsTint, type));
        g_CurrentShader = &shader;
        ASSERT_TRUE(Shader_SetUniformMatrix(0, 1, matrix.data()));
        const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        ASSERT_TRUE(Shader_SetUniformFArray(Shader_GetUniform(&shader, "tint"), 4, tint));
        pictures[type] = Draw(16, 8);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0][0], 0xFF0080FFu);  // r 255, g 128, b 0, a 255
    EXPECT_EQ(pictures[0][16 * 8 - 1], 0xFF0080FFu);
}

TEST_F(Shaders, ValuesSurviveReleasingAndRecreatingTheDeviceObjects) {
    ASSERT_TRUE(Compile(VertexSpec(), kVsRows, PixelSpec(), kPsTint));
    g_CurrentShader = &shader;
    std::vector<float> matrix = PixelToClip(8, 8);
    ASSERT_TRUE(Shader_SetUniformMatrix(0, 1, matrix.data()));
    ASSERT_TRUE(Shader_SetUniformF(1, 4, 0.0, 1.0, 0.0, 1.0));
    std::vector<uint32_t> before = Draw(8, 8);
    CompiledShaders_ReleaseAll();
    EXPECT_EQ(Compiled()->uniforms.size(), 0u);
    EXPECT_FALSE(Shader_SetUniformF(1, 4, 1.0, 1.0, 1.0, 1.0));
    CompiledShaders_RecreateAll();
    EXPECT_EQ(Shader_GetUniform(&shader, "tint"), 1);
    EXPECT_EQ(Draw(8, 8), before);
    EXPECT_EQ(before[0], 0xFF00FF00u);
}

TEST_F(Shaders, CompileOutcomesAndErrorTexts) {
    const char text[] = "error X3000: syntax error";
    struct Case {
        bool vertex, pixel;
        const char* error;
        uint8_t stage;
    } cases[] = {{true, false, text, 0}, {false, true, text, 1}, {false, false, nullptr, 0}};
    for (const Case& c : cases) {
        Shader s;
        s.vertexBlock = c.vertex ? reinterpret_cast<const uint8_t*>(text) : nullptr;
        s.pixelBlock = c.pixel ? reinterpret_cast<const uint8_t*>(text) : nullptr;
        s.vertexBlockReach = s.pixelBlockReach = sizeof text;
        EXPECT_FALSE(Shader_Compile(&s));
        EXPECT_EQ(s.compiledIndex, -1);
        EXPECT_EQ(s.hasCompileError, c.error != nullptr);
        if (c.error) {
            EXPECT_EQ(s.compileError, c.error);
        }
        EXPECT_EQ(s.errorStage, c.stage);
    }
    // A pixel program where the vertex one belongs, and the other way round.
    std::vector<uint8_t> vs = Blob(VertexSpec(), kVsRows), ps = Blob(PixelSpec(), kPsTint);
    Shader s;
    s.name = "shd_swapped";
    s.vertexBlock = ps.data();
    s.vertexBlockReach = uint32_t(ps.size());
    s.pixelBlock = vs.data();
    s.pixelBlockReach = uint32_t(vs.size());
    EXPECT_FALSE(Shader_Compile(&s));
    EXPECT_EQ(s.compileError, "Vertex shader not compatible with this device");
    s.vertexBlock = vs.data();
    s.vertexBlockReach = uint32_t(vs.size());
    EXPECT_FALSE(Shader_Compile(&s));
    EXPECT_EQ(s.compileError, "Pixel shader not compatible with this device");
    EXPECT_EQ(s.errorStage, 1);
    EXPECT_TRUE(g_CompiledShaders.empty());
    EXPECT_EQ(ErrorFrom([&] { Shader_ReportCompileError(&s); }), "Pixel shader not compatible with this device");
    EXPECT_STREQ(Shader_ErrorContextName(), "shd_swapped");
    EXPECT_EQ(Shader_ErrorContextStage(), 1);
    Shader fine;
    EXPECT_EQ(ErrorFrom([&] { Shader_ReportCompileError(&fine); }), "<no error>");
}

// Every field that says how far the blob reaches is checked against the end of the image.
TEST_F(Shaders, BlobsThatReachPastTheImageFailTheirStage) {
    ShaderBlobSpec spec = PixelSpec();
    std::vector<uint8_t> good = Blob(spec, kPsTint);
    ShaderReflection* parsed = ShaderBlob_Parse(good.data(), good.size());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->samplers[0].name, "sampler__mask");
    EXPECT_EQ(parsed->uniforms[0].size, 16u);
    ShaderReflection_Free(parsed);
    auto word = [&](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    uint32_t codeAt, codeSize;
    std::memcpy(&codeAt, &good[48], 4);
    std::memcpy(&codeSize, &good[24], 4);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {{"buffer count", 4, 0x10000000},     {"uniform count", 8, 200},   {"sampler offset", 36, 0xFFFFFFF0},
                 {"name offset", 52, uint32_t(good.size())}, {"bytecode size", 24, codeSize + 1},
                 {"bytecode offset", 48, codeAt + 8},  {"buffer size", 52 + 16, kMaxConstantBufferSize + 16}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        word(bad, c.at, c.value);
        EXPECT_EQ(ShaderBlob_Parse(bad.data(), bad.size()), nullptr) << c.what;
    }
    // A name running to the end of the image without its terminator.
    std::vector<uint8_t> unterminated = good;
    unterminated.back() = 'x';
    uint32_t nameAt = uint32_t(unterminated.size() - 1);
    word(unterminated, 52, nameAt);
    EXPECT_EQ(ShaderBlob_Parse(unterminated.data(), unterminated.size()), nullptr);
    EXPECT_EQ(ShaderBlob_Parse(good.data(), 51), nullptr);
    EXPECT_EQ(ShaderBlob_Parse(good.data(), good.size() - 1), nullptr);

    // A uniform past the end of its buffer, or of a buffer the stage lacks, is dropped.
    ShaderBlobSpec ps = PixelSpec();
    ps.uniforms = {{"past", 0, 8, 16, 3, 4, 1, 0}, {"nobuffer", 3, 0, 4, 3, 1, 1, 0}, {"kept", 0, 0, 4, 3, 1, 1, 0}};
    ASSERT_TRUE(Compile(VertexSpec(), kVsRows, ps, kPsTint));
    EXPECT_EQ(Shader_GetUniform(&shader, "past"), -1);
    EXPECT_EQ(Shader_GetUniform(&shader, "nobuffer"), -1);
    EXPECT_EQ(Shader_GetUniform(&shader, "kept"), 1);
    // The 20-byte constant buffer of a record is made as two registers.
    ShaderBlobSpec odd = PixelSpec();
    odd.buffers[0].size = 20;
    ASSERT_TRUE(Compile(VertexSpec(), kVsRows, odd, kPsTint));
    EXPECT_EQ(Compiled()->constantBuffers[1].size, 32);
}

}  // namespace
