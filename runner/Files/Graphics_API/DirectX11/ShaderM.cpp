#include "Files/Graphics_API/DirectX11/ShaderM.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Object/Object_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "host/gpu/Device.h"

using namespace host::gpu;

std::vector<CompiledShader*> g_CompiledShaders;

namespace {

constexpr const char* kUnit = "Files/Graphics_API/DirectX11/ShaderM";

// Reads blob words with every range checked against the blob's reach.
class BlobReader {
public:
    BlobReader(const uint8_t* blob, size_t reach) : m_blob(blob), m_reach(reach) {}
    bool Fits(uint64_t offset, uint64_t size) const { return offset <= m_reach && size <= m_reach - offset; }
    uint32_t Word(size_t offset) const {
        uint32_t v;
        std::memcpy(&v, m_blob + offset, 4);
        return v;
    }
    // Offset 0: no name. A name must end inside the blob's reach.
    bool Name(uint32_t offset, std::string* name, bool* has) const {
        *has = offset != 0;
        name->clear();
        if (!offset) return true;
        if (offset >= m_reach) return false;
        const void* end = std::memchr(m_blob + offset, 0, m_reach - offset);
        if (!end) return false;
        name->assign(reinterpret_cast<const char*>(m_blob + offset));
        return true;
    }
    // The start of `count` records of `size` bytes, or false when they do not fit.
    bool Records(uint32_t count, uint32_t offset, uint32_t size) const {
        if (count == 0) return true;
        return offset != 0 && Fits(offset, uint64_t(count) * size);
    }

private:
    const uint8_t* m_blob;
    size_t m_reach;
};

template <class T>
void ReleaseInto(T*& object) {
    if (object) object->release();
    object = nullptr;
}

const char* const kInputSemantics[] = {"POSITION", "COLOR",     "NORMAL",     "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES",
                                       "PSIZE",    "TANGENT",   "BINORMAL",   "TESSFACTOR", "POSITIONT", "FOG"};

int32_t UsageOfSemantic(const std::string& name) {
    for (int32_t i = 0; i < 12; ++i)
        if (strcasecmp(name.c_str(), kInputSemantics[i]) == 0) return i + 1;
    return VertexUsage_TexCoord;
}

CompiledShader* CompiledOf(const Shader* shader) {
    if (!shader || shader->compiledIndex < 0 || size_t(shader->compiledIndex) >= g_CompiledShaders.size()) return nullptr;
    return g_CompiledShaders[size_t(shader->compiledIndex)];
}

// The active shader's compiled shader when `index` names one of its uniforms.
CompiledShader* UniformTarget(int32_t index) {
    if (index < 0) return nullptr;
    CompiledShader* compiled = CompiledOf(g_CurrentShader);
    if (!compiled || size_t(index) >= compiled->uniforms.size()) return nullptr;
    return compiled;
}

void StoreError(Shader* shader, const char* text, uint8_t stage) {
    shader->compileError = text;
    shader->hasCompileError = true;
    shader->errorStage = stage;
    shader->compiledIndex = -1;
}

// A lone blob holds the compiler's message, NUL-terminated (cut at the blob's reach).
void StoreBlobText(Shader* shader, const uint8_t* blob, uint32_t reach, uint8_t stage) {
    const void* end = std::memchr(blob, 0, reach);
    size_t length = end ? size_t(static_cast<const uint8_t*>(end) - blob) : reach;
    StoreError(shader, std::string(reinterpret_cast<const char*>(blob), length).c_str(), stage);
}

bool SetUniformFloats(int32_t index, int32_t n, const double values[4], bool integers) {
    CompiledShader* compiled = UniformTarget(index);
    if (!compiled) return false;
    n = std::clamp(n, 0, 4);
    uint32_t words[4] = {};
    for (int32_t i = 0; i < n; ++i) {
        if (integers) {
            auto v = static_cast<int32_t>(values[i]);
            std::memcpy(&words[i], &v, 4);
        } else {
            auto v = static_cast<float>(values[i]);
            std::memcpy(&words[i], &v, 4);
        }
    }
    compiled->WriteUniform(index, words, n * 4);
    return true;
}

// n items of `size` bytes as a byte count (0 for a negative n, capped below overflow).
int32_t ByteCount(int32_t n, int32_t size) {
    return int32_t(std::clamp<int64_t>(int64_t(n) * size, 0, INT32_MAX / 64 * 64));
}

bool SetUniformArray(int32_t index, int32_t n, const void* values, const char* builtin) {
    CompiledShader* compiled = UniformTarget(index);
    if (!compiled) return false;
    const ShaderUniform& u = compiled->uniforms[size_t(index)];
    // Blob fields are untrusted: the product saturates instead of overflowing.
    int64_t cells = int64_t(u.columns) * u.rows;
    int64_t capacity = cells > INT32_MAX || cells < INT32_MIN ? (cells > 0 ? INT64_MAX : INT64_MIN)
                                                              : cells * std::max(u.elements, 1);
    if (n > capacity) {
        RaiseRuntimeError("%s: Array too large for shader", builtin);
        return false;
    }
    compiled->WriteUniform(index, values, ByteCount(n, 4));
    return true;
}

// The built-in vertex layouts of the batcher: where POSITION, COLOR, TEXCOORD and NORMAL are.
struct BuiltinLayout {
    int32_t key;
    int32_t position, colour, texcoord, normal;  // byte offsets, -1 left out
};
constexpr BuiltinLayout kBuiltinLayouts[] = {{16, 0, 12, -1, -1}, {24, 12, 8, 0, -1}, {36, 0, 24, 28, 12}};

}  // namespace

ShaderReflection* ShaderBlob_Parse(const uint8_t* blob, size_t reach) {
    if (!blob) return nullptr;
    BlobReader r(blob, reach);
    if (!r.Fits(0, kShaderBlobHeaderSize)) return nullptr;
    uint32_t bufferCount = r.Word(4), uniformCount = r.Word(8), samplerCount = r.Word(12), inputCount = r.Word(20);
    uint32_t codeSize = r.Word(24), bufferAt = r.Word(28), uniformAt = r.Word(32), samplerAt = r.Word(36),
             inputAt = r.Word(44), codeAt = r.Word(48);
    if (!r.Records(bufferCount, bufferAt, 20) || !r.Records(uniformCount, uniformAt, 32) ||
        !r.Records(samplerCount, samplerAt, 12) || !r.Records(inputCount, inputAt, 20) ||
        (codeSize && (codeAt == 0 || !r.Fits(codeAt, codeSize))))
        return nullptr;
    auto* out = new ShaderReflection;
    out->firstWord = r.Word(0);
    bool ok = true;
    for (uint32_t i = 0; ok && i < bufferCount; ++i) {
        size_t at = bufferAt + size_t(i) * 20;
        ShaderBlobConstantBuffer b{{}, false, r.Word(at + 4), r.Word(at + 8), r.Word(at + 12), r.Word(at + 16)};
        ok = r.Name(r.Word(at), &b.name, &b.hasName) && b.size <= kMaxConstantBufferSize;
        out->constantBuffers.push_back(std::move(b));
    }
    for (uint32_t i = 0; ok && i < uniformCount; ++i) {
        size_t at = uniformAt + size_t(i) * 32;
        ShaderBlobUniform u{{},           false,         r.Word(at + 4),  r.Word(at + 8), r.Word(at + 12),
                            r.Word(at + 16), r.Word(at + 20), r.Word(at + 24), r.Word(at + 28)};
        ok = r.Name(r.Word(at), &u.name, &u.hasName);
        out->uniforms.push_back(std::move(u));
    }
    for (uint32_t i = 0; ok && i < samplerCount; ++i) {
        size_t at = samplerAt + size_t(i) * 12;
        ShaderBlobSampler s{{}, false, r.Word(at + 4), r.Word(at + 8)};
        ok = r.Name(r.Word(at), &s.name, &s.hasName);
        out->samplers.push_back(std::move(s));
    }
    for (uint32_t i = 0; ok && i < inputCount; ++i) {
        size_t at = inputAt + size_t(i) * 20;
        ShaderBlobInput in{{}, false, r.Word(at + 4), {r.Word(at + 8), r.Word(at + 12), r.Word(at + 16)}};
        ok = r.Name(r.Word(at), &in.name, &in.hasName);
        out->inputs.push_back(std::move(in));
    }
    if (!ok) {
        delete out;
        return nullptr;
    }
    if (codeSize) out->bytecode.assign(blob + codeAt, blob + codeAt + codeSize);
    return out;
}

void ShaderReflection_Free(ShaderReflection* reflection) { delete reflection; }

void CompiledShader::AllocConstantBuffers() {
    constantBuffers.clear();
    const ShaderReflection* stages[2] = {vertexReflection, pixelReflection};
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (const ShaderBlobConstantBuffer& record : stages[stage]->constantBuffers) {
            // Device constant buffers come in whole 16-byte registers.
            auto size = int32_t((record.size + 15) & ~15u);
            constantBuffers.push_back({int32_t(record.slot), size, stage, std::vector<uint8_t>(size_t(size)), nullptr, true});
        }
    }
}

int32_t CompiledShader::CreateDeviceObjects() {
    if (!GR_D3D_Device) return -1;
    Ref<VertexProgram> vs;
    if (failed(GR_D3D_Device->createVertexProgram(vertexReflection->bytecode.data(), vertexReflection->bytecode.size(), &vs)))
        return -1;
    vertexShader = vs.detach();
    Ref<PixelProgram> ps;
    if (failed(GR_D3D_Device->createPixelProgram(pixelReflection->bytecode.data(), pixelReflection->bytecode.size(), &ps)))
        return -2;
    pixelShader = ps.detach();
    CreateConstantBuffers();
    BuildSamplers();
    BuildUniforms();
    BuildInputElements();
    return 0;
}

void CompiledShader::CreateConstantBuffers() {
    for (ConstantBufferSlot& slot : constantBuffers) {
        ReleaseInto(slot.buffer);
        if (slot.size > 0) {
            BufferDesc desc;
            desc.size = uint32_t(slot.size);
            desc.usage = Usage::Default;
            desc.bind = kBindConstant;
            Ref<Buffer> made;
            GR_CheckHRESULT(GR_D3D_Device->createBuffer(desc, nullptr, &made), "GR_D3D_Device->CreateBuffer", kUnit,
                            __LINE__);
            slot.buffer = made.detach();
        }
        slot.dirty = true;
    }
}

void CompiledShader::BuildSamplers() {
    samplers.clear();
    const ShaderReflection* stages[2] = {vertexReflection, pixelReflection};
    for (int32_t stage = 0; stage < 2; ++stage)
        for (const ShaderBlobSampler& s : stages[stage]->samplers) samplers.push_back({s.name, int32_t(s.reg), stage});
}

void CompiledShader::BuildUniforms() {
    uniforms.clear();
    const ShaderReflection* stages[2] = {vertexReflection, pixelReflection};
    auto vertexBuffers = uint32_t(vertexReflection->constantBuffers.size());
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (const ShaderBlobUniform& u : stages[stage]->uniforms) {
            uint64_t index = uint64_t(u.bufferIndex) + (stage ? vertexBuffers : 0);
            // A uniform outside its buffer (or of no buffer) is dropped: writes could not land.
            if (index >= constantBuffers.size()) continue;
            ConstantBufferSlot& slot = constantBuffers[size_t(index)];
            if (uint64_t(u.offset) + u.size > uint64_t(slot.size)) continue;
            uniforms.push_back({u.name, slot.shadow.data() + u.offset, int32_t(index), int32_t(u.offset), int32_t(u.size),
                                int32_t(u.type), int32_t(u.columns), int32_t(u.rows), int32_t(u.elements)});
        }
    }
}

void CompiledShader::BuildInputElements() {
    inputs.clear();
    for (const ShaderBlobInput& in : vertexReflection->inputs)
        inputs.push_back({UsageOfSemantic(in.name), int32_t(in.semanticIndex)});
}

void CompiledShader::ReleaseDeviceObjects() {
    ReleaseInto(vertexShader);
    ReleaseInto(pixelShader);
    for (ConstantBufferSlot& slot : constantBuffers) ReleaseInto(slot.buffer);
    samplers.clear();
    uniforms.clear();
    inputs.clear();
    for (InputLayoutCacheEntry& e : layoutCache) ReleaseInto(e.layout);
    layoutCache.clear();
    lastLayoutHit = -1;
}

void CompiledShader::WriteUniform(int32_t index, const void* bytes, int32_t count) {
    if (index < 0 || size_t(index) >= uniforms.size() || count < 0) return;
    ShaderUniform& u = uniforms[size_t(index)];
    const auto* in = static_cast<const uint8_t*>(bytes);
    const int32_t c = u.columns, r = u.rows, e = u.elements, s = u.size;
    if (c != 4 && e != 0 && r == 1) {
        // Each element of a scalar or vector array takes a whole 16-byte register; the input is packed.
        int32_t k = c > 0 ? int32_t(count / (int64_t(c) * 4)) : 0;
        if (k < 1) {
            g_OutputConsole.Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return;
        }
        if (int64_t(k - 1) * 16 + int64_t(c) * 4 > s) {
            g_OutputConsole.Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return;
        }
        for (int32_t i = 0; i < k; ++i) std::memcpy(u.data + 16 * i, in + i * c * 4, size_t(c) * 4);
        // Bytes after the whole elements start the next register, cut at the uniform's end.
        int64_t left = int64_t(count) - int64_t(k) * c * 4, room = int64_t(s) - 16 * int64_t(k);
        if (left > 0 && room > 0) std::memcpy(u.data + 16 * k, in + k * c * 4, size_t(std::min(left, room)));
    } else if (g_CurrentShader && g_CurrentShader->type == 1 && u.type == 5 && c == r && c >= 2 && c <= 4) {
        // Column-major storage: each input matrix is stored transposed, one register per column,
        // as far as the uniform reaches.
        const int32_t inSize = c * c * 4, outSize = c * 16;
        // Only the matrices that reach into the uniform are stored.
        int32_t matrices = std::min(count / inSize, (s + outSize - 1) / outSize);
        std::vector<float> stored(size_t(matrices) * 4 * size_t(c), 0.0f);
        for (int32_t m = 0; m < matrices; ++m) {
            float src[16];
            std::memcpy(src, in + m * inSize, size_t(inSize));
            for (int32_t i = 0; i < c; ++i)
                for (int32_t j = 0; j < c; ++j) stored[size_t(m * 4 * c + 4 * i + j)] = src[j * c + i];
        }
        int32_t length = std::min(matrices * outSize, s);
        if (length > 0) std::memcpy(u.data, stored.data(), size_t(length));
    } else {
        int32_t length = std::min(count, s);
        if (length > 0) std::memcpy(u.data, in, size_t(length));
    }
    constantBuffers[size_t(u.bufferIndex)].dirty = true;
}

void CompiledShader::BindConstantBuffers() {
    Context* context = GR_D3D_Context;
    if (!context) return;
    for (ConstantBufferSlot& slot : constantBuffers) {
        if (!slot.buffer) continue;
        if (slot.dirty) {
            context->updateSubresource(slot.buffer, 0, nullptr, slot.shadow.data(), 0, 0);
            slot.dirty = false;
        }
        Buffer* buffer = slot.buffer;
        if (slot.stage == 0) context->setVertexConstants(uint32_t(slot.slot), 1, &buffer);
        else context->setPixelConstants(uint32_t(slot.slot), 1, &buffer);
    }
}

InputLayout* CompiledShader::GetInputLayout(int32_t key) {
    if (!vertexReflection) return nullptr;
    return InputLayout_GetOrCreate(key, &lastLayoutHit, &layoutCache, inputs.data(), int32_t(inputs.size()),
                                   vertexReflection->bytecode.data(), vertexReflection->bytecode.size());
}

namespace {

// The cached layout of `key`, or one made by `create` from the elements that match the inputs.
template <class Create>
InputLayout* GetOrCreateLayout(int32_t key, int32_t* lastHit, std::vector<InputLayoutCacheEntry>* cache,
                               const ShaderInputElement* inputs, int32_t inputCount, Create create) {
    if (!inputs || !cache || !lastHit || !GR_D3D_Device) return nullptr;
    if (*lastHit != -1 && size_t(*lastHit) < cache->size() && (*cache)[size_t(*lastHit)].key == key)
        return (*cache)[size_t(*lastHit)].layout;
    for (size_t i = 0; i < cache->size(); ++i)
        if ((*cache)[i].key == key) {
            *lastHit = int32_t(i);
            return (*cache)[i].layout;
        }
    std::vector<InputElement> elements;
    if (key & kVertexFormatHandleBit) {
        if (const VertexFormat* format = VertexFormat_Get(key)) {
            for (int32_t i = 0; i < inputCount; ++i) {
                for (int32_t d = 0; d < format->elementCount; ++d) {
                    const VertexInputDesc& desc = format->inputDescs[d];
                    if (desc.usage != inputs[i].usage || int32_t(desc.semanticIndex) != inputs[i].usageIndex) continue;
                    elements.push_back({VertexUsage_Name(desc.usage), desc.semanticIndex, Format(desc.format), desc.slot,
                                        desc.offset});
                    break;
                }
            }
        }
    } else {
        for (const BuiltinLayout& b : kBuiltinLayouts) {
            if (b.key != key) continue;
            for (int32_t i = 0; i < inputCount; ++i) {
                int32_t offset = -1;
                Format f = Format::Unknown;
                switch (inputs[i].usage) {
                case VertexUsage_Position: offset = b.position, f = Format::Rgb32Float; break;
                case VertexUsage_Color: offset = b.colour, f = Format::Rgba8Unorm; break;
                case VertexUsage_TexCoord: offset = b.texcoord, f = Format::Rg32Float; break;
                case VertexUsage_Normal: offset = b.normal, f = Format::Rgb32Float; break;
                default: break;
                }
                if (offset < 0) continue;
                elements.push_back({VertexUsage_Name(inputs[i].usage), uint32_t(inputs[i].usageIndex), f, 0, uint32_t(offset)});
            }
        }
    }
    InputLayout* layout = nullptr;
    if (!elements.empty()) {
        Ref<InputLayout> made;
        if (failed(create(elements.data(), uint32_t(elements.size()), &made)))
            g_DebugConsole.Output("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        layout = made.detach();
    }
    cache->push_back({key, layout});
    return layout;
}

} // namespace

InputLayout* InputLayout_GetOrCreate(int32_t key, int32_t* lastHit, std::vector<InputLayoutCacheEntry>* cache,
                                     const ShaderInputElement* inputs, int32_t inputCount, const void* bytecode,
                                     size_t bytecodeSize) {
    if (!bytecode) return nullptr;
    return GetOrCreateLayout(key, lastHit, cache, inputs, inputCount,
                             [&](const InputElement* e, uint32_t n, Ref<InputLayout>* out) {
                                 return GR_D3D_Device->createInputLayout(e, n, bytecode, bytecodeSize, out);
                             });
}

InputLayout* InputLayout_GetOrCreate(int32_t key, int32_t* lastHit, std::vector<InputLayoutCacheEntry>* cache,
                                     const ShaderInputElement* inputs, int32_t inputCount,
                                     const VertexProgram* program) {
    if (!program) return nullptr;
    return GetOrCreateLayout(key, lastHit, cache, inputs, inputCount,
                             [&](const InputElement* e, uint32_t n, Ref<InputLayout>* out) {
                                 return GR_D3D_Device->createInputLayout(e, n, program, out);
                             });
}

int32_t CompiledShader_Create(const uint8_t* vertexBlob, size_t vertexReach, const uint8_t* pixelBlob,
                              size_t pixelReach) {
    auto* compiled = new CompiledShader;
    compiled->vertexReflection = ShaderBlob_Parse(vertexBlob, vertexReach);
    compiled->pixelReflection = ShaderBlob_Parse(pixelBlob, pixelReach);
    int32_t result = !compiled->vertexReflection ? -1 : !compiled->pixelReflection ? -2 : 0;
    if (result == 0) {
        compiled->AllocConstantBuffers();
        result = compiled->CreateDeviceObjects();
    }
    if (result < 0) {
        compiled->ReleaseDeviceObjects();
        ShaderReflection_Free(compiled->vertexReflection);
        ShaderReflection_Free(compiled->pixelReflection);
        delete compiled;
        return result;
    }
    g_CompiledShaders.push_back(compiled);
    return int32_t(g_CompiledShaders.size() - 1);
}

bool Shader_CompileD3D11(Shader* shader) {
    if (!shader) return false;
    if (shader->vertexBlock && !shader->pixelBlock) {
        StoreBlobText(shader, shader->vertexBlock, shader->vertexBlockReach, 0);
        return false;
    }
    if (shader->pixelBlock && !shader->vertexBlock) {
        StoreBlobText(shader, shader->pixelBlock, shader->pixelBlockReach, 1);
        return false;
    }
    if (!shader->vertexBlock) {
        shader->compiledIndex = -1;
        return false;
    }
    int32_t index = CompiledShader_Create(shader->vertexBlock, shader->vertexBlockReach, shader->pixelBlock,
                                          shader->pixelBlockReach);
    if (index >= 0) {
        shader->compiledIndex = index;
        return true;
    }
    if (index == -1) StoreError(shader, "Vertex shader not compatible with this device", 0);
    else StoreError(shader, "Pixel shader not compatible with this device", 1);
    return false;
}

bool Shader_Compile(Shader* shader) {
    if (!Shader_CompileD3D11(shader)) return false;
    static const char* const kUniformNames[] = {
        "kw_Matrices",     "kw_Lights_Direction", "kw_Lights_PosRange", "kw_Lights_Colour", "kw_AmbientColour",
        "kw_LightingEnabled", "kw_VS_FogEnabled", "kw_PS_FogEnabled",   "kw_FogStart",      "kw_RcpFogRange",
        "kw_FogColour",    "kw_AlphaTestEnabled", "kw_AlphaRefValue"};
    shader->builtinUniforms[kShaderBaseTexture] = Shader_GetSamplerIndex(shader, "kw_BaseTexture");
    for (int32_t i = 0; i < 13; ++i) shader->builtinUniforms[kShaderMatrices + i] = Shader_GetUniform(shader, kUniformNames[i]);
    return true;
}

int32_t Shader_GetUniform(const Shader* shader, const char* name) {
    const CompiledShader* compiled = CompiledOf(shader);
    if (!compiled || !name) return -1;
    for (size_t i = 0; i < compiled->uniforms.size(); ++i) {
        const std::string& n = compiled->uniforms[i].name;
        if (n == name || (n.size() > 1 && n[0] == '_' && n.compare(1, std::string::npos, name) == 0)) return int32_t(i);
    }
    return -1;
}

int32_t Shader_GetSamplerIndex(const Shader* shader, const char* name) {
    const CompiledShader* compiled = CompiledOf(shader);
    if (!compiled || !name) return -1;
    static constexpr char kPrefix[] = "sampler__";
    for (const ShaderSampler& s : compiled->samplers) {
        if (s.name == name) return s.reg;
        if (s.name.compare(0, sizeof kPrefix - 1, kPrefix) == 0 && s.name.compare(sizeof kPrefix - 1, std::string::npos, name) == 0)
            return s.reg;
    }
    return -1;
}

bool Shader_SetUniformF(int32_t index, int32_t n, double x, double y, double z, double w) {
    const double values[4] = {x, y, z, w};
    return SetUniformFloats(index, n, values, false);
}

bool Shader_SetUniformI(int32_t index, int32_t n, double x, double y, double z, double w) {
    const double values[4] = {x, y, z, w};
    return SetUniformFloats(index, n, values, true);
}

bool Shader_SetUniformBool(int32_t index, int32_t n, double x, double y, double z, double w) {
    return Shader_SetUniformI(index, n, x, y, z, w);
}

bool Shader_SetUniformFArray(int32_t index, int32_t n, const float* values) {
    return SetUniformArray(index, n, values, "shader_set_uniform_f_array");
}

bool Shader_SetUniformIArray(int32_t index, int32_t n, const int32_t* values) {
    return SetUniformArray(index, n, values, "shader_set_uniform_i_array");
}

bool Shader_WriteBuiltinUniform(int32_t index, const void* bytes, int32_t count) {
    CompiledShader* compiled = UniformTarget(index);
    if (!compiled) return false;
    compiled->WriteUniform(index, bytes, count);
    return true;
}

bool Shader_SetUniformMatrix(int32_t index, int32_t n, const float* matrices) {
    CompiledShader* compiled = UniformTarget(index);
    if (!compiled) return false;
    compiled->WriteUniform(index, matrices, ByteCount(n, 64));
    return true;
}

void CompiledShaders_ReleaseAll() {
    for (CompiledShader* compiled : g_CompiledShaders) compiled->ReleaseDeviceObjects();
}

void CompiledShaders_RecreateAll() {
    if (!GR_D3D_Device) return;
    for (CompiledShader* compiled : g_CompiledShaders) {
        const std::vector<uint8_t>& vsCode = compiled->vertexReflection->bytecode;
        const std::vector<uint8_t>& psCode = compiled->pixelReflection->bytecode;
        Ref<VertexProgram> vs;
        if (failed(GR_D3D_Device->createVertexProgram(vsCode.data(), vsCode.size(), &vs))) continue;
        compiled->vertexShader = vs.detach();
        Ref<PixelProgram> ps;
        GR_D3D_Device->createPixelProgram(psCode.data(), psCode.size(), &ps);
        compiled->pixelShader = ps.detach();
        if (!compiled->pixelShader) continue;
        compiled->CreateConstantBuffers();
        compiled->BuildSamplers();
        compiled->BuildUniforms();
        compiled->BuildInputElements();
    }
}

void CompiledShaders_FreeAll() {
    for (CompiledShader* compiled : g_CompiledShaders) {
        compiled->ReleaseDeviceObjects();
        ShaderReflection_Free(compiled->vertexReflection);
        ShaderReflection_Free(compiled->pixelReflection);
        delete compiled;
    }
    g_CompiledShaders.clear();
}

void Shader_ReportCompileError(Shader* shader) {
    if (!shader || !shader->hasCompileError) return;
    Shader_SetErrorContext(shader->name, shader->errorStage);
    // The report is headed as a shader compilation (event type -1) rather than the event that
    // drew with the shader; that event's type comes back however the report ends.
    struct RestoreType {
        int32_t type;
        ~RestoreType() { g_EventType = type; }
    } restore{g_EventType};
    g_EventType = -1;
    RaiseRuntimeErrorText(shader->compileError.c_str());
}
