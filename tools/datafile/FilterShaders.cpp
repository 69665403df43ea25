#include "datafile/FilterShaders.h"

#include <algorithm>
#include <stdexcept>

#include "datafile/SdfShaders.h"

namespace datafile {

namespace {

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
    e.vertexBlock = BatchVertexBlock();
    e.pixelBlock = Assembled(ps, pixelSource);
    e.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return e;
}

ShaderEntry TintFilterShader(const std::string& name) {
    return FilterShader(name, kTint, {{"g_Tint", 0, 0, 16, 3, 4, 1, 0}});
}

} // namespace datafile
