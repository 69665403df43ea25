#pragma once
// Shader assets: the records of the data file's SHDR chunk, the shader table, and the two-step
// selection of the shader drawn with: scripts make a shader pending, Shader_Apply makes the
// pending one current (flushing the batch and uploading the built-in uniforms). Compiling is
// the back end's (Shader_Compile). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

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

constexpr int32_t REFTAG_SHADER = 0x1000008;

struct ShaderExtraBlock {
    const uint8_t* data;
    int32_t size;
};

// One shader asset. Texts and blocks point into the game data image, which outlives the table.
struct Shader {
    int32_t index = 0;
    const char* name = "";
    // The record's type word without bit 31; type 1 shaders read matrices transposed.
    int32_t type = 0;
    // The six blocks for other back ends, kept and never read.
    const uint8_t* otherBlocks[6] = {};
    // The Direct3D 11 vertex and pixel blocks (null when absent), each with the number of bytes
    // from it to the end of the data image: how far a block may reach.
    const uint8_t* vertexBlock = nullptr;
    const uint8_t* pixelBlock = nullptr;
    uint32_t vertexBlockReach = 0;
    uint32_t pixelBlockReach = 0;
    // The four blocks of a version-1 record (kept, unread); null and 0 otherwise.
    ShaderExtraBlock extraBlocks[4] = {};
    std::string compileError;  // empty when none
    bool hasCompileError = false;
    uint8_t errorStage = 0;  // 0 vertex, 1 pixel
    std::vector<const char*> attributes;  // vertex attribute names, in the image
    int32_t compiledIndex = -1;
    int32_t builtinUniforms[kShaderBuiltinUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The shader table by index (a slot may be null) and its number of slots.
extern std::vector<Shader*> g_Shaders;
extern int32_t g_ShaderCount;
// What scripts selected (null: the back end's own shaders) and what Shader_Apply made current;
// the back end draws with, and writes uniforms to, the current one.
extern Shader* g_PendingShader;
extern Shader* g_CurrentShader;
extern bool g_ShaderChangePending;
// The sampler stage of the current shader's kw_BaseTexture, 0 without a shader: where the
// batcher binds its texture.
extern int32_t g_BaseTextureStage;

Shader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
// "<undefined>" for an index outside the table or an empty slot.
const char* Shader_GetName(int32_t index);
// The first shader whose name equals `name` byte for byte; -1 when none.
int32_t Shader_FindByName(const char* name);
void Shader_CollectIds(std::vector<int32_t>* ids);
// Frees every record and empties the table (shutdown; a new SHDR chunk does the same).
void Shader_FreeAll();

void Shader_SetPending(Shader* shader);
// Makes the pending shader current; a shader that failed to compile raises its error text.
void Shader_Apply();
// Flushes the batch and applies a pending change: what every uniform setter does first.
void Shader_ApplyPendingChange();

// The error context of a failed shader, read by the error reporter that frames the message
// ("FATAL ERROR in Vertex/Fragment Shader compilation").
void Shader_SetErrorContext(const char* shaderName, int32_t stage);
const char* Shader_ErrorContextName();
int32_t Shader_ErrorContextStage();
