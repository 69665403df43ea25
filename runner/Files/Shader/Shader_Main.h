#pragma once
// The shader asset record and the shader made current for drawing.
//
// Stand-in until the shader chunk and the shader built-ins land: only the fields that the
// back end's shader compiler reads and writes, and the current shader it writes uniforms to.
// The chunk reader fills the records; tests fill them by hand.
#include <cstdint>
#include <string>

enum ShaderBuiltinUniform : int32_t {
    kShaderBaseTexture = 0,  // a sampler stage
    kShaderMatrices,
    kShaderLightsDirection,
    kShaderLightsPosRange,
    kShaderLightsColour,
    kShaderAmbientColour,
    kShaderLightingEnabled,
    kShaderVSFogEnabled,
    kShaderPSFogEnabled,
    kShaderFogStart,
    kShaderRcpFogRange,
    kShaderFogColour,
    kShaderAlphaTestEnabled,
    kShaderAlphaRefValue,
    kShaderBuiltinUniformCount
};

struct Shader {
    int32_t index = 0;
    const char* name = "";
    // The record's type word; type 1 shaders read matrices transposed.
    int32_t type = 0;
    // The Direct3D 11 vertex and pixel blocks (null when absent), each with the number of bytes
    // from it to the end of the data image: how far a block may reach.
    const uint8_t* vertexBlock = nullptr;
    const uint8_t* pixelBlock = nullptr;
    uint32_t vertexBlockReach = 0;
    uint32_t pixelBlockReach = 0;
    std::string compileError;  // empty when none
    bool hasCompileError = false;
    uint8_t errorStage = 0;  // 0 vertex, 1 pixel
    int32_t compiledIndex = -1;
    int32_t builtinUniforms[kShaderBuiltinUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The shader applied to the pipeline (null: the back end's own); uniform setters write to it.
extern Shader* g_ActiveShader;

// The error context of a failed shader, read by the error reporter that frames the message
// ("FATAL ERROR in Vertex/Fragment Shader compilation").
void Shader_SetErrorContext(const char* shaderName, int32_t stage);
const char* Shader_ErrorContextName();
int32_t Shader_ErrorContextStage();
