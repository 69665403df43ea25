#pragma once
// Shader assets on the CPU device: SHDR chunks made with the writer are read in place from a
// data image, compiled, and used through the shader built-ins.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MainThread.h"
#include "datafile/DataFileWriter.h"
#include "datafile/ShaderBlob.h"
#include "datafile/ShaderWriter.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GfxDevice.h"
#include "runner/RuntimeFixture.h"

namespace shadertest {

using datafile::ShaderBlobSpec;
using datafile::ShaderEntry;

// Position by the world-view-projection matrix (the fifth of kw_Matrices), colour passed on.
inline const char* kVertexProgram = R"(
vs
input v0 POSITION 0
input v1 COLOR 0
mov r0, v0
mov r0.w, l(1.0)
mul r1, r0.xxxx, c0[16]
mad r1, r0.yyyy, c0[17], r1
mad r1, r0.zzzz, c0[18], r1
mad o0, r0.wwww, c0[19], r1
mov o1, v1
)";
// The vertex colour times the u_tint uniform.
inline const char* kPixelProgram = R"(
ps
mul o0, v0, c1[0]
)";

// Every built-in uniform in one vertex buffer; the pixel stage has u_tint, its fog switch and
// the base texture sampler on stage 2.
inline ShaderBlobSpec VertexSpec() {
    ShaderBlobSpec s;
    s.buffers = {{"kw_VS", 0, 832}};
    s.uniforms = {{"kw_Matrices", 0, 0, 320, 5, 4, 4, 5},         {"kw_Lights_Direction", 0, 320, 128, 3, 4, 1, 8},
                  {"kw_Lights_PosRange", 0, 448, 128, 3, 4, 1, 8}, {"kw_Lights_Colour", 0, 576, 128, 3, 4, 1, 8},
                  {"kw_AmbientColour", 0, 704, 16, 3, 4, 1, 0},    {"kw_LightingEnabled", 0, 720, 4, 2, 1, 1, 0},
                  {"kw_VS_FogEnabled", 0, 736, 4, 2, 1, 1, 0},     {"kw_FogStart", 0, 752, 4, 3, 1, 1, 0},
                  {"kw_RcpFogRange", 0, 768, 4, 3, 1, 1, 0},       {"kw_FogColour", 0, 784, 16, 3, 4, 1, 0},
                  {"kw_AlphaTestEnabled", 0, 800, 4, 2, 1, 1, 0},  {"kw_AlphaRefValue", 0, 816, 4, 3, 1, 1, 0}};
    return s;
}
inline ShaderBlobSpec PixelSpec() {
    ShaderBlobSpec s;
    s.buffers = {{"PSGlobals", 1, 32}};
    s.uniforms = {{"u_tint", 0, 0, 16, 3, 4, 1, 0}, {"kw_PS_FogEnabled", 0, 16, 4, 2, 1, 1, 0}};
    s.samplers = {{"kw_BaseTexture", 2}};
    return s;
}

inline std::vector<uint8_t> Blob(const ShaderBlobSpec& spec, const char* source) {
    std::vector<uint8_t> blob;
    std::string error;
    EXPECT_TRUE(datafile::BuildShaderBlob(spec, source, &blob, &error)) << error;
    return blob;
}

// A shader that compiles, with every built-in uniform.
inline ShaderEntry Tinted(const std::string& name) {
    ShaderEntry e;
    e.name = name;
    e.type = 0;
    e.vertexBlock = Blob(VertexSpec(), kVertexProgram);
    e.pixelBlock = Blob(PixelSpec(), kPixelProgram);
    e.attributes = {"in_Position", "in_Colour"};
    return e;
}

class ShaderAssets : public GfxDevice {
protected:
    std::vector<uint8_t> image;

    void SetUp() override {
        GfxDevice::SetUp();
        MarkMainThread();
        ErrorSuppressed = false;
        Shader_RegisterBuiltins();
    }
    void TearDown() override {
        Shader_FreeAll();
        CompiledShaders_FreeAll();
        GameData_SetImage(nullptr, 0);
        Function_FreeAll();
        GCObjectTable::FreeAll();
        GfxDevice::TearDown();
    }
    // A data image with the chunk; the SHDR payload's offset in it, 0 when there is none.
    size_t Write(const std::vector<ShaderEntry>& shaders) {
        datafile::Writer w;
        datafile::WriteShaders(w, shaders);
        image = w.Build();
        for (size_t at = 8; at + 8 <= image.size(); at += 8 + U32(at + 4))
            if (std::equal(image.begin() + long(at), image.begin() + long(at) + 4, "SHDR")) return at + 8;
        return 0;
    }
    // Reads the chunk of the current image as the dispatcher does.
    bool Read(size_t payload) {
        GameData_SetImage(image.data(), uint32_t(image.size()));
        return Shader_LoadChunk(image.data() + payload, U32(payload - 4), image.data());
    }
    bool Load(const std::vector<ShaderEntry>& shaders) { return Read(Write(shaders)); }
    uint32_t U32(size_t at) const {
        return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
    }
    void PutU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    static CompiledShader* Compiled(const Shader* s) { return g_CompiledShaders[size_t(s->compiledIndex)]; }
    // `count` floats of a uniform's shadow.
    static std::vector<float> Floats(const Shader* s, int32_t builtin, int32_t count) {
        std::vector<float> out(static_cast<size_t>(count));
        std::memcpy(out.data(), Compiled(s)->uniforms[size_t(s->builtinUniforms[builtin])].data, size_t(count) * 4);
        return out;
    }
    static std::vector<float> UniformFloats(const Shader* s, int32_t uniform, int32_t count) {
        std::vector<float> out(static_cast<size_t>(count));
        std::memcpy(out.data(), Compiled(s)->uniforms[size_t(uniform)].data, size_t(count) * 4);
        return out;
    }
    static std::string Call(const char* name, std::vector<RValue> args, RValue* out = nullptr) {
        BuiltinCall call;
        std::string error = ErrorFrom([&] { call.Run(name, std::move(args)); });
        if (out) RValue_Assign(out, &call.result);
        return error;
    }
};

}  // namespace shadertest
