#include "Files/Graphics_API/DirectX11/StateManagerM.h"

#include <cfloat>
#include <cstring>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "host/gpu/Device.h"

using namespace host::gpu;

namespace {

constexpr const char* kUnit = "Files/Graphics_API/DirectX11/StateManagerM";
constexpr float kZeroFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

template <class T>
void Release(T*& object) {
    if (object) object->release();
    object = nullptr;
}

// Creates the buffer on first use, uploads the bytes; false when it could not be made.
bool Upload(Buffer*& buffer, const void* bytes, uint32_t size, int32_t line) {
    if (!buffer) {
        BufferDesc desc;
        desc.size = size;
        desc.usage = Usage::Default;
        desc.bind = kBindConstant;
        Ref<Buffer> made;
        Result r = GR_D3D_Device->createBuffer(desc, nullptr, &made);
        GR_CheckHRESULT(r, "GR_D3D_Device->CreateBuffer", kUnit, line);
        if (failed(r)) return false;
        buffer = made.detach();
    }
    GR_D3D_Context->updateSubresource(buffer, 0, nullptr, bytes, size, size);
    return true;
}

void UploadTransforms() {
    float data[48];
    std::memcpy(data, GR_GetMatrixPointer(MATRIX_WORLD), 64);
    std::memcpy(data + 16, GR_GetMatrixPointer(MATRIX_WORLD_VIEW), 64);
    std::memcpy(data + 32, GR_GetMatrixPointer(MATRIX_WORLD_VIEW_PROJECTION), 64);
    if (!Upload(g_StateManager.transformBuffer, data, sizeof data, 424)) return;
    GR_D3D_Context->setVertexConstants(0, 1, &g_StateManager.transformBuffer);
}

void UploadFog() {
    const StateValues& v = g_StateManager.values;
    uint8_t data[16];
    int32_t lighting = v.lightingEnable, fog = v.fogEnable;
    float scale = StateManager_FogScale(v.fogStart, v.fogEnd);
    std::memcpy(data, &lighting, 4);
    std::memcpy(data + 4, &fog, 4);
    std::memcpy(data + 8, &v.fogStart, 4);
    std::memcpy(data + 12, &scale, 4);
    if (!Upload(g_StateManager.fogBuffer, data, sizeof data, 678)) return;
    GR_D3D_Context->setVertexConstants(1, 1, &g_StateManager.fogBuffer);
}

void UploadLights() {
    // Ambient, then 8 directional and 8 point records of x, y, z, w, red, green, blue, alpha.
    float data[4 + 16 * 8];
    std::memcpy(data, g_Lights.ambient, 16);
    const float unused[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    for (int32_t i = 0; i < kLightCount; ++i) {
        float* directional = data + 4 + i * 8;
        float* point = data + 4 + (kLightCount + i) * 8;
        std::memcpy(directional, unused, 32);
        std::memcpy(point, unused, 32);
        if (!g_Lights.enabled[i]) continue;
        float* record = g_Lights.kind[i] == 1 ? point : directional;
        std::memcpy(record, g_Lights.vector[i], 12);
        record[3] = g_Lights.range[i];
        std::memcpy(record + 4, g_Lights.colour[i], 16);
    }
    if (!Upload(g_StateManager.lightBuffer, data, sizeof data, 715)) return;
    GR_D3D_Context->setVertexConstants(2, 1, &g_StateManager.lightBuffer);
}

void UploadPixelConstants() {
    const StateValues& v = g_StateManager.values;
    uint8_t data[32] = {};
    int32_t fog = v.fogEnable, alphaTest = v.alphaTestEnable;
    float colour[3] = {float(v.fogColour[0]) / 255.0f, float(v.fogColour[1]) / 255.0f, float(v.fogColour[2]) / 255.0f};
    float reference = float(v.alphaRef) / 255.0f;
    std::memcpy(data, &fog, 4);
    std::memcpy(data + 4, colour, 12);
    std::memcpy(data + 16, &alphaTest, 4);
    std::memcpy(data + 20, &reference, 4);
    if (!Upload(g_StateManager.pixelBuffer, data, sizeof data, 641)) return;
    GR_D3D_Context->setPixelConstants(0, 1, &g_StateManager.pixelBuffer);
}

void CreateBlend() {
    Release(g_StateManager.blendState);
    const StateBlendDesc& b = g_StateManager.values.blend;
    BlendDesc desc;
    desc.alphaToCoverage = false;
    desc.independent = false;
    desc.target[0].enable = b.enable != 0;
    desc.target[0].src = BlendFactor(StateManager_TranslateBlend(b.src));
    desc.target[0].dst = BlendFactor(StateManager_TranslateBlend(b.dst));
    desc.target[0].op = StateManager_TranslateBlendOp(b.op);
    desc.target[0].srcAlpha = BlendFactor(StateManager_TranslateBlendAlpha(b.srcAlpha));
    desc.target[0].dstAlpha = BlendFactor(StateManager_TranslateBlendAlpha(b.dstAlpha));
    desc.target[0].opAlpha = StateManager_TranslateBlendOp(b.opAlpha);
    desc.target[0].writeMask = uint8_t(b.writeMask & 0xF);
    for (int i = 1; i < kMaxTargets; ++i) desc.target[i] = TargetBlend{};
    Ref<BlendState> made;
    GR_CheckHRESULT(GR_D3D_Device->createBlendState(desc, &made), "GR_D3D_Device->CreateBlendState", kUnit, 468);
    g_StateManager.blendState = made.detach();
    GR_D3D_Context->setBlendState(g_StateManager.blendState, kZeroFactor, 0xFFFFFFFFu);
}

void CreateDepthStencil() {
    Release(g_StateManager.depthStencilState);
    const StateDepthStencilDesc& d = g_StateManager.values.depthStencil;
    DepthStencilDesc desc;
    desc.depthEnable = d.depthEnable != 0;
    desc.depthWrite = d.depthWrite != 0;
    desc.depthFunc = Compare(StateManager_TranslateCompare(d.depthFunc));
    desc.stencilEnable = d.stencilEnable != 0;
    desc.stencilReadMask = d.stencilReadMask;
    desc.stencilWriteMask = d.stencilWriteMask;
    StencilFace face;
    face.fail = StencilOp(StateManager_TranslateStencilOp(d.stencilFail));
    face.depthFail = StencilOp(StateManager_TranslateStencilOp(d.stencilDepthFail));
    face.pass = StencilOp(StateManager_TranslateStencilOp(d.stencilPass));
    face.func = Compare(StateManager_TranslateCompare(d.stencilFunc));
    desc.front = desc.back = face;
    Ref<DepthStencilState> made;
    GR_CheckHRESULT(GR_D3D_Device->createDepthStencilState(desc, &made), "GR_D3D_Device->CreateDepthStencilState",
                    kUnit, 506);
    g_StateManager.depthStencilState = made.detach();
    GR_D3D_Context->setDepthStencilState(g_StateManager.depthStencilState, uint32_t(d.stencilRef));
}

void CreateRasterizer() {
    Release(g_StateManager.rasterizerState);
    const StateRasterizerDesc& r = g_StateManager.values.rasterizer;
    RasterizerDesc desc;
    desc.fill = r.fill == 1 || r.fill == 2 ? FillMode::Wireframe : FillMode::Solid;
    desc.cull = r.cull == 1 ? CullMode::Front : r.cull == 2 ? CullMode::Back : CullMode::None;
    desc.frontCounterClockwise = false;
    desc.depthBias = 0;
    desc.depthBiasClamp = 0.0f;
    desc.slopeScaledDepthBias = 0.0f;
    desc.depthClip = true;
    desc.scissor = true;
    desc.multisample = false;
    desc.antialiasedLines = false;
    Ref<RasterizerState> made;
    GR_CheckHRESULT(GR_D3D_Device->createRasterizerState(desc, &made), "GR_D3D_Device->CreateRasterizerState", kUnit,
                    533);
    g_StateManager.rasterizerState = made.detach();
    GR_D3D_Context->setRasterizerState(g_StateManager.rasterizerState);
}

} // namespace

int32_t StateManager_TranslateBlend(int32_t value) {
    return (value >= 2 && value <= 11) || value == 14 || value == 15 ? value : 1;
}

int32_t StateManager_TranslateBlendAlpha(int32_t value) {
    switch (value) {
    case 3: return 5;
    case 4: return 6;
    case 9: return 7;
    case 10: return 8;
    case 2: case 5: case 6: case 7: case 8: case 11: case 14: case 15: return value;
    default: return 1;
    }
}

int32_t StateManager_TranslateCompare(int32_t value) { return value >= 1 && value <= 7 ? value : 8; }

int32_t StateManager_TranslateStencilOp(int32_t value) { return value >= 2 && value <= 8 ? value : 1; }

BlendOp StateManager_TranslateBlendOp(int32_t value) {
    switch (value) {
    case 1: return BlendOp::RevSubtract;
    case 2: return BlendOp::Subtract;
    case 3: return BlendOp::Min;
    case 4: return BlendOp::Max;
    default: return BlendOp::Add;
    }
}

float StateManager_FogScale(float start, float end) {
    float range = end - start;
    return range > 0.0f ? 1.0f / range : 1.0f;
}

void StateManager_CreateStateObjects(bool fixedFunction) {
    int32_t& flags = g_StateManager.flags;
    if (flags == 0 || !GR_D3D_Device) return;
    if (fixedFunction) {
        if (flags & kStateDirtyTransform) UploadTransforms();
        if (flags & kStateDirtyFogConstants) UploadFog();
        if (flags & kStateDirtyLights) UploadLights();
        if (flags & kStateDirtyPixelConstants) UploadPixelConstants();
    }
    if (flags & kStateDirtyBlend) CreateBlend();
    if (flags & kStateDirtyDepthStencil) CreateDepthStencil();
    if (flags & kStateDirtyRasterizer) CreateRasterizer();
    if (flags & kStateDirtySamplers) {
        int32_t n = StateManager_CreateSamplerStates();
        if (n > 0) GR_D3D_Context->setPixelSamplers(0, uint32_t(n), g_StateManager.samplers);
    }
    flags &= fixedFunction ? kStateDirtySamplers
                           : (kStateDirtyTransform | kStateDirtyPixelConstants | kStateDirtyFogConstants |
                              kStateDirtyLights);
}

int32_t StateManager_CreateSamplerStates() {
    int32_t count = 0;
    if (!GR_D3D_Device) return 0;
    bool level93 = GR_D3D_FeatureLevel() <= uint32_t(FeatureLevel::L9_3);
    for (int32_t stage = 0; stage < kStateStages; ++stage) {
        int32_t bit = 0x10 << stage;
        if (!(g_StateManager.flags & bit)) continue;
        Release(g_StateManager.samplers[stage]);
        const StateSamplerDesc& s = g_StateManager.values.samplers[stage];
        SamplerDesc desc;
        desc.anisotropic = s.mipFilter == 2;
        desc.minFilter = s.minFilter == 1 ? FilterMode::Linear : FilterMode::Point;
        desc.magFilter = s.magFilter == 1 ? FilterMode::Linear : FilterMode::Point;
        desc.mipFilter = s.mipFilter == 1 ? FilterMode::Linear : FilterMode::Point;
        desc.addressU = s.addressU != 0 ? AddressMode::Clamp : AddressMode::Wrap;
        desc.addressV = s.addressV != 0 ? AddressMode::Clamp : AddressMode::Wrap;
        desc.addressW = AddressMode::Clamp;
        desc.mipBias = s.mipBias;
        desc.maxAnisotropy = uint32_t(s.maxAnisotropy);
        desc.compare = Compare::Never;
        desc.minLod = s.minLod;
        desc.maxLod = level93 ? FLT_MAX : s.maxLod;
        Ref<SamplerState> made;
        GR_CheckHRESULT(GR_D3D_Device->createSamplerState(desc, &made), "", "", 0);
        g_StateManager.samplers[stage] = made.detach();
        g_StateManager.flags &= ~bit;
        count = stage + 1;
    }
    return count;
}

void StateManager_ReleaseObjects() {
    Release(g_StateManager.blendState);
    Release(g_StateManager.depthStencilState);
    Release(g_StateManager.rasterizerState);
    for (auto& s : g_StateManager.samplers) Release(s);
    Release(g_StateManager.transformBuffer);
    Release(g_StateManager.pixelBuffer);
    Release(g_StateManager.fogBuffer);
    Release(g_StateManager.lightBuffer);
}
