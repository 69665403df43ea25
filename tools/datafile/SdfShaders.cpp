#include "datafile/SdfShaders.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "datafile/ShaderBlob.h"
#include "datafile/ShaderWriter.h"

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

// r0.w = the distance at v1.xy; r1.x = 1 / w, w the change of the distance across about one
// pixel (kw_SDF_Dist_UV in c1[0].xy).
#define KW_SDF_DISTANCE_AND_WIDTH \
    "sample r0, v1.xy, t0, s0\n"  \
    "ddx r1.xy, v1.xy\n"          \
    "ddy r2.xy, v1.xy\n"          \
    "mul r1.xy, abs(r1.xy), c1[0].xy\n" \
    "mad r1.xy, abs(r2.xy), c1[0].xy, r1.xy\n" \
    "add r1.x, r1.x, r1.y\n"      \
    "mul r1.x, r1.x, l(0.5)\n"    \
    "max r1.x, r1.x, l(0.0001)\n" \
    "rcp r1.x, r1.x\n"

// Straight-alpha "over": r4 (source) onto r3 (what lies below) into r3.
#define KW_SDF_OVER                    \
    "add r5.x, l(1.0), -r4.w\n"        \
    "mul r5.x, r5.x, r3.w\n"           \
    "mul r6.xyz, r3.xyz, r5.xxx\n"     \
    "mad r6.xyz, r4.xyz, r4.www, r6.xyz\n" \
    "add r3.w, r4.w, r5.x\n"           \
    "max r5.y, r3.w, l(0.00001)\n"     \
    "div r3.xyz, r6.xyz, r5.yyy\n"

const char* const kPlain = "ps\n" KW_SDF_DISTANCE_AND_WIDTH
                           "add r2.x, r0.w, l(-0.5)\n"
                           "mad_sat r2.x, r2.x, r1.x, l(0.5)\n"
                           "mov o0.xyz, v0.xyz\n"
                           "mul o0.w, v0.w, r2.x\n";

// c1: [0] Dist_UV, [1] DrawGlow, [2] Glow_MinMax, [3] Glow_Col, [4] DrawOutline,
// [5] Outline_Thresh, [6] Outline_Col, [7] Core_Thresh, [8] Core_Col.
const char* const kEffects = "ps\n" KW_SDF_DISTANCE_AND_WIDTH
                             // glow: linear from its outer end to its inner start
                             "add r2.x, c1[2].y, -c1[2].x\n"
                             "max r2.x, r2.x, l(0.0001)\n"
                             "add r2.y, r0.w, -c1[2].x\n"
                             "div_sat r2.x, r2.y, r2.x\n"
                             "mul r2.x, r2.x, c1[1].x\n"
                             "mov r3.xyz, c1[3].xyz\n"
                             "mul r3.w, c1[3].w, r2.x\n"
                             // outline
                             "add r2.x, r0.w, -c1[5].x\n"
                             "mad_sat r2.x, r2.x, r1.x, l(0.5)\n"
                             "mul r2.x, r2.x, c1[4].x\n"
                             "mov r4.xyz, c1[6].xyz\n"
                             "mul r4.w, c1[6].w, r2.x\n" KW_SDF_OVER
                             // core, tinted by the vertex colour
                             "add r2.x, r0.w, -c1[7].x\n"
                             "mad_sat r2.x, r2.x, r1.x, l(0.5)\n"
                             "mul r4.xyz, c1[8].xyz, v0.xyz\n"
                             "mul r4.w, c1[8].w, r2.x\n" KW_SDF_OVER
                             "mov o0.xyz, r3.xyz\n"
                             "mul o0.w, r3.w, v0.w\n";

// c1: [0] Blur_MinMax, [1] Blur_Col.
const char* const kBlur = R"(
ps
sample r0, v1.xy, t0, s0
add r1.x, c1[0].y, -c1[0].x
max r1.x, r1.x, l(0.0001)
add r1.y, r0.w, -c1[0].x
div_sat r1.x, r1.y, r1.x
mul r1.x, r1.x, c1[1].w
mov o0.xyz, c1[1].xyz
mul o0.w, r1.x, v0.w
)";

#undef KW_SDF_DISTANCE_AND_WIDTH
#undef KW_SDF_OVER

std::vector<uint8_t> Assembled(const ShaderBlobSpec& spec, const char* source) {
    std::vector<uint8_t> blob;
    std::string error;
    // The sources are fixed text of this file: failing to assemble is a fault of the writer.
    if (!BuildShaderBlob(spec, source, &blob, &error)) throw std::logic_error("SDF shader: " + error);
    return blob;
}

ShaderEntry Entry(const char* name, const char* pixel, const std::vector<ShaderBlobSpec::Uniform>& uniforms) {
    ShaderBlobSpec ps;
    ps.buffers = {{"kw_SDF", 1, static_cast<uint32_t>(uniforms.size()) * 16}};
    ps.uniforms = uniforms;
    ps.samplers = {{"kw_BaseTexture", 0}};
    ShaderEntry e;
    e.name = name;
    e.type = 0;
    e.vertexBlock = BatchVertexBlock();
    e.pixelBlock = Assembled(ps, pixel);
    e.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return e;
}

// One float vector of `columns` per 16-byte register, in order.
std::vector<ShaderBlobSpec::Uniform> Registers(std::initializer_list<std::pair<const char*, uint32_t>> names) {
    std::vector<ShaderBlobSpec::Uniform> out;
    for (const auto& [name, columns] : names) {
        uint32_t at = static_cast<uint32_t>(out.size()) * 16;
        out.push_back({name, 0, at, columns * 4, 3, columns, 1, 0});
    }
    return out;
}

} // namespace

std::vector<uint8_t> BatchVertexBlock() {
    ShaderBlobSpec vs;
    vs.buffers = {{"kw_VS", 0, 320}};
    vs.uniforms = {{"kw_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    return Assembled(vs, kVertex);
}

std::vector<ShaderEntry> SdfShaders() {
    return {
        Entry("__vx_sdf_shader", kPlain, Registers({{"kw_SDF_Dist_UV", 2}})),
        Entry("__vx_sdf_effect_shader", kEffects,
              Registers({{"kw_SDF_Dist_UV", 2},
                         {"kw_SDF_DrawGlow", 1},
                         {"kw_SDF_Glow_MinMax", 2},
                         {"kw_SDF_Glow_Col", 4},
                         {"kw_SDF_DrawOutline", 1},
                         {"kw_SDF_Outline_Thresh", 1},
                         {"kw_SDF_Outline_Col", 4},
                         {"kw_SDF_Core_Thresh", 1},
                         {"kw_SDF_Core_Col", 4}})),
        Entry("__vx_sdf_blur_shader", kBlur, Registers({{"kw_SDF_Blur_MinMax", 2}, {"kw_SDF_Blur_Col", 4}})),
    };
}

} // namespace datafile
