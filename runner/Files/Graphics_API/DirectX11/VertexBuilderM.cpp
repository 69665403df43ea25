#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"

#include <cstring>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/DirectX11/BuiltinShadersM.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Debug/Profiler.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Device.h"

using namespace host::gpu;

PrimitiveBatch g_Batch;
GpuBufferRing g_BufferRing;

namespace {

constexpr const char* kUnit = "Files/Graphics_API/DirectX11/VertexBuilderM";

// The built-in shaders' device objects.
struct BuiltinObjects {
    VertexProgram* vertex[kBuiltinVSCount] = {};
    PixelProgram* pixel[kBuiltinPSCount] = {};
    InputLayout* layout16 = nullptr;
    InputLayout* layout24 = nullptr;
    InputLayout* layout36 = nullptr;
    // Layouts per vertex-format handle, one cache per vertex program.
    std::vector<InputLayoutCacheEntry> cache[kBuiltinVSCount];
    int32_t lastHit[kBuiltinVSCount] = {-1, -1, -1, -1};
};
BuiltinObjects g_Builtin;

// What each built-in vertex program reads, for layouts built from a vertex format.
const ShaderInputElement kInputsA[] = {
    {VertexUsage_Position, 0}, {VertexUsage_Normal, 0}, {VertexUsage_Color, 0}, {VertexUsage_TexCoord, 0}};
const ShaderInputElement kInputsC[] = {{VertexUsage_Position, 0}, {VertexUsage_Color, 0}};
const ShaderInputElement kInputsD[] = {{VertexUsage_Position, 0}, {VertexUsage_Color, 0}, {VertexUsage_TexCoord, 0}};

template <class T>
void Release(T*& object) {
    if (object) object->release();
    object = nullptr;
}

bool Breaks(int32_t primType) {
    return primType == PrimType_LineStrip || primType == PrimType_TriangleStrip || primType == PrimType_TriangleFan;
}

GpuRingBuffer* NewRingBuffer(int32_t bytes) {
    auto* ring = new GpuRingBuffer;
    int32_t size = bytes > GR_Batch_RingBufferSize() ? bytes : GR_Batch_RingBufferSize();
    size -= size % g_Batch.stride;
    ring->format = g_Batch.format;
    ring->stride = g_Batch.stride;
    ring->capacity = size;
    BufferDesc desc;
    desc.size = uint32_t(size);
    desc.usage = Usage::Dynamic;
    desc.bind = kBindVertex;
    desc.cpuAccess = kCpuWrite;
    Ref<Buffer> made;
    GR_CheckHRESULT(GR_D3D_Device->createBuffer(desc, nullptr, &made), "GR_D3D_Device->CreateBuffer", kUnit, 279);
    ring->buffer = made.detach();
    GpuRingBuffer** tail = &g_BufferRing.head;
    while (*tail) tail = &(*tail)->next;
    *tail = ring;
    ++g_BufferRing.count;
    g_BufferRing.current = ring;
    return ring;
}

// A buffer with room for `bytes` at its used offset: the current one, else the first of the
// others (walking on from the current, it last) not mapped this frame, else a new one.
GpuRingBuffer* ChooseRingBuffer(int32_t bytes) {
    GpuRingBuffer* current = g_BufferRing.current;
    if (!current) return NewRingBuffer(bytes);
    int32_t stride = g_Batch.stride;
    current->used = (current->used + stride - 1) / stride * stride;
    if (current->used + bytes <= current->capacity) return current;
    GpuRingBuffer* candidate = current;
    for (int32_t i = 0; i < g_BufferRing.count; ++i) {
        candidate = candidate->next ? candidate->next : g_BufferRing.head;
        if (candidate->capacity >= bytes && candidate->lastFrame + 1 <= g_Batch.frame) {
            candidate->used = 0;
            g_BufferRing.current = candidate;
            return candidate;
        }
    }
    return NewRingBuffer(bytes);
}

// The base texture's stage: the current user shader's, 0 for the built-in shaders.
int32_t BaseStage() {
    int32_t stage = g_BaseTextureStage;
    return stage >= 0 && stage < 8 ? stage : 0;
}

CompiledShader* ActiveCompiledShader() {
    if (!g_CurrentShader) return nullptr;
    int32_t index = g_CurrentShader->compiledIndex;
    if (index < 0 || size_t(index) >= g_CompiledShaders.size()) return nullptr;
    CompiledShader* compiled = g_CompiledShaders[size_t(index)];
    return compiled && compiled->vertexShader && compiled->pixelShader ? compiled : nullptr;
}

InputLayout* CachedLayout(BuiltinVertexProgram which, int32_t format, const ShaderInputElement* inputs,
                          int32_t count) {
    return InputLayout_GetOrCreate(format, &g_Builtin.lastHit[which], &g_Builtin.cache[which], inputs, count,
                                   g_Builtin.vertex[which]);
}

// Textured pixel program: the fused tint while nothing else is asked of it.
PixelProgram* TexturedPixelProgram() {
    const StateValues& v = g_StateManager.values;
    return g_Builtin.pixel[v.fogEnable || v.alphaTestEnable ? kBuiltinPS_Textured : kBuiltinPS_Tinted];
}

InputLayout* MakeLayout(const InputElement* elements, uint32_t count, VertexProgram* program, int32_t line) {
    if (!program) return nullptr;
    Ref<InputLayout> made;
    GR_CheckHRESULT(GR_D3D_Device->createInputLayout(elements, count, program, &made),
                    "GR_D3D_Device->CreateInputLayout", kUnit, line);
    return made.detach();
}

} // namespace

int32_t GR_Batch_Stride(int32_t format) {
    if (!(format & kVertexFormatHandleBit)) return format;
    if (const VertexFormat* f = VertexFormat_Get(format)) return f->stride;
    g_DebugConsole.Output("Invalid vertex format: 0x%x\n", unsigned(format));
    return 1;
}

void* GR_Batch_Reserve(int32_t primType, D3DTexture* texture, int32_t format, int32_t count) {
    PrimitiveBatch& b = g_Batch;
    ++b.reserveCount;
    int32_t hint;
    bool same = texture == b.texture && primType == b.primType && format == b.format &&
                g_RenderStateManager.anyDirty == 0 && !b.noAppend;
    if (same && b.vertexCount + count <= b.capacityVertices) {
        hint = b.vertexCount;
    } else {
        int32_t old = b.vertexCount;
        GR_Batch_Flush();
        b.primType = primType;
        b.texture = texture;
        b.format = format;
        b.stride = GR_Batch_Stride(format);
        b.noAppend = Breaks(primType);
        hint = same && old + count <= GR_Batch_MaxVertices() ? old : 0;
        b.capacityVertices = b.capacityBytes / b.stride;
    }
    int64_t needed = int64_t(hint + count) * b.stride;
    if (needed > b.capacityBytes) {
        int64_t size = 1;
        while (size < needed) size <<= 1;
        void* grown = MemoryManager_Realloc(b.vertexBlock, size_t(size), kUnit, __LINE__, false);
        if (!grown) return nullptr;
        b.vertexBlock = static_cast<uint8_t*>(grown);
        b.capacityBytes = int32_t(size);
        b.capacityVertices = b.capacityBytes / b.stride;
    }
    uint8_t* room = b.vertexBlock + int64_t(b.vertexCount) * b.stride;
    b.vertexCount += count;
    return room;
}

void GR_Batch_Unreserve(int32_t count) { g_Batch.vertexCount -= count; }

void GR_Batch_Flush() {
    PrimitiveBatch& b = g_Batch;
    if (b.primType >= 0 && GR_D3D_Device) {
        ProfilerScope zone(PZ_GraphicsFlush);
        bool fan = b.primType == PrimType_TriangleFan;
        int32_t n = fan ? (b.vertexCount - 2) * 3 : b.vertexCount;
        if (n > 0) {
            int32_t type = fan ? PrimType_TriangleList : b.primType;
            int32_t bytes = n * b.stride;
            GpuRingBuffer* ring = ChooseRingBuffer(bytes);
            MappedSubresource mapped;
            Result r = ring->buffer ? GR_D3D_Context->map(ring->buffer, 0,
                                                          ring->used ? MapKind::WriteNoOverwrite : MapKind::WriteDiscard,
                                                          0, &mapped)
                                    : kErrInvalidCall;
            ring->lastFrame = b.frame;
            if (r >= 0) {
                uint8_t* out = static_cast<uint8_t*>(mapped.data) + ring->used;
                if (fan) {
                    const size_t s = size_t(b.stride);
                    for (int32_t i = 1; i + 1 < b.vertexCount; ++i) {
                        std::memcpy(out, b.vertexBlock, s);
                        std::memcpy(out + s, b.vertexBlock + size_t(i) * s, 2 * s);
                        out += 3 * s;
                    }
                } else {
                    std::memcpy(out, b.vertexBlock, size_t(bytes));
                }
                GR_D3D_Context->unmap(ring->buffer, 0);
                GR_SetStageTexture(BaseStage(), b.texture);
                GR_DrawPrimitives(type, n, ring->used, b.format, ring->buffer);
                ring->used += bytes;
                b.totalVertices += n;
                ++b.drawCount;
            }
        }
    }
    b.vertexCount = 0;
    b.primType = -1;
    b.noAppend = true;
    g_RenderStateManager.Flush();
}

void GR_Batch_EndFrame() {
    ++g_Batch.frame;
    g_Batch.primType = -1;
    g_Batch.vertexCount = 0;
    g_Batch.totalVertices = 0;
}

void GR_Batch_ForgetTexture(D3DTexture* texture) {
    if (g_Batch.texture != texture) return;
    if (g_Batch.primType >= 0 && g_Batch.vertexCount > 0) GR_Batch_Flush();
    g_Batch.texture = nullptr;
}

void GR_DrawPrimitives(int32_t primType, int32_t vertexCount, int32_t byteOffset, int32_t format, Buffer* buffer) {
    if (!GR_D3D_Device || !buffer) return;
    uint32_t stride = uint32_t(GR_Batch_Stride(format));
    InputLayout* layout = nullptr;
    VertexProgram* vs = nullptr;
    PixelProgram* ps = nullptr;
    bool fixedFunction = true;
    bool lit = g_StateManager.values.lightingEnable != 0;
    BuiltinVertexProgram textured3D = lit ? kBuiltinVS_B : kBuiltinVS_A;
    if (CompiledShader* compiled = ActiveCompiledShader()) {
        vs = compiled->vertexShader;
        ps = compiled->pixelShader;
        compiled->BindConstantBuffers();
        layout = compiled->GetInputLayout(format);
        g_StateManager.flags |= 0x7001;
        fixedFunction = false;
    } else if (format == 16) {
        layout = g_Builtin.layout16, vs = g_Builtin.vertex[kBuiltinVS_C], ps = g_Builtin.pixel[kBuiltinPS_Colour];
    } else if (format == 24) {
        layout = g_Builtin.layout24, vs = g_Builtin.vertex[kBuiltinVS_D], ps = TexturedPixelProgram();
    } else if (format == 36) {
        layout = g_Builtin.layout36, vs = g_Builtin.vertex[textured3D], ps = g_Builtin.pixel[kBuiltinPS_Textured];
    } else if (format & kVertexFormatHandleBit) {
        const VertexFormat* f = VertexFormat_Get(format);
        switch (f ? f->usageMask : 0) {
        case 6:
            layout = CachedLayout(kBuiltinVS_C, format, kInputsC, 2);
            vs = g_Builtin.vertex[kBuiltinVS_C], ps = g_Builtin.pixel[kBuiltinPS_Colour];
            break;
        case 22:
            layout = CachedLayout(kBuiltinVS_D, format, kInputsD, 3);
            vs = g_Builtin.vertex[kBuiltinVS_D], ps = TexturedPixelProgram();
            break;
        case 30:
            layout = CachedLayout(textured3D, format, kInputsA, 4);
            vs = g_Builtin.vertex[textured3D], ps = g_Builtin.pixel[kBuiltinPS_Textured];
            break;
        default: break;  // no layout: nothing is drawn, rather than vertices read at a wrong size
        }
    }
    if (!layout) {
        g_DebugConsole.Output("Draw failed due to invalid input layout\n");
        return;
    }
    uint32_t offset = uint32_t(byteOffset);
    GR_D3D_Context->setVertexBuffers(0, 1, &buffer, &stride, &offset);
    GR_D3D_Context->setTopology(primType >= 2 && primType <= 5 ? Topology(primType) : Topology::PointList);
    GR_D3D_Context->setInputLayout(layout);
    GR_D3D_Context->setVertexProgram(vs);
    GR_D3D_Context->setPixelProgram(ps);
    StateManager_CreateStateObjects(fixedFunction);
    GR_D3D_Context->draw(uint32_t(vertexCount), 0);
}

void GR_Batch_FreeRing() {
    while (GpuRingBuffer* ring = g_BufferRing.head) {
        g_BufferRing.head = ring->next;
        Release(ring->buffer);
        delete ring;
    }
    g_BufferRing = {};
    Release(g_Builtin.layout16);
    Release(g_Builtin.layout24);
    Release(g_Builtin.layout36);
    for (auto& p : g_Builtin.vertex) Release(p);
    for (auto& p : g_Builtin.pixel) Release(p);
    for (int32_t i = 0; i < kBuiltinVSCount; ++i) {
        for (InputLayoutCacheEntry& e : g_Builtin.cache[i]) Release(e.layout);
        g_Builtin.cache[i].clear();
        g_Builtin.lastHit[i] = -1;
    }
}

void GR_CreateBuiltinShaders() {
    GR_Batch_FreeRing();
    if (!GR_D3D_Device) return;
    for (int32_t i = 0; i < kBuiltinVSCount; ++i) {
        Ref<VertexProgram> made;
        GR_CheckHRESULT(GR_D3D_Device->createNativeVertexProgram(BuiltinShader_VertexDesc(BuiltinVertexProgram(i)), &made),
                        "", kUnit, 396);
        g_Builtin.vertex[i] = made.detach();
    }
    for (int32_t i = 0; i < kBuiltinPSCount; ++i) {
        Ref<PixelProgram> made;
        GR_CheckHRESULT(GR_D3D_Device->createNativePixelProgram(BuiltinShader_PixelDesc(BuiltinPixelProgram(i)), &made),
                        "", kUnit, 413);
        g_Builtin.pixel[i] = made.detach();
    }
    const InputElement e36[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0},
                                {"NORMAL", 0, Format::Rgb32Float, 0, 12},
                                {"COLOR", 0, Format::Rgba8Unorm, 0, 24},
                                {"TEXCOORD", 0, Format::Rg32Float, 0, 28}};
    const InputElement e16[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0}, {"COLOR", 0, Format::Rgba8Unorm, 0, 12}};
    const InputElement e24[] = {{"TEXCOORD", 0, Format::Rg32Float, 0, 0},
                                {"COLOR", 0, Format::Rgba8Unorm, 0, 8},
                                {"POSITION", 0, Format::Rgb32Float, 0, 12}};
    g_Builtin.layout36 = MakeLayout(e36, 4, g_Builtin.vertex[kBuiltinVS_A], 517);
    g_Builtin.layout16 = MakeLayout(e16, 2, g_Builtin.vertex[kBuiltinVS_C], 533);
    g_Builtin.layout24 = MakeLayout(e24, 3, g_Builtin.vertex[kBuiltinVS_D], 550);
}

bool VertexBuffer_CreateGPU(VertexBufferGPU* record, int32_t format, int32_t vertexCount, uint32_t flags) {
    record->format = format;
    record->stride = GR_Batch_Stride(format);
    record->byteSize = vertexCount * record->stride;
    if (!GR_D3D_Device || record->byteSize <= 0) return true;
    BufferDesc desc;
    desc.size = uint32_t(record->byteSize);
    desc.bind = kBindVertex;
    bool dynamic = (flags & 2) != 0;
    desc.usage = dynamic ? Usage::Dynamic : Usage::Default;
    desc.cpuAccess = dynamic ? uint32_t(kCpuWrite) : 0u;
    Ref<Buffer> made;
    GR_CheckHRESULT(GR_D3D_Device->createBuffer(desc, nullptr, &made), "GR_D3D_Device->CreateBuffer", kUnit,
                    dynamic ? 279 : 291);
    Release(record->buffer);
    record->buffer = made.detach();
    return true;
}

void VertexBuffer_UploadGPU(VertexBufferGPU* record, const void* data, int32_t bytes) {
    if (!record->buffer || !data || bytes <= 0) return;
    uint32_t n = uint32_t(bytes < record->byteSize ? bytes : record->byteSize);
    if (record->buffer->desc().usage == Usage::Dynamic) {
        MappedSubresource mapped;
        if (GR_D3D_Context->map(record->buffer, 0, MapKind::WriteDiscard, 0, &mapped) < 0) return;
        std::memcpy(mapped.data, data, n);
        GR_D3D_Context->unmap(record->buffer, 0);
    } else {
        Box box;
        box.right = n;
        GR_D3D_Context->updateSubresource(record->buffer, 0, &box, data, n, n);
    }
}

void VertexBuffer_ReleaseGPU(VertexBufferGPU* record) { Release(record->buffer); }

void GR_DrawVertexBuffer(int32_t primType, int32_t vertexCount, int32_t byteOffset, int32_t format,
                         D3DTexture* texture, VertexBufferGPU* record) {
    if (!record) return;
    GR_Batch_Flush();
    GR_SetStageTexture(BaseStage(), texture);
    GR_DrawPrimitives(primType, vertexCount, byteOffset, format, record->buffer);
    ++g_Batch.drawCount;
}
