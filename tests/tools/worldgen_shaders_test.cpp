// The world's shaders on the CPU device: each compiles and answers for the uniforms and
// samplers the game sets on it.
#include <sstream>

#include "Manifest.h"
#include "Shaders.h"
#include "runner/Files/Shader/ShaderFixture.h"

namespace {

class WorldShaders : public shadertest::ShaderAssets {};

TEST_F(WorldShaders, EveryShaderCompilesWithItsUniformsAndSamplers) {
    worldgen::Manifest m;
    std::string error;
    ASSERT_TRUE(worldgen::LoadManifest(KW_GAME_ASSETS, m, &error)) << error;
    datafile::Writer w;
    ASSERT_TRUE(worldgen::WriteShaders(m, w, &error)) << error;
    image = w.Build();
    size_t payload = 0;
    for (size_t at = 8; at + 8 <= image.size() && !payload; at += 8 + U32(at + 4))
        if (std::equal(image.begin() + long(at), image.begin() + long(at) + 4, "SHDR")) payload = at + 8;
    ASSERT_TRUE(Read(payload));
    for (size_t i = 0; i < m.shaders.rows.size(); ++i) {
        SCOPED_TRACE(m.shaders.Cell(i, "name"));
        const Shader* shader = Shader_Get(static_cast<int32_t>(i));
        ASSERT_NE(shader, nullptr);
        EXPECT_FALSE(shader->hasCompileError) << shader->compileError;
        std::stringstream uniforms(m.shaders.Cell(i, "uniforms")), samplers(m.shaders.Cell(i, "samplers"));
        for (std::string u; std::getline(uniforms, u, ',');) EXPECT_GE(Shader_GetUniform(shader, u.c_str()), 0) << u;
        for (std::string s; std::getline(samplers, s, ',');) EXPECT_GE(Shader_GetSamplerIndex(shader, s.c_str()), 0) << s;
        EXPECT_LT(Shader_GetUniform(shader, "u_nowhere"), 0);
    }
    for (const char* sdf : {"__vx_sdf_shader", "__vx_sdf_effect_shader", "__vx_sdf_blur_shader"}) {
        const Shader* shader = Shader_Get(Shader_FindByName(sdf));
        ASSERT_NE(shader, nullptr) << sdf;
        EXPECT_FALSE(shader->hasCompileError) << sdf << ": " << shader->compileError;
    }
}

} // namespace
