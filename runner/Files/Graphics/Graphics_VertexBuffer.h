#pragma once
// Vertex buffers: script-built blocks of vertices in one vertex format, filled element by
// element between vertex_begin and vertex_end (or copied from buffers and other vertex
// buffers) and drawn through the batcher, or once frozen straight from a GPU buffer. Two
// families of writers fill them: validating ones that place each element at its format offset
// and report misuse, and fast ones that append elements in call order. Main thread only.
#include <cstdint>
#include <vector>

struct VertexFormat;
struct VertexBufferGPU;
class IBuffer;

constexpr int32_t REFTAG_VERTEX_BUFFER = 0x8000002;

struct VertexBuffer {
    uint8_t* data;           // null once frozen
    uint32_t capacity;       // bytes allocated for data
    // Bytes written: the start of the current vertex for the validating writers, the end of
    // the last element for the fast ones.
    uint32_t writeOffset;
    uint32_t elementIndex;   // elements appended to the current vertex (fast writers)
    uint32_t elementsPerVertex;
    int32_t writtenMask;     // element bits of the current vertex written (validating writers)
    int32_t vertexCount;     // complete vertices
    uint8_t frozen;
    int32_t writingFormat;   // between begin and end; -1 otherwise
    int32_t format;          // fixed by end or a fill; -1 before the first
    // The format while writing (null otherwise); the writers look it up by handle each time,
    // so a format deleted meanwhile is never read through this pointer.
    VertexFormat* writingFormatRecord;
    VertexBufferGPU* gpu;    // a frozen buffer's GPU side
};

extern std::vector<VertexBuffer*> g_VertexBuffers;
// The number of slots of the table.
extern int32_t g_VertexBufferCount;

// A new buffer of `capacity` bytes in the first free slot; its index, or -1 when the block
// cannot be had.
int32_t VertexBuffer_Create(int32_t capacity);
VertexBuffer* VertexBuffer_Get(int32_t index);
// Frees the data, the GPU buffer and the record; false for an index that names no buffer.
bool VertexBuffer_Delete(int32_t index);
// Frees every buffer (shutdown).
void VertexBuffer_FreeAll();
// Releases the GPU buffer of every frozen buffer (the back end releasing its resources).
void VertexBuffer_FreeAllGPU();
// Live buffers; highestIndex -1 when none, slots the table size.
int32_t VertexBuffer_DebugCount(int32_t* highestIndex, int32_t* slots);

// Sets the block to exactly `bytes` bytes, keeping what fits and zeroing what is new; a size
// the block cannot take raises the memory error and answers false.
bool VertexBuffer_Reserve(VertexBuffer* buffer, uint64_t bytes);

// Starts or ends writing; false when the buffer (or the format) is not usable.
void VertexBuffer_Begin(VertexBuffer* buffer, const VertexFormat* format);
void VertexBuffer_End(VertexBuffer* buffer);

// The validating writers' element step: places `size` bytes of the next element of that
// usage and type (byUsage) or of that type alone, warning when earlier elements of the vertex
// are missing (byUsage only) and raising when there is no such element left; `name` is the
// built-in's. The buffer must be writing.
void VertexBuffer_WriteElement(VertexBuffer* buffer, bool byUsage, int32_t usage, int32_t type, const char* name,
                               const void* bytes, uint32_t size);
// The fast writers' step: appends `size` bytes in call order. Does nothing unless writing.
void VertexBuffer_Append(VertexBuffer* buffer, const void* bytes, uint32_t size);

// Copies vertices from a buffer: the whole used size for offset 0 and a negative count,
// otherwise count vertices (a negative count: those from the offset to the used end) from the
// offset; the buffer is then ended in that format.
bool VertexBuffer_FillFromBuffer(VertexBuffer* buffer, IBuffer* source, const VertexFormat* format, int32_t offset,
                                 int32_t count);

// 0, or -1 when the GPU buffer cannot be made.
int32_t VertexBuffer_CreateFrozen(VertexBuffer* buffer);
// Draws count vertices from firstVertex (a negative count: to the end); `texture` is a
// script texture value.
void VertexBuffer_Submit(int32_t index, int32_t primType, int64_t texture, int32_t firstVertex, int32_t count);
