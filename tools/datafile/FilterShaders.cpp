#include "datafile/FilterShaders.h"

#include <algorithm>
#include <stdexcept>

namespace datafile {

namespace {

const char* const kVertex = R"(
vs
input v0 POSITION 0
input v1 COLOR 0
input v2 TEXCOORD 0
mov r0, v0
mov r0.w, l(1.0)
mul r1, r0.xxxx, c0[16]
mad r1, r0.yyyy, c0[17], r1
mad r1, r0.zzzz, c0[18], r1
mad o0, r0.wwww, c0[19], r1
mov o1, v1
mov o2, v2
)";

const char* const kTint = R"(
ps
sample r0, v1.xy, t0, s0
mul o0, r0, c1[0]
)";

std::vector<uint8_t> Assembled(const ShaderBlobSpec& spec, const char* source) {
    std::vector<uint8_t> blob;
    std::string error;
    // The sources are fixed text of the callers: failing to assemble is a fault of the caller.
    if (!BuildShaderBlob(spec, source, &blob, &error)) throw std::logic_error("filter shader: " + error);
    return blob;
}

} // namespace

ShaderEntry FilterShader(const std::string& name, const char* pixelSource,
                         const std::vector<ShaderBlobSpec::Uniform>& uniforms,
                         const std::vector<ShaderBlobSpec::Sampler>& samplers) {
    ShaderBlobSpec vs;
    vs.buffers = {{"kw_VS", 0, 320}};
    vs.uniforms = {{"kw_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    ShaderBlobSpec ps;
    uint32_t size = 16;
    for (const ShaderBlobSpec::Uniform& u : uniforms) size = std::max(size, (u.offset + u.size + 15) / 16 * 16);
    ps.buffers = {{"PSGlobals", 1, size}};
    ps.uniforms = uniforms;
    ps.samplers = {{"kw_BaseTexture", 0}};
    ps.samplers.insert(ps.samplers.end(), samplers.begin(), samplers.end());
    ShaderEntry e;
    e.name = name;
    e.type = 0;
    e.vertexBlock = Assembled(vs, kVertex);
    e.pixelBlock = Assembled(ps, pixelSource);
    e.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return e;
}

ShaderEntry TintFilterShader(const std::string& name) {
    return FilterShader(name, kTint, {{"g_Tint", 0, 0, 16, 3, 4, 1, 0}});
}

} // namespace datafile
