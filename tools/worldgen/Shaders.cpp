#include "Shaders.h"

#include <sstream>
#include <vector>

#include "Manifest.h"
#include "datafile/SdfShaders.h"
#include "datafile/ShaderBlob.h"
#include "datafile/ShaderWriter.h"

namespace worldgen {

namespace {

// The texture's colour times the vertex colour.
constexpr const char* kPassThrough = R"(
ps
sample r0, v1.xy, t0, s0
mul o0, r0, v0
)";

std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) out.push_back(name);
    return out;
}

// Arrays by their names: "u_a..." and "...Array", and the palette's UV list.
bool IsArray(const std::string& name) {
    auto ends = [&](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return name.rfind("u_a", 0) == 0 || ends("Array") || ends("UVs");
}

} // namespace

bool WriteShaders(const Manifest& m, datafile::Writer& w, std::string* error) {
    std::vector<datafile::ShaderEntry> shaders;
    const std::vector<uint8_t> vertex = datafile::BatchVertexBlock();
    for (size_t i = 0; i < m.shaders.rows.size(); ++i) {
        datafile::ShaderEntry& e = shaders.emplace_back();
        e.name = m.shaders.Cell(i, "name");
        e.type = 0;
        e.vertexBlock = vertex;
        e.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        datafile::ShaderBlobSpec ps;
        uint32_t at = 0;
        for (const std::string& name : Names(m.shaders.Cell(i, "uniforms"))) {
            const uint32_t elements = IsArray(name) ? kArrayRegisters : 0;
            const uint32_t size = 16 * (elements ? elements : 1);
            ps.uniforms.push_back({name, 0, at, size, 3, 4, 1, elements});
            at += size;
        }
        if (at) ps.buffers = {{"kw_Game", 1, at}};
        ps.samplers = {{"kw_BaseTexture", 0}};
        for (const std::string& name : Names(m.shaders.Cell(i, "samplers")))
            ps.samplers.push_back({name, static_cast<uint32_t>(ps.samplers.size())});
        std::string message;
        if (!datafile::BuildShaderBlob(ps, kPassThrough, &e.pixelBlock, &message)) {
            if (error) *error = e.name + ": " + message;
            return false;
        }
    }
    for (datafile::ShaderEntry& sdf : datafile::SdfShaders()) shaders.push_back(std::move(sdf));
    datafile::WriteShaders(w, shaders);
    return true;
}

} // namespace worldgen
