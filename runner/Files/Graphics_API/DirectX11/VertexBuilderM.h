#pragma once
// The primitive batcher: producers write vertices straight into a CPU block it hands out;
// consecutive requests of one primitive type, texture and vertex format with no pending
// render-state change share a batch, which becomes one draw from a slice of a dynamic
// vertex buffer taken from a small ring. Also the draw call itself, GPU-resident vertex
// buffers and the built-in shaders. Main thread only.
#include <cstdint>

class D3DTexture;
namespace host::gpu {
class Buffer;
}

// Primitive types; 1..5 are the device's topologies, a fan is drawn as a triangle list.
enum PrimType : int32_t {
    PrimType_PointList = 1,
    PrimType_LineList = 2,
    PrimType_LineStrip = 3,
    PrimType_TriangleList = 4,
    PrimType_TriangleStrip = 5,
    PrimType_TriangleFan = 6,
};

struct PrimitiveBatch {
    uint8_t* vertexBlock = nullptr;
    int32_t capacityBytes = 0, capacityVertices = 0;
    int32_t vertexCount = 0;
    int32_t primType = -1;  // none open
    D3DTexture* texture = nullptr;
    int32_t format = 0;
    int32_t stride = 0;
    bool noAppend = true;
    int32_t totalVertices = 0;
    uint64_t frame = 0;
    int32_t reserveCount = 0, drawCount = 0;
};
extern PrimitiveBatch g_Batch;

struct GpuRingBuffer {
    host::gpu::Buffer* buffer = nullptr;
    int32_t format = 0, stride = 0;
    int32_t used = 0, capacity = 0;
    uint64_t lastFrame = 0;
    GpuRingBuffer* next = nullptr;
};
struct GpuBufferRing {
    GpuRingBuffer* head = nullptr;
    GpuRingBuffer* current = nullptr;
    int32_t count = 0;
};
extern GpuBufferRing g_BufferRing;

// Room for `count` vertices of the format's stride; fill it before any other back-end call.
void* GR_Batch_Reserve(int32_t primType, D3DTexture* texture, int32_t format, int32_t count);
// Gives back the last `count` vertices reserved.
void GR_Batch_Unreserve(int32_t count);
constexpr int32_t GR_Batch_MaxVertices() { return 16384; }
constexpr int32_t GR_Batch_RingBufferSize() { return 0x90000; }
// Draws the open batch, then hands pending render states to the pipeline-state cache.
void GR_Batch_Flush();
void GR_Batch_EndFrame();
// Drops the texture as the batch's current one, drawing what was queued with it first.
void GR_Batch_ForgetTexture(D3DTexture* texture);
void GR_DrawPrimitives(int32_t primType, int32_t vertexCount, int32_t byteOffset, int32_t format,
                       host::gpu::Buffer* buffer);
// The ring and the built-in shaders, which live as long as the device.
void GR_Batch_FreeRing();
void GR_CreateBuiltinShaders();
// Bytes per vertex of a format argument (a built-in size or a vertex-format handle); an
// unknown handle is reported and counts as 1.
int32_t GR_Batch_Stride(int32_t format);

// A frozen vertex buffer's device side.
struct VertexBufferGPU {
    int32_t format = 0, stride = 0;
    int32_t byteSize = 0;
    host::gpu::Buffer* buffer = nullptr;
};
bool VertexBuffer_CreateGPU(VertexBufferGPU* record, int32_t format, int32_t vertexCount, uint32_t flags);
void VertexBuffer_UploadGPU(VertexBufferGPU* record, const void* data, int32_t bytes);
void VertexBuffer_ReleaseGPU(VertexBufferGPU* record);
void GR_DrawVertexBuffer(int32_t primType, int32_t vertexCount, int32_t byteOffset, int32_t format,
                         D3DTexture* texture, VertexBufferGPU* record);

inline bool GR_IsBatchablePrimType(int32_t primType) { return primType != PrimType_TriangleFan; }
inline bool GR_GPUBuffersPersist() { return true; }
inline bool VertexFormat_HasPositionAndColour(int32_t usageMask) { return (usageMask & 6) == 6; }
