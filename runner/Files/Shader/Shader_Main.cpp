#include "Files/Shader/Shader_Main.h"

#include <cstring>

#include "Files/Animation/Skeleton_Draw.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"

std::vector<Shader*> g_Shaders;
int32_t g_ShaderCount = 0;
Shader* g_PendingShader = nullptr;
Shader* g_CurrentShader = nullptr;
bool g_ShaderChangePending = false;
int32_t g_BaseTextureStage = 0;

namespace {

std::string g_ErrorShaderName;
int32_t g_ErrorStage = -1;

// A record word; the caller has checked that it lies inside the image.
uint32_t Word(uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, g_GameData + offset, 4);
    return v;
}

// A block offset of a record: 0 is none, anything else must start inside the image.
bool ReadBlock(uint32_t offset, const uint8_t** block, uint32_t* reach) {
    *block = nullptr;
    if (reach) *reach = 0;
    if (offset == 0) return true;
    if (!Image_InRange(offset, 1)) return false;
    *block = g_GameData + offset;
    if (reach) *reach = g_GameDataSize - offset;
    return true;
}

// Reads record i at `at` into `shader`; false when any part of it leaves the image.
bool ReadRecord(uint32_t at, Shader* shader, const char** what) {
    *what = "record";
    if (!Image_InRange(at, 44)) return false;
    *what = "name";
    // The name is set only once it is read: look-ups compare every shader's name.
    const char* name = nullptr;
    if (!Image_ReadString(Word(at), &name)) return false;
    shader->name = name ? name : "";
    uint32_t typeWord = Word(at + 4);
    shader->type = int32_t(typeWord & 0x7FFFFFFFu);
    *what = "block";
    for (uint32_t b = 0; b < 6; ++b)
        if (!ReadBlock(Word(at + 8 + 4 * b), &shader->otherBlocks[b], nullptr)) return false;
    if (!ReadBlock(Word(at + 32), &shader->vertexBlock, &shader->vertexBlockReach) ||
        !ReadBlock(Word(at + 36), &shader->pixelBlock, &shader->pixelBlockReach))
        return false;
    auto count = int32_t(Word(at + 40));
    *what = "attribute list";
    if (count < 0 || !Image_InRange(uint64_t(at) + 44, uint64_t(count) * 4)) return false;
    shader->attributes.resize(size_t(count));
    *what = "attribute name";
    for (int32_t i = 0; i < count; ++i) {
        const char* text = nullptr;
        if (!Image_ReadString(Word(at + 44 + 4 * uint32_t(i)), &text)) return false;
        shader->attributes[size_t(i)] = text ? text : "";
    }
    if (!(typeWord & 0x80000000u)) return true;
    uint64_t versionAt = uint64_t(at) + 44 + uint64_t(count) * 4;
    *what = "version";
    if (!Image_InRange(versionAt, 4)) return false;
    if (int32_t(Word(uint32_t(versionAt))) < 1) return true;
    *what = "extra blocks";
    if (!Image_InRange(versionAt + 4, 32)) return false;
    for (uint32_t b = 0; b < 4; ++b) {
        uint32_t offset = Word(uint32_t(versionAt + 4 + 8 * b));
        auto size = int32_t(Word(uint32_t(versionAt + 8 + 8 * b)));
        ShaderExtraBlock& extra = shader->extraBlocks[b];
        if (offset == 0) {
            extra = {nullptr, 0};
            continue;
        }
        if (size < 0 || !Image_InRange(offset, uint64_t(size))) return false;
        extra = {g_GameData + offset, size};
    }
    return true;
}

void Compile(Shader* shader) {
    for (int32_t& handle : shader->builtinUniforms) handle = 0;
    if (Shader_Compile(shader) || shader->hasCompileError) return;
    // Without a Direct3D 11 block at all the back end records nothing.
    g_DebugConsole.Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", shader->name);
    shader->compileError = "Invalid shader";
    shader->hasCompileError = true;
}

void SetFloats(int32_t handle, float a, float b = 0, float c = 0, float d = 0, int32_t n = 1) {
    if (handle >= 0) Shader_SetUniformF(handle, n, a, b, c, d);
}

void SetInt(int32_t handle, int32_t v) {
    if (handle >= 0) Shader_SetUniformI(handle, 1, v, 0, 0, 0);
}

// Four bytes of a colour word as 0..1, low byte first.
void SetByteColour(int32_t handle, uint32_t colour) {
    constexpr float kScale = 1.0f / 255.0f;
    SetFloats(handle, float(colour & 0xFF) * kScale, float((colour >> 8) & 0xFF) * kScale,
              float((colour >> 16) & 0xFF) * kScale, float(colour >> 24) * kScale, 4);
}

void UploadBuiltins(const Shader* shader) {
    const int32_t* u = shader->builtinUniforms;
    if (u[kShaderMatrices] >= 0) {
        float matrices[MATRIX_MAX * 16];
        for (int32_t m = 0; m < MATRIX_MAX; ++m) GR_GetMatrix(m, &matrices[m * 16]);
        Shader_SetUniformMatrix(u[kShaderMatrices], MATRIX_MAX, matrices);
    }
    SetByteColour(u[kShaderAmbientColour], DrawLights.ambient);
    float direction[32], posRange[32], colour[32];
    for (int32_t k = 0; k < 8; ++k) {
        const DrawLight& light = DrawLights.lights[k];
        float e = light.enabled != 0.0f ? 1.0f : 0.0f;
        std::memcpy(&direction[4 * k], light.direction, 16);
        direction[4 * k + 3] *= e;
        std::memcpy(&posRange[4 * k], light.position, 16);
        posRange[4 * k + 3] *= e;
        std::memcpy(&colour[4 * k], light.colour, 16);
    }
    Shader_WriteBuiltinUniform(u[kShaderLightsDirection], direction, sizeof direction);
    Shader_WriteBuiltinUniform(u[kShaderLightsPosRange], posRange, sizeof posRange);
    Shader_WriteBuiltinUniform(u[kShaderLightsColour], colour, sizeof colour);
    SetInt(u[kShaderLightingEnabled], DrawLights.lighting ? 1 : 0);

    const RenderStateManager& rs = g_RenderStateManager;
    int32_t fog = rs.GetRenderState(RS_FOGENABLE) != 0 ? 1 : 0;
    SetInt(u[kShaderVSFogEnabled], fog);
    SetInt(u[kShaderPSFogEnabled], fog);
    float start, end;
    uint32_t bits = rs.GetRenderState(RS_FOGSTART);
    std::memcpy(&start, &bits, 4);
    bits = rs.GetRenderState(RS_FOGEND);
    std::memcpy(&end, &bits, 4);
    SetFloats(u[kShaderFogStart], start);
    SetFloats(u[kShaderRcpFogRange], end - start > 0 ? 1.0f / (end - start) : 1.0f);
    SetByteColour(u[kShaderFogColour], rs.GetRenderState(RS_FOGCOLOR));
    SetInt(u[kShaderAlphaTestEnabled], int32_t(rs.GetRenderState(RS_ALPHATESTENABLE)));
    SetFloats(u[kShaderAlphaRefValue], float(rs.GetRenderState(RS_ALPHAREF)) / 255.0f);
}

}  // namespace

bool Shader_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    Shader_FreeAll();
    int32_t count = Chunk_RecordCount(payload, length);
    if (count < 0) {
        g_DebugConsole.Output("SHDR: the shader offsets lie outside the chunk\n");
        return false;
    }
    g_Shaders.assign(size_t(count), nullptr);
    g_ShaderCount = count;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t at = Chunk_RecordOffset(payload, i);
        if (at == 0) continue;
        auto* shader = new Shader;
        shader->index = i;
        const char* what = nullptr;
        if (!ReadRecord(at, shader, &what)) {
            // A half-read record never joins the table.
            delete shader;
            g_DebugConsole.Output("SHDR: shader %d: the %s lies outside the file\n", i, what);
            return false;
        }
        g_Shaders[size_t(i)] = shader;
        Compile(shader);
    }
    return true;
}

Shader* Shader_Get(int32_t index) {
    return index >= 0 && index < g_ShaderCount ? g_Shaders[size_t(index)] : nullptr;
}

bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

const char* Shader_GetName(int32_t index) {
    const Shader* shader = Shader_Get(index);
    return shader ? shader->name : "<undefined>";
}

int32_t Shader_FindByName(const char* name) {
    if (!name) return -1;
    for (const Shader* shader : g_Shaders)
        if (shader && std::strcmp(shader->name, name) == 0) return shader->index;
    return -1;
}

void Shader_CollectIds(std::vector<int32_t>* ids) {
    for (const Shader* shader : g_Shaders)
        if (shader) ids->push_back(shader->index);
}

void Shader_FreeAll() {
    for (Shader* shader : g_Shaders) delete shader;
    g_Shaders.clear();
    g_ShaderCount = 0;
    g_PendingShader = g_CurrentShader = nullptr;
    g_ShaderChangePending = false;
    g_BaseTextureStage = 0;
    // A later shader may be made at a freed one's address: skeleton drawing must look again.
    Skeleton_ForgetShader();
}

void Shader_SetPending(Shader* shader) {
    if (shader == g_PendingShader) return;
    g_PendingShader = shader;
    g_ShaderChangePending = shader != g_CurrentShader;
}

void Shader_Apply() {
    GR_Batch_Flush();
    g_CurrentShader = g_PendingShader;
    g_ShaderChangePending = false;
    Shader* shader = g_CurrentShader;
    if (!shader) {
        g_BaseTextureStage = 0;
        return;
    }
    if (shader->hasCompileError) {
        Shader_ReportCompileError(shader);
        return;
    }
    g_BaseTextureStage = shader->builtinUniforms[kShaderBaseTexture];
    UploadBuiltins(shader);
}

void Shader_ApplyPendingChange() {
    GR_Batch_Flush();
    if (g_ShaderChangePending) Shader_Apply();
}

void Shader_SetErrorContext(const char* shaderName, int32_t stage) {
    g_ErrorShaderName = shaderName ? shaderName : "";
    g_ErrorStage = stage;
}
const char* Shader_ErrorContextName() { return g_ErrorShaderName.c_str(); }
int32_t Shader_ErrorContextStage() { return g_ErrorStage; }
