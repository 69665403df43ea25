// The buffer built-ins: argument checks and messages around the buffer table and IBuffer.
#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Manager_Async.h"
#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Graphics_VertexBuffer.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kSurfaceTag = 0x8000004;
constexpr int32_t kVertexBufferTag = 0x8000002;

void SetBufferRef(RValue& result, int32_t id) {
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(REFTAG_BUFFER, static_cast<uint32_t>(id));
    result.kind = VALUE_REF;
}

// The id of argument i, with the argument and range errors; -1 after a suppressed error.
int32_t BufferId(RValue* args, int i) {
    const int32_t slots = g_BufferSlots.load(std::memory_order_acquire);
    int32_t id = Arg_GetRefIndex(args, i, REFTAG_BUFFER, slots, nullptr, false, false);
    return id >= 0 && id < slots ? id : -1;
}

// The buffer of argument i; an empty slot raises "Illegal Buffer Index %d".
IBuffer* BufferArg(RValue* args, int i) {
    int32_t id = BufferId(args, i);
    if (id < 0) return nullptr;
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) RaiseRuntimeError("Illegal Buffer Index %d", id);
    return buffer;
}

// The kinds buffer_exists, buffer_get_type and buffer_get_alignment look at.
bool IdKind(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// A plain id from a number or a buffer reference, no range check (-1 for another reference).
int32_t PlainId(RValue* args, int i) {
    return static_cast<int32_t>(Arg_GetRefOrIndex(args, i, REFTAG_BUFFER, true));
}

// A surface argument that must name a surface: its id, or -1 after raising.
int32_t SurfaceArg(RValue* args, int i) {
    int32_t id = static_cast<int32_t>(Arg_GetRefOrIndex(args, i, kSurfaceTag, false));
    if (!Surface_Exists(id)) {
        RaiseRuntimeError("surface does not exist %d", id);
        return -1;
    }
    return id;
}

KW_BUILTIN(F_buffer_create) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    int32_t size = Arg_GetInt32(args, 0);
    int32_t kind = Arg_GetInt32(args, 1);
    int32_t alignment = Arg_GetInt32(args, 2);
    if (size < 0) return RaiseRuntimeError("buffer_create: Illegal size %d", size);
    if (alignment < 1 || alignment > 1024)
        return RaiseRuntimeError("buffer_create: Illegal alignment size %d", alignment);
    SetBufferRef(result, CreateBuffer(size, kind, alignment));
}

KW_BUILTIN(F_buffer_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    BufferAllocLock lock;
    int32_t id = BufferId(args, 0);
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) return;
    if (buffer->m_RefCount > 0)
        return RaiseRuntimeError("Cannot delete buffer, it's in use by %d others", buffer->m_RefCount);
    DestroyBuffer(id);
}

KW_BUILTIN(F_buffer_write) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    if (RValue_Kind(&args[2]) == VALUE_UNDEFINED)
        return RaiseRuntimeError("%s: argument 3 incorrect type (%s) expecting a Number (VXGR)",
                                 "buffer_write", RValue_KindName(&args[2]));
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t type = Arg_GetInt32(args, 1);
    RValue_AssignReal(&result, buffer->Write(type, &args[2]));
}

KW_BUILTIN(F_buffer_read) {
    (void)self, (void)other;
    KW_ARGS(2);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t type = Arg_GetInt32(args, 1);
    int code = buffer->Read(type, &result);
    if (code != 0 && RValue_Kind(&result) == VALUE_REAL && result.real == kBufferReadOutside) {
        RValue_AssignReal(&result, 0);
        RaiseRuntimeError("Attempting to read from outside the buffer, returning 0");
    }
}

KW_BUILTIN(F_buffer_poke) {
    (void)self, (void)other, (void)result;
    KW_ARGS(4);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t offset = Arg_GetInt32(args, 1);
    int32_t type = Arg_GetInt32(args, 2);
    buffer->Poke(offset, type, &args[3]);
}

KW_BUILTIN(F_buffer_peek) {
    (void)self, (void)other;
    KW_ARGS(3);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t offset = Arg_GetInt32(args, 1);
    int32_t type = Arg_GetInt32(args, 2);
    buffer->Peek(offset, type, &result);
}

KW_BUILTIN(F_buffer_seek) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t base = Arg_GetInt32(args, 1);
    int32_t offset = Arg_GetInt32(args, 2);
    RValue_AssignReal(&result, buffer->Seek(base, offset));
}

KW_BUILTIN(F_buffer_save) {
    (void)self, (void)other;
    KW_ARGS(2);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    buffer->Save(Arg_GetString(args, 1), 0, -1);
    RValue_AssignReal(&result, 0);
}

KW_BUILTIN(F_buffer_save_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(4);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const char* name = Arg_GetString(args, 1);
    buffer->Save(name, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

KW_BUILTIN(F_buffer_load) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    IBuffer* buffer = new Buffer_Standard();
    buffer->InitEmpty();
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        g_DebugConsole.Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    int32_t id = AddBuffer(buffer);
    if (id >= 0) SetBufferRef(result, id);
}

KW_BUILTIN(F_buffer_load_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const char* name = Arg_GetString(args, 1);
    buffer->Load(name, 0, -1, Arg_GetInt32(args, 2));
}

KW_BUILTIN(F_buffer_load_partial) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const char* name = Arg_GetString(args, 1);
    int32_t sourceOffset = Arg_GetInt32(args, 2);
    int32_t sourceSize = Arg_GetInt32(args, 3);
    buffer->Load(name, sourceOffset, sourceSize, Arg_GetInt32(args, 4));
}

KW_BUILTIN(F_buffer_copy) {
    (void)self, (void)other;
    KW_ARGS(5);
    RValue_AssignReal(&result, 0);
    int32_t sourceId = BufferId(args, 0);
    IBuffer* source = GetBufferByIndex(sourceId);
    if (sourceId < 0) return;
    if (!source) return RaiseRuntimeError("Illegal Source Buffer Index %d", sourceId);
    int32_t destinationId = BufferId(args, 3);
    IBuffer* destination = GetBufferByIndex(destinationId);
    if (destinationId < 0) return;
    if (!destination) return RaiseRuntimeError("Illegal Destination Buffer Index %d", destinationId);
    if (sourceId == destinationId)
        return RaiseRuntimeError("Source and Destination buffers can't be the same");
    int32_t sourceOffset = Arg_GetInt32(args, 1);
    int32_t size = Arg_GetInt32(args, 2);
    source->Copy(sourceOffset, size, destination, Arg_GetInt32(args, 4), true);
}

KW_BUILTIN(F_buffer_copy_stride) {
    (void)self, (void)other;
    KW_ARGS(8);
    RValue_AssignReal(&result, 0);
    int32_t sourceId = PlainId(args, 0);
    IBuffer* source = GetBufferByIndex(sourceId);
    if (!source) return RaiseRuntimeError("Illegal Source Buffer Index %d", sourceId);
    int64_t sourceOffset = Arg_GetInt32(args, 1);
    if (sourceOffset < 0)
        sourceOffset =
            source->m_Size > 0 ? (sourceOffset % source->m_Size + source->m_Size) % source->m_Size : 0;
    int64_t size = Arg_GetInt32(args, 2);
    int64_t sourceStride = Arg_GetInt32(args, 3);
    int64_t count = Arg_GetInt32(args, 4);
    if (size < 0) return RaiseRuntimeError("Size cannot be a negative number");
    if (count < 0) return RaiseRuntimeError("Count cannot be a negative number");
    int32_t destinationId = PlainId(args, 5);
    IBuffer* destination = GetBufferByIndex(destinationId);
    if (!destination) return RaiseRuntimeError("Illegal Destination Buffer Index %d", destinationId);
    if (sourceId == destinationId)
        return RaiseRuntimeError("Source and Destination buffers can't be the same");
    if (size == 0 || count == 0) return;
    int64_t destinationOffset = Arg_GetInt32(args, 6);
    int64_t destinationStride = Arg_GetInt32(args, 7);
    if (destinationOffset < 0)
        destinationOffset =
            destination->m_Size > 0
                ? (destinationOffset % destination->m_Size + destination->m_Size) % destination->m_Size
                : 0;
    if (destination->m_Type == eBuffer_Grow) {
        int64_t needed =
            std::max(destinationOffset, destinationOffset + (count - 1) * destinationStride) + size;
        if (needed > destination->m_Size && needed <= INT32_MAX)
            destination->Resize(static_cast<int32_t>(needed));
    }
    const bool sourceWraps = source->m_Type == eBuffer_Wrap;
    const bool destinationWraps = destination->m_Type == eBuffer_Wrap;
    for (int64_t k = 0; k < count; ++k) {
        int64_t from = sourceOffset + k * sourceStride;
        int64_t to = destinationOffset + k * destinationStride;
        for (int64_t i = 0; i < size; ++i, ++from, ++to) {
            if (from < 0 || from >= source->m_Size) {
                if (!sourceWraps || source->m_Size <= 0) return;
                from = (from % source->m_Size + source->m_Size) % source->m_Size;
            }
            if (to < 0 || to >= destination->m_Size) {
                if (!destinationWraps || destination->m_Size <= 0) return;
                to = (to % destination->m_Size + destination->m_Size) % destination->m_Size;
            }
            destination->m_pData[to] = source->m_pData[from];
            if (to + 1 > destination->m_UsedSize) destination->m_UsedSize = static_cast<int32_t>(to + 1);
        }
    }
}

KW_BUILTIN(F_buffer_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignBool(&result, false);
    if (!IdKind(&args[0])) return;
    int32_t id = PlainId(args, 0);
    RValue_AssignBool(&result, GetBufferByIndex(id) != nullptr);
}

// buffer_get_type and buffer_get_alignment: other kinds and empty slots give -1 silently.
IBuffer* QueriedBuffer(RValue& result, RValue* args) {
    RValue_AssignReal(&result, -1);
    if (!IdKind(&args[0])) return nullptr;
    return GetBufferByIndex(BufferId(args, 0));
}

KW_BUILTIN(F_buffer_get_type) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (IBuffer* buffer = QueriedBuffer(result, args)) RValue_AssignReal(&result, buffer->m_Type);
}

KW_BUILTIN(F_buffer_get_alignment) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (IBuffer* buffer = QueriedBuffer(result, args)) RValue_AssignReal(&result, buffer->m_Alignment);
}

KW_BUILTIN(F_buffer_fill) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t offset = Arg_GetInt32(args, 1);
    int32_t type = Arg_GetInt32(args, 2);
    int32_t size = Arg_GetInt32(args, 4);
    buffer->Fill(offset, size, type, &args[3], -1, true);
}

// The getters of one field: -1 for a bad id.
template <int32_t IBuffer::*Field> KW_BUILTIN(F_buffer_field) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (IBuffer* buffer = BufferArg(args, 0)) RValue_AssignReal(&result, buffer->*Field);
}

KW_BUILTIN(F_buffer_resize) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    buffer->Resize(Arg_GetInt32(args, 1));
}

// The digests and the encoding: (buf, offset, size) into the result.
template <void (IBuffer::*Operation)(RValue*, int32_t, int32_t)> KW_BUILTIN(F_buffer_range) {
    (void)self, (void)other;
    KW_ARGS(3);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t offset = Arg_GetInt32(args, 1);
    int32_t size = Arg_GetInt32(args, 2);
    (buffer->*Operation)(&result, offset, size);
}

KW_BUILTIN(F_buffer_base64_decode) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetBufferRef(result, -1);
    if (RValue_Kind(&args[0]) != VALUE_STRING) return;
    IBuffer* buffer = new Buffer_Standard();
    buffer->InitEmpty();
    if (!buffer->Base64Decode(RValue_StringOrEmpty(&args[0]), 0, -1)) {
        delete buffer;
        return;
    }
    SetBufferRef(result, AddBuffer(buffer));
}

KW_BUILTIN(F_buffer_base64_decode_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const char* text = RValue_Kind(&args[1]) == VALUE_STRING ? RValue_StringOrEmpty(&args[1]) : nullptr;
    buffer->Base64Decode(text, Arg_GetInt32(args, 2), -1);
}

KW_BUILTIN(F_buffer_sizeof) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, BufferDataTypeSize(Arg_GetInt32(args, 0)));
}

KW_BUILTIN(F_buffer_get_address) {
    (void)self, (void)other;
    KW_ARGS(1);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    RValue_Release(&result);
    result.flags = 0;
    result.ptr = buffer->m_pData;
    result.kind = VALUE_PTR;
}

// The buffer and surface arguments of the four surface copies; null after raising.
IBuffer* SurfaceCall(RValue* args, int32_t* surface) {
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return nullptr;
    *surface = SurfaceArg(args, 1);
    return *surface < 0 ? nullptr : buffer;
}

KW_BUILTIN(F_buffer_get_surface) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    int32_t surface = -1;
    if (IBuffer* buffer = SurfaceCall(args, &surface)) {
        buffer->Seek(0, Arg_GetInt32(args, 2));
        buffer->GetSurface(surface);
    }
}

KW_BUILTIN(F_buffer_get_surface_depth) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignBool(&result, false);
    int32_t surface = -1;
    if (IBuffer* buffer = SurfaceCall(args, &surface)) {
        buffer->Seek(0, Arg_GetInt32(args, 2));
        RValue_AssignBool(&result, buffer->GetSurfaceDepth(surface));
    }
}

KW_BUILTIN(F_buffer_set_surface) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    int32_t surface = -1;
    if (IBuffer* buffer = SurfaceCall(args, &surface)) buffer->SetSurface(surface, Arg_GetInt32(args, 2));
}

KW_BUILTIN(F_buffer_set_surface_depth) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignBool(&result, false);
    int32_t surface = -1;
    if (IBuffer* buffer = SurfaceCall(args, &surface))
        RValue_AssignBool(&result, buffer->SetSurfaceDepth(surface, Arg_GetInt32(args, 2)));
}

KW_BUILTIN(F_buffer_set_used_size) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    int32_t size = Arg_GetInt32(args, 1);
    if (size < 0) return RaiseRuntimeError("Illegal size passed to buffer_set_used_size %d", size);
    buffer->m_UsedSize = std::min(std::max(buffer->m_UsedSize, size), buffer->m_Size);
}

// ---- Vertex buffers -------------------------------------------------------------------------

// The checks shared by the three vertex-buffer copies, in their order. prefix names the
// built-in in the messages; verb is "create buffer from" or "copy from".
struct VertexSource {
    VertexBufferView view;
    int64_t bytesPerVertex;
};

bool CheckVertexBuffer(RValue* args, const char* prefix, const char* missing, const char* verb,
                       VertexSource* out) {
    int32_t index = static_cast<int32_t>(Arg_GetRefOrIndex(args, 0, kVertexBufferTag, false));
    if (!VertexBuffer_GetView(index, &out->view)) {
        RaiseRuntimeError("%s%s", prefix, missing);
        return false;
    }
    if (out->view.frozen) {
        RaiseRuntimeError("%sCan't %s frozen vertex buffer.", prefix, verb);
        return false;
    }
    if (out->view.vertexCount <= 0 || out->view.format < 0) {
        RaiseRuntimeError("%sCan't %s empty vertex buffer.", prefix, verb);
        return false;
    }
    return true;
}

// The vertex range of the _ext and copy forms: the count cut to what remains. False after raising.
bool CheckVertexRange(const char* prefix, int32_t first, int32_t count, const VertexSource& source,
                      int64_t* cut) {
    if (count <= 0) {
        RaiseRuntimeError("%sSpecified number of verts invalid.", prefix);
        return false;
    }
    if (first < 0 || first >= source.view.vertexCount) {
        RaiseRuntimeError("%sSpecified start vertex out of range.", prefix);
        return false;
    }
    *cut = std::min<int64_t>(count, source.view.vertexCount - first);
    return true;
}

bool VertexStride(const char* prefix, VertexSource* source) {
    const VertexFormat* format = VertexFormat_Get(source->view.format);
    if (!format) {
        RaiseRuntimeError("%svertex format is invalid.", prefix);
        return false;
    }
    source->bytesPerVertex = format->stride;
    return true;
}

// A new buffer holding count vertices from first; result stays the reference -1 on failure.
void CreateFromVertices(RValue& result, const VertexSource& source, int64_t first, int64_t count,
                        int32_t kind, int32_t alignment) {
    const int64_t bytes = count * source.bytesPerVertex;
    if (bytes > INT32_MAX) return;
    int32_t id = CreateBuffer(static_cast<int32_t>(bytes), kind, alignment);
    SetBufferRef(result, id);
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) return RaiseRuntimeError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    const int64_t total = static_cast<int64_t>(source.view.vertexCount) * source.bytesPerVertex;
    if (bytes > 0 && total <= INT32_MAX)
        BufferCopyFromMemory(buffer, source.view.data, static_cast<int32_t>(total),
                             static_cast<int32_t>(first * source.bytesPerVertex), static_cast<int32_t>(bytes),
                             0, false, false, false);
}

// The checks the two create forms share, up to the alignment. False after raising.
bool CreateChecks(RValue* args, const char* prefix, VertexSource* source, int32_t* kind, int32_t* alignment) {
    if (!CheckVertexBuffer(args, prefix, "Specified vertex buffer doesn't exist.", "create buffer from",
                           source))
        return false;
    *kind = Arg_GetInt32(args, 1);
    *alignment = Arg_GetInt32(args, 2);
    if (*alignment < 1 || *alignment > 1024) {
        RaiseRuntimeError("%sIllegal alignment size", prefix);
        return false;
    }
    return true;
}

KW_BUILTIN(F_buffer_create_from_vertex_buffer) {
    (void)self, (void)other;
    KW_ARGS(3);
    SetBufferRef(result, -1);
    static const char kPrefix[] = "buffer_create_from_vertex_buffer: ";
    VertexSource source;
    int32_t kind = 0, alignment = 1;
    if (!CreateChecks(args, kPrefix, &source, &kind, &alignment)) return;
    // A format record that no longer exists fails like the _ext form, before any buffer is made.
    if (!VertexStride(kPrefix, &source)) return;
    CreateFromVertices(result, source, 0, source.view.vertexCount, kind, alignment);
}

KW_BUILTIN(F_buffer_create_from_vertex_buffer_ext) {
    (void)self, (void)other;
    KW_ARGS(5);
    SetBufferRef(result, -1);
    static const char kPrefix[] = "buffer_create_from_vertex_buffer_ext: ";
    VertexSource source;
    int32_t kind = 0, alignment = 1;
    if (!CreateChecks(args, kPrefix, &source, &kind, &alignment)) return;
    int32_t first = Arg_GetInt32(args, 3);
    int64_t count = 0;
    if (!CheckVertexRange(kPrefix, first, Arg_GetInt32(args, 4), source, &count)) return;
    if (!VertexStride(kPrefix, &source)) return;
    CreateFromVertices(result, source, first, count, kind, alignment);
}

KW_BUILTIN(F_buffer_copy_from_vertex_buffer) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    static const char kPrefix[] = "buffer_copy_from_vertex_buffer: ";
    VertexSource source;
    if (!CheckVertexBuffer(args, kPrefix, "Illegal Vertex Buffer Index", "copy from", &source)) return;
    int32_t first = Arg_GetInt32(args, 1);
    int64_t count = 0;
    if (!CheckVertexRange(kPrefix, first, Arg_GetInt32(args, 2), source, &count)) return;
    if (!VertexStride(kPrefix, &source)) return;
    IBuffer* destination = GetBufferByIndex(PlainId(args, 3));
    if (!destination) return RaiseRuntimeError("%sIllegal Destination Buffer Index", kPrefix);
    const int64_t total = static_cast<int64_t>(source.view.vertexCount) * source.bytesPerVertex;
    const int64_t bytes = count * source.bytesPerVertex;
    if (total > INT32_MAX) return;
    BufferCopyFromMemory(destination, source.view.data, static_cast<int32_t>(total),
                         static_cast<int32_t>(first * source.bytesPerVertex), static_cast<int32_t>(bytes),
                         Arg_GetInt32(args, 4),
                         destination->m_Type == eBuffer_Grow || destination->m_Size == 0,
                         destination->m_Type == eBuffer_Wrap, false);
}

// ---- Compression ----------------------------------------------------------------------------

// A new buffer of the source's kind and alignment over the block; the reference -1 without one.
void BufferFromBlock(RValue& result, uint8_t* block, int32_t length, const IBuffer* source) {
    if (!block) return;
    if (length <= 0) {
        MemoryManager_Free(block);
        return;
    }
    SetBufferRef(result, CreateBufferFromMemory(block, length, true, source->m_Type, source->m_Alignment));
}

IBuffer* CompressSource(RValue* args, const char* name) {
    IBuffer* buffer = GetBufferByIndex(PlainId(args, 0));
    if (!buffer) RaiseRuntimeError("Error in %s(): Illegal Buffer Index", name);
    return buffer;
}

KW_BUILTIN(F_buffer_compress) {
    (void)self, (void)other;
    KW_ARGS(3);
    SetBufferRef(result, -1);
    IBuffer* buffer = CompressSource(args, "buffer_compress");
    if (!buffer) return;
    int32_t offset = Arg_GetInt32(args, 1);
    int32_t size = Arg_GetInt32(args, 2);
    int32_t length = 0;
    uint8_t* block = buffer->Compress(offset, size, &length);
    BufferFromBlock(result, block, length, buffer);
}

KW_BUILTIN(F_buffer_decompress) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetBufferRef(result, -1);
    IBuffer* buffer = CompressSource(args, "buffer_decompress");
    if (!buffer) return;
    int32_t length = 0;
    uint8_t* block = buffer->Decompress(&length);
    BufferFromBlock(result, block, length, buffer);
}

} // namespace

void Buffers_RegisterBuiltins() {
    Buffers_CreateLocks();
    Function_Add("buffer_create", F_buffer_create, 3, false);
    Function_Add("buffer_delete", F_buffer_delete, 1, false);
    Function_Add("buffer_write", F_buffer_write, 3, false);
    Function_Add("buffer_read", F_buffer_read, 2, false);
    Function_Add("buffer_poke", F_buffer_poke, 4, false);
    Function_Add("buffer_peek", F_buffer_peek, 3, false);
    Function_Add("buffer_seek", F_buffer_seek, 3, false);
    Function_Add("buffer_save", F_buffer_save, 2, false);
    Function_Add("buffer_save_ext", F_buffer_save_ext, 4, false);
    Function_Add("buffer_load", F_buffer_load, 1, false);
    Function_Add("buffer_load_ext", F_buffer_load_ext, 3, false);
    Function_Add("buffer_load_partial", F_buffer_load_partial, 5, false);
    Function_Add("buffer_save_async", F_buffer_save_async, 4, false);
    Function_Add("buffer_load_async", F_buffer_load_async, 4, false);
    Function_Add("buffer_async_group_begin", F_buffer_async_group_begin, 1, false);
    Function_Add("buffer_async_group_end", F_buffer_async_group_end, 0, false);
    Function_Add("buffer_async_group_option", F_buffer_async_group_option, 2, false);
    Function_Add("buffer_copy", F_buffer_copy, 5, false);
    Function_Add("buffer_copy_stride", F_buffer_copy_stride, 8, false);
    Function_Add("buffer_exists", F_buffer_exists, 1, false);
    Function_Add("buffer_get_type", F_buffer_get_type, 1, false);
    Function_Add("buffer_get_alignment", F_buffer_get_alignment, 1, false);
    Function_Add("buffer_fill", F_buffer_fill, 5, false);
    Function_Add("buffer_get_size", F_buffer_field<&IBuffer::m_Size>, 1, false);
    Function_Add("buffer_tell", F_buffer_field<&IBuffer::m_Position>, 1, false);
    Function_Add("buffer_resize", F_buffer_resize, 2, false);
    Function_Add("buffer_md5", F_buffer_range<&IBuffer::MD5>, 3, false);
    Function_Add("buffer_sha1", F_buffer_range<&IBuffer::SHA1>, 3, false);
    Function_Add("buffer_crc32", F_buffer_range<&IBuffer::CRC32>, 3, false);
    Function_Add("buffer_base64_encode", F_buffer_range<&IBuffer::Base64Encode>, 3, false);
    Function_Add("buffer_base64_decode", F_buffer_base64_decode, 1, false);
    Function_Add("buffer_base64_decode_ext", F_buffer_base64_decode_ext, 3, false);
    Function_Add("buffer_sizeof", F_buffer_sizeof, 1, false);
    Function_Add("buffer_get_address", F_buffer_get_address, 1, false);
    Function_Add("buffer_get_surface", F_buffer_get_surface, 3, false);
    Function_Add("buffer_get_surface_depth", F_buffer_get_surface_depth, 3, false);
    Function_Add("buffer_set_surface", F_buffer_set_surface, 3, false);
    Function_Add("buffer_set_surface_depth", F_buffer_set_surface_depth, 3, false);
    Function_Add("buffer_get_used_size", F_buffer_field<&IBuffer::m_UsedSize>, 1, false);
    Function_Add("buffer_set_used_size", F_buffer_set_used_size, 2, false);
    Function_Add("buffer_create_from_vertex_buffer", F_buffer_create_from_vertex_buffer, 3, false);
    Function_Add("buffer_create_from_vertex_buffer_ext", F_buffer_create_from_vertex_buffer_ext, 5, false);
    Function_Add("buffer_copy_from_vertex_buffer", F_buffer_copy_from_vertex_buffer, 5, false);
    Function_Add("buffer_compress", F_buffer_compress, 3, false);
    Function_Add("buffer_decompress", F_buffer_decompress, 1, false);
}

// A pre-scan that runs again in the same process finds the family registered already.
void InitFunctions_Buffers() {
    int32_t id = -1;
    if (Function_Find("buffer_create", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Buffers_RegisterBuiltins();
    VertexBuffer_RegisterBuiltins();
}
