#include "Files/Graphics/Graphics_VertexBuffer.h"

#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"

std::vector<VertexBuffer*> g_VertexBuffers;
int32_t g_VertexBufferCount = 0;

namespace {

constexpr const char* kTag = "Files/Graphics/Graphics_VertexBuffer";

// Grows the block geometrically (by half plus one vertex) so that `needed` bytes fit.
bool Grow(VertexBuffer* vb, uint64_t needed, uint32_t stride) {
    if (needed <= vb->capacity) return true;
    uint64_t size = uint64_t(vb->capacity) + vb->capacity / 2 + stride;
    return VertexBuffer_Reserve(vb, std::max(size, needed));
}

void FreeGPU(VertexBuffer* vb) {
    if (!vb->gpu) return;
    VertexBuffer_ReleaseGPU(vb->gpu);
    delete vb->gpu;
    vb->gpu = nullptr;
}

void FreeRecord(VertexBuffer* vb) {
    if (!vb) return;
    MemoryManager_Free(vb->data);
    FreeGPU(vb);
    delete vb;
}

// The state every fill and update leaves: ended, ready to submit.
void MarkEnded(VertexBuffer* vb, const VertexFormat* format, uint32_t writeOffset, int32_t vertexCount) {
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->format = format->handle;
    vb->writeOffset = writeOffset;
    vb->elementIndex = 0;
    vb->elementsPerVertex = uint32_t(format->elementCount);
    vb->vertexCount = vertexCount;
    vb->writingFormatRecord = nullptr;
}

// Copies count vertices from `first` through the batcher, in reservations it can take.
void SubmitThroughBatch(VertexBuffer* vb, const VertexFormat* format, int32_t primType, D3DTexture* texture,
                        int32_t first, int32_t count) {
    const int64_t stride = format->stride;
    const uint8_t* from = vb->data + first * stride;
    if (int64_t(count) * stride < GR_Batch_RingBufferSize() && count < GR_Batch_MaxVertices()) {
        void* room = GR_Batch_Reserve(primType, texture, format->handle, count);
        if (room) std::memcpy(room, from, size_t(count * stride));
        return;
    }
    int32_t perPrimitive = primType == PrimType_PointList    ? 1
                           : primType == PrimType_LineList   ? 2
                           : primType == PrimType_TriangleList ? 3
                                                              : 0;
    if (perPrimitive == 0) {
        g_DebugConsole.Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int32_t chunk = int32_t(std::min<int64_t>(GR_Batch_RingBufferSize() / stride, GR_Batch_MaxVertices()));
    chunk -= chunk % perPrimitive;
    while (count > 0 && chunk > 0) {
        int32_t n = std::min(chunk, count);
        void* room = GR_Batch_Reserve(primType, texture, format->handle, n);
        if (!room) return;
        std::memcpy(room, from, size_t(n * stride));
        from += n * stride;
        count -= n;
    }
}

}  // namespace

int32_t VertexBuffer_Create(int32_t capacity) {
    auto* vb = new VertexBuffer{};
    vb->writingFormat = vb->format = -1;
    if (capacity > 0 && !VertexBuffer_Reserve(vb, uint32_t(capacity))) {
        delete vb;
        return -1;
    }
    auto slot = std::find(g_VertexBuffers.begin(), g_VertexBuffers.end(), nullptr);
    if (slot == g_VertexBuffers.end()) {
        size_t used = g_VertexBuffers.size();
        g_VertexBuffers.resize(used == 0 ? 32 : used * 2, nullptr);
        g_VertexBufferCount = int32_t(g_VertexBuffers.size());
        slot = g_VertexBuffers.begin() + long(used);
    }
    *slot = vb;
    return int32_t(slot - g_VertexBuffers.begin());
}

VertexBuffer* VertexBuffer_Get(int32_t index) {
    return index >= 0 && index < g_VertexBufferCount ? g_VertexBuffers[size_t(index)] : nullptr;
}

bool VertexBuffer_Delete(int32_t index) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) return false;
    // Queued vertices were copied; a frozen buffer's draw went out at once.
    FreeRecord(vb);
    g_VertexBuffers[size_t(index)] = nullptr;
    return true;
}

void VertexBuffer_FreeAll() {
    for (VertexBuffer*& vb : g_VertexBuffers) {
        FreeRecord(vb);
        vb = nullptr;
    }
    g_VertexBuffers.clear();
    g_VertexBufferCount = 0;
}

void VertexBuffer_FreeAllGPU() {
    for (VertexBuffer* vb : g_VertexBuffers)
        if (vb) FreeGPU(vb);
}

int32_t VertexBuffer_DebugCount(int32_t* highestIndex, int32_t* slots) {
    int32_t live = 0;
    *highestIndex = -1;
    for (int32_t i = 0; i < g_VertexBufferCount; ++i)
        if (g_VertexBuffers[size_t(i)]) ++live, *highestIndex = i;
    *slots = g_VertexBufferCount;
    return live;
}

bool VertexBuffer_Reserve(VertexBuffer* vb, uint64_t bytes) {
    if (bytes > UINT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n", (unsigned long long)bytes);
        return false;
    }
    if (bytes == vb->capacity) return true;
    if (bytes == 0) {
        MemoryManager_Free(vb->data);
        vb->data = nullptr;
        vb->capacity = 0;
        return true;
    }
    void* block = MemoryManager_Realloc(vb->data, size_t(bytes), kTag, __LINE__, true);
    if (!block) return false;
    vb->data = static_cast<uint8_t*>(block);
    vb->capacity = uint32_t(bytes);
    return true;
}

void VertexBuffer_Begin(VertexBuffer* vb, const VertexFormat* format) {
    vb->writtenMask = 0;
    vb->writingFormat = format->handle;
    vb->writeOffset = 0;
    vb->vertexCount = 0;
    vb->elementIndex = 0;
    vb->elementsPerVertex = uint32_t(format->elementCount);
    vb->writingFormatRecord = const_cast<VertexFormat*>(format);
}

void VertexBuffer_End(VertexBuffer* vb) {
    vb->writtenMask = 0;
    vb->writingFormatRecord = nullptr;
    vb->format = vb->writingFormat;
    vb->writingFormat = -1;
}

void VertexBuffer_WriteElement(VertexBuffer* vb, bool byUsage, int32_t usage, int32_t type, const char* name,
                               const void* bytes, uint32_t size) {
    VertexFormat* format = VertexFormat_Get(vb->writingFormat);
    vb->writingFormatRecord = format;
    if (!format) {
        RaiseRuntimeError("VERTEX BUILDER: vertex format invalid\n\n");
        return;
    }
    if (vb->writtenMask == 0 && !Grow(vb, uint64_t(vb->writeOffset) + uint32_t(format->stride), uint32_t(format->stride)))
        return;
    const VertexElement* found = nullptr;
    bool anyOfKind = false;
    for (int32_t i = 0; i < format->elementCount && !found; ++i) {
        const VertexElement& e = format->elements[i];
        if (e.type != type || (byUsage && e.usage != usage)) continue;
        anyOfKind = true;
        if (!(vb->writtenMask & e.bit)) found = &e;
    }
    if (!found) {
        RaiseRuntimeError(anyOfKind ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                                    : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return;
    }
    if (byUsage)
        for (int32_t bit = 1; bit && bit < found->bit; bit = int32_t(uint32_t(bit) << 1))
            if ((format->bitMask & bit) && !(vb->writtenMask & bit))
                g_DebugConsole.Output(
                    "warning - %s - vertex buffer is being filled out of order, should be filled in same order as format "
                    "declaration\n",
                    name);
    vb->writtenMask |= found->bit;
    std::memcpy(vb->data + vb->writeOffset + found->offset, bytes, size);
    if (vb->writtenMask == format->bitMask) {
        vb->writtenMask = 0;
        ++vb->vertexCount;
        vb->writeOffset += uint32_t(format->stride);
    }
}

void VertexBuffer_Append(VertexBuffer* vb, const void* bytes, uint32_t size) {
    if (vb->writingFormat == -1) return;
    const VertexFormat* format = VertexFormat_Get(vb->writingFormat);
    if (!format) return;
    // Elements that do not follow the format may be larger than what is left of a vertex:
    // room for the element itself is made too.
    auto stride = uint32_t(format->stride);
    if (!Grow(vb, uint64_t(vb->writeOffset) + std::max(stride, size), stride)) return;
    std::memcpy(vb->data + vb->writeOffset, bytes, size);
    vb->writeOffset += size;
    if (++vb->elementIndex >= vb->elementsPerVertex) {
        ++vb->vertexCount;
        vb->elementIndex = 0;
    }
}

bool VertexBuffer_FillFromBuffer(VertexBuffer* vb, IBuffer* source, const VertexFormat* format, int32_t offset,
                                 int32_t count) {
    const int64_t stride = format->stride;
    const bool wraps = source->m_Type == eBuffer_Wrap;
    if (offset == 0 && count < 0) {
        int32_t size = std::clamp(source->m_UsedSize, 0, std::max(source->m_Size, 0));
        if (!VertexBuffer_Reserve(vb, uint32_t(size))) return false;
        if (size > 0) std::memcpy(vb->data, source->m_pData, size_t(size));
        MarkEnded(vb, format, uint32_t(size), stride > 0 ? int32_t(size / stride) : 0);
        return true;
    }
    // A negative count from an offset: the vertices from there to the used end.
    if (count < 0) count = stride > 0 ? int32_t(std::max<int64_t>(source->m_UsedSize - int64_t(offset), 0) / stride) : 0;
    uint64_t size = uint64_t(stride) * uint64_t(count);
    if (size > INT32_MAX) {
        RaiseRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n", (unsigned long long)size);
        return false;
    }
    // Bytes past the copied range start as zero.
    if (!VertexBuffer_Reserve(vb, 0) || !VertexBuffer_Reserve(vb, size)) return false;
    if (size > 0)
        CopyBytesWrapped(vb->data, int32_t(size), source->m_pData, source->m_Size, offset, int32_t(size), 0, false,
                         wraps);
    MarkEnded(vb, format, uint32_t(size), count);
    return true;
}

int32_t VertexBuffer_CreateFrozen(VertexBuffer* vb) {
    const VertexFormat* format = VertexFormat_Get(vb->format);
    auto* gpu = new VertexBufferGPU;
    bool made = format && int64_t(vb->vertexCount) * format->stride <= INT32_MAX &&
                VertexBuffer_CreateGPU(gpu, vb->format, vb->vertexCount, 0);
    if (!made) {
        VertexBuffer_ReleaseGPU(gpu);
        delete gpu;
        FreeGPU(vb);
        vb->frozen = 0;
        return -1;
    }
    FreeGPU(vb);
    vb->gpu = gpu;
    VertexBuffer_UploadGPU(gpu, vb->data, int32_t(std::min<uint32_t>(vb->writeOffset, INT32_MAX)));
    vb->frozen = 1;
    MemoryManager_Free(vb->data);
    vb->data = nullptr;
    vb->capacity = 0;
    return 0;
}

void VertexBuffer_Submit(int32_t index, int32_t primType, int64_t texture, int32_t first, int32_t count) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) {
        RaiseRuntimeError("Vertex Submit being passed an invalid buffer index");
        return;
    }
    if (count < 0) count = vb->vertexCount;
    if (int64_t(first) + count > vb->vertexCount) count = int32_t(int64_t(vb->vertexCount) - first);
    // The fast submits do not check the type: one the batcher has no topology for draws nothing.
    if (count <= 0 || first < 0 || primType < PrimType_PointList || primType > PrimType_TriangleFan) return;
    int32_t id = -1;
    D3DTexture* handle = nullptr;
    switch (GR_Texture_ResolveValue(texture, &id)) {
    case TextureValue::Texture: handle = GR_Texture_GetHandle(id); break;
    case TextureValue::None: break;
    default: RaiseRuntimeError("vertex_submit: trying to use a texture that does not exist"); return;
    }
    const VertexFormat* format = VertexFormat_Get(vb->format);
    if (vb->frozen) {
        if (primType == PrimType_TriangleFan) return;
        if (!format) {
            RaiseRuntimeError("vertex_submit: vertex format invalid");
            return;
        }
        GR_Batch_Flush();
        GR_DrawVertexBuffer(primType, count, first * format->stride, vb->format, handle, vb->gpu);
        return;
    }
    if (!format) {
        RaiseRuntimeError("vertex_submit: vertex format invalid");
        return;
    }
    if (!g_CurrentShader && !VertexFormat_HasPositionAndColour(format->usageMask)) {
        RaiseRuntimeError(
            "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position and "
            "colour)");
        return;
    }
    // Vertices written by the fast family past the last whole vertex are not drawn; what is
    // drawn lies inside the block.
    if (!vb->data || int64_t(first + count) * format->stride > vb->capacity) return;
    SubmitThroughBatch(vb, format, primType, handle, first, count);
}

bool VertexBuffer_GetView(int32_t index, VertexBufferView* out) {
    const VertexBuffer* vb = VertexBuffer_Get(index);
    if (!vb) return false;
    *out = {vb->data, vb->vertexCount, vb->format, vb->frozen != 0};
    return true;
}
