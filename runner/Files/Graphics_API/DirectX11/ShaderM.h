#pragma once
// Compiled user shaders: each shader asset's vertex and pixel blobs become device programs,
// constant buffers with CPU shadows, uniform and sampler tables, the vertex inputs and a
// cache of input layouts per vertex format. Uniform values live in the shadows and survive
// display resets; the device objects are dropped and re-made around them. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::gpu {
class VertexProgram;
class PixelProgram;
class Buffer;
class InputLayout;
}  // namespace host::gpu
struct Shader;

// A shader blob: a 52-byte header of counts and offsets, then records and the bytecode.
constexpr uint32_t kShaderBlobHeaderSize = 52;
// A constant buffer of the device holds at most this many bytes.
constexpr uint32_t kMaxConstantBufferSize = 65536;

struct ShaderBlobConstantBuffer {
    std::string name;
    bool hasName;
    uint32_t slot, unused0, unused1, size;
};
struct ShaderBlobUniform {
    std::string name;
    bool hasName;
    uint32_t bufferIndex, offset, size, type, columns, rows, elements;
};
struct ShaderBlobSampler {
    std::string name;
    bool hasName;
    uint32_t reg, unused;
};
struct ShaderBlobInput {
    std::string name;
    bool hasName;
    uint32_t semanticIndex, unused[3];
};

struct ShaderReflection {
    uint32_t firstWord = 0;
    std::vector<ShaderBlobConstantBuffer> constantBuffers;
    std::vector<ShaderBlobUniform> uniforms;
    std::vector<ShaderBlobSampler> samplers;
    std::vector<ShaderBlobInput> inputs;
    std::vector<uint8_t> bytecode;
};

struct ConstantBufferSlot {
    int32_t slot;
    int32_t size;   // the record's size rounded up to 16 bytes
    int32_t stage;  // 0 vertex, 1 pixel
    std::vector<uint8_t> shadow;
    host::gpu::Buffer* buffer;
    bool dirty;
};
struct ShaderSampler {
    std::string name;
    int32_t reg;
    int32_t stage;
};
struct ShaderUniform {
    std::string name;
    uint8_t* data;  // in the shadow of its constant buffer
    int32_t bufferIndex, offset, size, type, columns, rows, elements;
};
struct ShaderInputElement {
    int32_t usage;  // VertexUsage
    int32_t usageIndex;
};
struct InputLayoutCacheEntry {
    int32_t key;  // a vertex format handle, or a built-in vertex size (16, 24, 36)
    host::gpu::InputLayout* layout;
};

struct CompiledShader {
    host::gpu::VertexProgram* vertexShader = nullptr;
    host::gpu::PixelProgram* pixelShader = nullptr;
    ShaderReflection* vertexReflection = nullptr;
    ShaderReflection* pixelReflection = nullptr;
    std::vector<ConstantBufferSlot> constantBuffers;
    std::vector<ShaderSampler> samplers;
    std::vector<ShaderUniform> uniforms;
    std::vector<ShaderInputElement> inputs;
    std::vector<InputLayoutCacheEntry> layoutCache;
    int32_t lastLayoutHit = -1;

    void AllocConstantBuffers();
    // 0, or -1 / -2 when the vertex / pixel program cannot be made.
    int32_t CreateDeviceObjects();
    void CreateConstantBuffers();
    void BuildSamplers();
    void BuildUniforms();
    void BuildInputElements();
    void ReleaseDeviceObjects();
    void WriteUniform(int32_t index, const void* bytes, int32_t count);
    void BindConstantBuffers();
    host::gpu::InputLayout* GetInputLayout(int32_t key);
};

extern std::vector<CompiledShader*> g_CompiledShaders;

// Null when the blob does not fit in `reach` bytes: its records, names or bytecode reach past
// the end, or a constant buffer is larger than the device allows.
ShaderReflection* ShaderBlob_Parse(const uint8_t* blob, size_t reach);
void ShaderReflection_Free(ShaderReflection* reflection);
// The index in g_CompiledShaders; -1 when the vertex stage failed, -2 the pixel stage.
int32_t CompiledShader_Create(const uint8_t* vertexBlob, size_t vertexReach, const uint8_t* pixelBlob,
                              size_t pixelReach);
bool Shader_CompileD3D11(Shader* shader);
bool Shader_Compile(Shader* shader);

int32_t Shader_GetUniform(const Shader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const Shader* shader, const char* name);

bool Shader_SetUniformF(int32_t index, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformI(int32_t index, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformBool(int32_t index, int32_t n, double x, double y, double z, double w);
bool Shader_SetUniformFArray(int32_t index, int32_t n, const float* values);
bool Shader_SetUniformIArray(int32_t index, int32_t n, const int32_t* values);
bool Shader_SetUniformMatrix(int32_t index, int32_t n, const float* matrices);
// Writes `count` bytes into a uniform of the current shader as far as it reaches, without the
// array setters' size error (the built-in kw_* uniforms).
bool Shader_WriteBuiltinUniform(int32_t index, const void* bytes, int32_t count);

host::gpu::InputLayout* InputLayout_GetOrCreate(int32_t key, int32_t* lastHit, std::vector<InputLayoutCacheEntry>* cache,
                                                const ShaderInputElement* inputs, int32_t inputCount,
                                                const void* bytecode, size_t bytecodeSize);
// The same against a created vertex program (the built-in shaders' native ones).
host::gpu::InputLayout* InputLayout_GetOrCreate(int32_t key, int32_t* lastHit, std::vector<InputLayoutCacheEntry>* cache,
                                                const ShaderInputElement* inputs, int32_t inputCount,
                                                const host::gpu::VertexProgram* program);

void CompiledShaders_ReleaseAll();
void CompiledShaders_RecreateAll();
// Frees every compiled shader (end of the run).
void CompiledShaders_FreeAll();
void Shader_ReportCompileError(Shader* shader);
