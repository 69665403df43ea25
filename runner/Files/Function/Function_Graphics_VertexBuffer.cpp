// The vertex buffer built-ins: creation and deletion, the builder with its validating and fast
// writer families, freezing, submitting, and the updates from buffers and vertex buffers.
#include "Files/Function/Function_Graphics_VertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Win32/Win32_Utilities.h"

namespace {

#define VB_BUILTIN(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

int32_t IndexArg(const RValue* args, int32_t i) {
    return int32_t(Arg_GetRefOrIndex(args, i, REFTAG_VERTEX_BUFFER, false));
}

const VertexFormat* FormatArg(const RValue* args, int32_t i) {
    return VertexFormat_Get(int32_t(Arg_GetRefOrIndex(args, i, REFTAG_VERTEX_FORMAT, false)));
}

IBuffer* BufferArg(const RValue* args, int32_t i) {
    return GetBufferByIndex(int32_t(Arg_GetRefOrIndex(args, i, REFTAG_BUFFER, false)));
}

void SetRef(RValue& result, int32_t index) { Result_SetRef(&result, REFTAG_VERTEX_BUFFER, index); }

// The bytes of a buffer's data that hold values.
int32_t UsedBytes(const IBuffer* buffer) { return std::clamp(buffer->m_UsedSize, 0, std::max(buffer->m_Size, 0)); }

// ---- Writers --------------------------------------------------------------------------------

// Encodes a writer's values (arguments 1 onwards) into the element's bytes; their count.
using Encoder = uint32_t (*)(const RValue* args, uint8_t* out);

struct WriterSpec {
    const char* name;
    int32_t argc;
    bool byUsage;  // the next element of that usage and type; else of that type, any usage
    int32_t usage;
    int32_t type;
    Encoder encode;
};

template <int N>
uint32_t Floats(const RValue* args, uint8_t* out) {
    float v[N];
    for (int i = 0; i < N; ++i) v[i] = Arg_GetFloat(args, i + 1);
    std::memcpy(out, v, sizeof v);
    return sizeof v;
}

uint32_t ColourWord(uint32_t colour, float alpha) {
    double scaled = std::trunc(double(alpha) * 255.0);
    uint32_t a = scaled > 0 ? uint32_t(std::min(scaled, 255.0)) : 0;
    return (colour & 0xFFFFFF) | a << 24;
}

uint32_t Colour(const RValue* args, uint8_t* out) {
    uint32_t word = ColourWord(Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2));
    std::memcpy(out, &word, 4);
    return 4;
}

uint32_t Argb(const RValue* args, uint8_t* out) {
    uint32_t word = Arg_GetUInt32(args, 1);
    std::memcpy(out, &word, 4);
    return 4;
}

uint32_t UByte4(const RValue* args, uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(Arg_GetUInt32(args, i + 1));
    return 4;
}

constexpr WriterSpec kPosition{"vertex_position", 3, true, VertexUsage_Position, VertexType_Float2, Floats<2>};
constexpr WriterSpec kPosition3d{"vertex_position_3d", 4, true, VertexUsage_Position, VertexType_Float3, Floats<3>};
constexpr WriterSpec kColour{"vertex_colour", 3, true, VertexUsage_Color, VertexType_Colour, Colour};
constexpr WriterSpec kArgb{"vertex_argb", 2, true, VertexUsage_Color, VertexType_Colour, Argb};
constexpr WriterSpec kNormal{"vertex_normal", 4, true, VertexUsage_Normal, VertexType_Float3, Floats<3>};
constexpr WriterSpec kTexcoord{"vertex_texcoord", 3, true, VertexUsage_TexCoord, VertexType_Float2, Floats<2>};
constexpr WriterSpec kFloat1{"vertex_float1", 2, false, 0, VertexType_Float1, Floats<1>};
constexpr WriterSpec kFloat2{"vertex_float2", 3, false, 0, VertexType_Float2, Floats<2>};
constexpr WriterSpec kFloat3{"vertex_float3", 4, false, 0, VertexType_Float3, Floats<3>};
constexpr WriterSpec kFloat4{"vertex_float4", 5, false, 0, VertexType_Float4, Floats<4>};
constexpr WriterSpec kUByte4{"vertex_ubyte4", 5, false, 0, VertexType_UByte4, UByte4};

template <const WriterSpec& W>
void Validating(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, 0);
    if (argc != W.argc) {
        RaiseRuntimeError("VERTEX BUILDER: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb || vb->frozen) {
        RaiseRuntimeError("VERTEX BUILDER: Illegal vertex buffer specified.");
        return;
    }
    if (vb->writingFormat == -1) {
        RaiseRuntimeError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return;
    }
    uint8_t bytes[16];
    uint32_t size = W.encode(args, bytes);
    VertexBuffer_WriteElement(vb, W.byUsage, W.usage, W.type, W.name, bytes, size);
}

// A buffer the fast writers may append to, or null.
VertexBuffer* Writing(int32_t index) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    return vb && !vb->frozen && vb->writingFormat != -1 ? vb : nullptr;
}

template <const WriterSpec& W>
void Fast(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, 0);
    if (argc < W.argc) return;
    VertexBuffer* vb = Writing(int32_t(Arg_GetRefOrIndex(args, 0, REFTAG_VERTEX_BUFFER, true)));
    if (!vb) return;
    uint8_t bytes[16];
    uint32_t size = W.encode(args, bytes);
    VertexBuffer_Append(vb, bytes, size);
}

// ---- Submitting and freezing ----------------------------------------------------------------

// The validating checks of both submits; false with the error raised.
bool CheckSubmit(const char* prefix, const RValue* args) {
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb) {
        RaiseRuntimeError("%sIllegal vertex buffer specified.", prefix);
        return false;
    }
    if (vb->format == -1) {
        RaiseRuntimeError("%sMust finish with vertex_end() before submitting.", prefix);
        return false;
    }
    int32_t type = Arg_GetInt32(args, 1);
    if (type < PrimType_PointList || type > (vb->frozen ? PrimType_TriangleStrip : PrimType_TriangleFan)) {
        RaiseRuntimeError("%sPrimitive type error.", prefix);
        return false;
    }
    return true;
}

void Submit(const RValue* args, int32_t first, int32_t count) {
    VertexBuffer_Submit(IndexArg(args, 0), Arg_GetInt32(args, 1), Arg_GetNumberOrPointer(args, 2), first, count);
}

VB_BUILTIN(vertex_submit) {
    RValue_AssignReal(&result, -1);
    if (argc != 3) {
        RaiseRuntimeError("vertex_submit: Illegal argument count");
        return;
    }
    if (CheckSubmit("vertex_submit: ", args)) Submit(args, 0, -1);
}

VB_BUILTIN(vertex_submit_fast) {
    RValue_AssignReal(&result, -1);
    if (argc >= 3) Submit(args, 0, -1);
}

// The first vertex of vertex_submit_ext, refused when negative by both forms.
bool FirstVertex(const RValue* args, int32_t* first) {
    *first = Arg_GetInt32(args, 3);
    if (*first >= 0) return true;
    RaiseRuntimeError("vertex_submit_ext: offset cannot be a negative number!");
    return false;
}

VB_BUILTIN(vertex_submit_ext) {
    RValue_AssignReal(&result, -1);
    if (argc != 5) {
        RaiseRuntimeError("vertex_submit_ext: Illegal argument count");
        return;
    }
    int32_t first = 0;
    if (CheckSubmit("vertex_submit_ext: ", args) && FirstVertex(args, &first)) Submit(args, first, Arg_GetInt32(args, 4));
}

VB_BUILTIN(vertex_submit_ext_fast) {
    RValue_AssignReal(&result, -1);
    int32_t first = 0;
    if (argc >= 5 && FirstVertex(args, &first)) Submit(args, first, Arg_GetInt32(args, 4));
}

VB_BUILTIN(vertex_freeze) {
    RValue_AssignReal(&result, -1);
    if (argc != 1) {
        RaiseRuntimeError("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb || vb->frozen) {
        RaiseRuntimeError("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (vb->writingFormat != -1) {
        RaiseRuntimeError("vertex_freeze: must end the vertex builder first");
        return;
    }
    RValue_AssignReal(&result, VertexBuffer_CreateFrozen(vb));
}

VB_BUILTIN(vertex_freeze_fast) {
    RValue_AssignReal(&result, -1);
    if (argc < 1) return;
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (vb && !vb->frozen) RValue_AssignReal(&result, VertexBuffer_CreateFrozen(vb));
}

// ---- Creating, deleting, beginning and ending -------------------------------------------------

VB_BUILTIN(vertex_create_buffer) {
    (void)args;
    SetRef(result, -1);
    if (argc != 0) {
        RaiseRuntimeError("vertex_create_buffer: Illegal argument count");
        return;
    }
    SetRef(result, VertexBuffer_Create(32768));
}

VB_BUILTIN(vertex_create_buffer_ext) {
    (void)argc;
    SetRef(result, -1);
    SetRef(result, VertexBuffer_Create(std::max(Arg_GetInt32(args, 0), 256)));
}

// The shared checks and fill of the two create-from-buffer built-ins.
void CreateFromBuffer(RValue& result, const char* name, int argc, int32_t wantArgc, const RValue* args) {
    SetRef(result, -1);
    if (argc != wantArgc) {
        RaiseRuntimeError("%s: Illegal argument count", name);
        return;
    }
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) {
        RaiseRuntimeError("%s: specified buffer doesn't exists", name);
        return;
    }
    const VertexFormat* format = FormatArg(args, 1);
    if (!format) {
        RaiseRuntimeError("%s: specified vertex format doesn't exist", name);
        return;
    }
    int32_t offset = wantArgc == 4 ? Arg_GetInt32(args, 2) : 0;
    int32_t count = wantArgc == 4 ? Arg_GetInt32(args, 3) : -1;
    int64_t capacity = wantArgc == 4 ? int64_t(format->stride) * count : std::max(UsedBytes(buffer), 256);
    // The fill sets the block's final size; a size out of range is left to it to refuse.
    int32_t index = VertexBuffer_Create(capacity > 0 && capacity <= INT32_MAX ? int32_t(capacity) : 0);
    if (index < 0) {
        RaiseRuntimeError("%s: could not create vertex buffer", name);
        return;
    }
    SetRef(result, index);
    VertexBuffer_FillFromBuffer(VertexBuffer_Get(index), buffer, format, offset, count);
}

VB_BUILTIN(vertex_create_buffer_from_buffer) {
    CreateFromBuffer(result, "vertex_create_buffer_from_buffer", argc, 2, args);
}

VB_BUILTIN(vertex_create_buffer_from_buffer_ext) {
    CreateFromBuffer(result, "vertex_create_buffer_from_buffer_ext", argc, 4, args);
}

VB_BUILTIN(vertex_delete_buffer) {
    RValue_AssignReal(&result, -1);
    if (argc != 1) {
        RaiseRuntimeError("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!VertexBuffer_Delete(IndexArg(args, 0))) RaiseRuntimeError("vertex_delete_buffer: Invalid vertex buffer specified");
}

VB_BUILTIN(vertex_buffer_exists) {
    (void)argc;
    RValue_AssignBool(&result, VertexBuffer_Get(int32_t(Arg_GetRefOrIndex(args, 0, REFTAG_VERTEX_BUFFER, true))) != nullptr);
}

VB_BUILTIN(vertex_begin) {
    (void)result, (void)argc;
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb || vb->frozen) {
        RaiseRuntimeError("Illegal vertex buffer specified");
        return;
    }
    const VertexFormat* format = FormatArg(args, 1);
    if (!format) {
        RaiseRuntimeError("Illegal vertex format specified");
        return;
    }
    VertexBuffer_Begin(vb, format);
}

VB_BUILTIN(vertex_end) {
    (void)result, (void)argc;
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb || vb->frozen) {
        RaiseRuntimeError("Illegal vertex buffer specified.");
        return;
    }
    if (vb->writtenMask != 0) {
        RaiseRuntimeError("Must finish writing vertex before end.");
        return;
    }
    VertexBuffer_End(vb);
}

VB_BUILTIN(vertex_get_number) {
    RValue_AssignReal(&result, 0);
    if (argc != 1) {
        RaiseRuntimeError("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb) {
        RaiseRuntimeError("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    RValue_AssignReal(&result, vb->vertexCount);
}

VB_BUILTIN(vertex_get_buffer_size) {
    (void)argc;
    RValue_AssignReal(&result, -1);
    const VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb) {
        RaiseRuntimeError("Vertex Buffer index is out of range");
        return;
    }
    RValue_AssignReal(&result, vb->capacity);
}

// ---- Updates --------------------------------------------------------------------------------

// A byte position inside a vertex that starts a 4-byte component of one of its elements.
bool OnComponent(const VertexFormat* format, int64_t position) {
    int64_t r = position % format->stride;
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexElement& e = format->elements[i];
        if (r >= e.offset && r < e.offset + VertexFormat_TypeSize(e.type) && (r - e.offset) % 4 == 0) return true;
    }
    return false;
}

// The ended state after an update that wrote up to `end`.
void EndAfterUpdate(VertexBuffer* vb, const VertexFormat* format, int64_t end) {
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->writeOffset = uint32_t(std::max<int64_t>(vb->writeOffset, end));
    vb->elementIndex = 0;
    vb->vertexCount = int32_t(std::max<int64_t>(vb->vertexCount, end / format->stride));
    vb->elementsPerVertex = uint32_t(format->elementCount);
    vb->writingFormatRecord = nullptr;
}

VB_BUILTIN(vertex_update_buffer_from_buffer) {
    (void)result;
    constexpr const char* kName = "vertex_update_buffer_from_buffer";
    if (argc < 3 || argc > 5) {
        RaiseRuntimeError("%s: Illegal argument count", kName);
        return;
    }
    VertexBuffer* vb = VertexBuffer_Get(IndexArg(args, 0));
    if (!vb) {
        RaiseRuntimeError("%s: Vertex Buffer index is out of range", kName);
        return;
    }
    int32_t destination = Arg_GetInt32(args, 1);
    if (destination < 0) {
        RaiseRuntimeError("%s: destination offset must be a positive number", kName);
        return;
    }
    IBuffer* buffer = BufferArg(args, 2);
    if (!buffer) {
        RaiseRuntimeError("%s: specified buffer doesn't exists", kName);
        return;
    }
    int32_t source = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    if (source < 0) {
        RaiseRuntimeError("%s: source offset must be a positive number", kName);
        return;
    }
    if (vb->frozen) {
        RaiseRuntimeError("%s: cannot update a frozen vertex buffer", kName);
        return;
    }
    const VertexFormat* format = VertexFormat_Get(vb->format);
    if (!format) {
        RaiseRuntimeError("%s: unknown vertex buffer format", kName);
        return;
    }
    int64_t used = UsedBytes(buffer);
    int64_t size = argc > 4 ? Arg_GetInt32(args, 4) : -1;
    if (size < 0) size = used;
    int64_t n = std::min(size, used - source);
    if (n <= 0) return;
    if (!OnComponent(format, destination)) {
        RaiseRuntimeError("%s: destination offset must be aligned to a vertex element", kName);
        return;
    }
    int64_t end = int64_t(destination) + n;
    if (!OnComponent(format, end)) {
        RaiseRuntimeError("%s: destination size must be aligned to a vertex element", kName);
        return;
    }
    if (vb->capacity < end && !VertexBuffer_Reserve(vb, uint64_t(end))) return;
    std::memcpy(vb->data + destination, buffer->m_pData + source, size_t(n));
    EndAfterUpdate(vb, format, end);
}

VB_BUILTIN(vertex_update_buffer_from_vertex) {
    (void)result;
    constexpr const char* kName = "vertex_update_buffer_from_vertex";
    if (argc < 3 || argc > 5) {
        RaiseRuntimeError("%s: Illegal argument count", kName);
        return;
    }
    int32_t destinationIndex = IndexArg(args, 0);
    VertexBuffer* destination = VertexBuffer_Get(destinationIndex);
    if (!destination) {
        RaiseRuntimeError("%s: destination vertex buffer index is out of range", kName);
        return;
    }
    int32_t destinationVertex = Arg_GetInt32(args, 1);
    if (destinationVertex < 0) {
        RaiseRuntimeError("%s: destination vertex must be a positive number", kName);
        return;
    }
    int32_t sourceIndex = IndexArg(args, 2);
    VertexBuffer* source = VertexBuffer_Get(sourceIndex);
    if (!source) {
        RaiseRuntimeError("%s: source vertex buffer index is out of range", kName);
        return;
    }
    if (source == destination) {
        RaiseRuntimeError("%s: source and destination cannot be the same vertex buffer", kName);
        return;
    }
    if (destination->frozen) {
        RaiseRuntimeError("%s: destination vertex buffer cannot be frozen", kName);
        return;
    }
    if (source->frozen) {
        RaiseRuntimeError("%s: source vertex buffer cannot be frozen", kName);
        return;
    }
    const VertexFormat* format = VertexFormat_Get(source->format);
    if (!format) {
        RaiseRuntimeError("%s: unknown source vertex buffer format", kName);
        return;
    }
    if (destination->format != -1 && destination->format != source->format) {
        RaiseRuntimeError("%s: source and destination vertex buffers must use the same vertex format", kName);
        return;
    }
    destination->format = source->format;
    int32_t sourceVertex = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    if (sourceVertex < 0) {
        RaiseRuntimeError("%s: source vertex must be a positive number", kName);
        return;
    }
    int64_t count = argc > 4 ? Arg_GetInt32(args, 4) : -1;
    if (count < 0) count = source->vertexCount;
    const int64_t stride = format->stride;
    int64_t n = std::min(count * stride, (int64_t(source->vertexCount) - sourceVertex) * stride);
    if (n <= 0) return;
    int64_t end = int64_t(destinationVertex) * stride + n;
    if (destination->capacity < end && !VertexBuffer_Reserve(destination, uint64_t(end))) return;
    std::memcpy(destination->data + int64_t(destinationVertex) * stride, source->data + sourceVertex * stride, size_t(n));
    EndAfterUpdate(destination, format, end);
}

#undef VB_BUILTIN

// ---- The swapped implementations ---------------------------------------------------------------

struct WriterPair {
    const char* name;
    BuiltinFunction validating;
    BuiltinFunction fast;
};

const WriterPair kWriterPairs[] = {
    {"vertex_position", Validating<kPosition>, Fast<kPosition>},
    {"vertex_position_3d", Validating<kPosition3d>, Fast<kPosition3d>},
    {"vertex_colour", Validating<kColour>, Fast<kColour>},
    {"vertex_color", Validating<kColour>, Fast<kColour>},
    {"vertex_argb", Validating<kArgb>, Fast<kArgb>},
    {"vertex_texcoord", Validating<kTexcoord>, Fast<kTexcoord>},
    {"vertex_normal", Validating<kNormal>, Fast<kNormal>},
    {"vertex_float1", Validating<kFloat1>, Fast<kFloat1>},
    {"vertex_float2", Validating<kFloat2>, Fast<kFloat2>},
    {"vertex_float3", Validating<kFloat3>, Fast<kFloat3>},
    {"vertex_float4", Validating<kFloat4>, Fast<kFloat4>},
    {"vertex_ubyte4", Validating<kUByte4>, Fast<kUByte4>},
    {"vertex_submit", F_vertex_submit, F_vertex_submit_fast},
    {"vertex_submit_ext", F_vertex_submit_ext, F_vertex_submit_ext_fast},
    {"vertex_freeze", F_vertex_freeze, F_vertex_freeze_fast},
};

// The fast appenders of the typed entries.
void AppendTo(int32_t index, const void* bytes, uint32_t size) {
    if (VertexBuffer* vb = Writing(index)) VertexBuffer_Append(vb, bytes, size);
}

template <class... T>
void AppendFloats(int32_t index, T... values) {
    const float v[] = {values...};
    AppendTo(index, v, sizeof v);
}

}  // namespace

void VertexBuffer_RegisterBuiltins() {
    Function_Add("vertex_create_buffer", F_vertex_create_buffer, 0, false);
    Function_Add("vertex_create_buffer_ext", F_vertex_create_buffer_ext, 1, false);
    Function_Add("vertex_create_buffer_from_buffer", F_vertex_create_buffer_from_buffer, 2, false);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_vertex_create_buffer_from_buffer_ext, 4, false);
    Function_Add("vertex_delete_buffer", F_vertex_delete_buffer, 1, false);
    Function_Add("vertex_buffer_exists", F_vertex_buffer_exists, 1, false);
    Function_Add("vertex_begin", F_vertex_begin, 2, false);
    Function_Add("vertex_end", F_vertex_end, 1, false);
    Function_Add("vertex_position", Validating<kPosition>, 3, false);
    Function_Add("vertex_position_3d", Validating<kPosition3d>, 4, false);
    Function_Add("vertex_colour", Validating<kColour>, 3, false);
    Function_Add("vertex_color", Validating<kColour>, 3, false);
    Function_Add("vertex_argb", Validating<kArgb>, 2, false);
    Function_Add("vertex_normal", Validating<kNormal>, 4, false);
    Function_Add("vertex_texcoord", Validating<kTexcoord>, 3, false);
    Function_Add("vertex_float1", Validating<kFloat1>, 2, false);
    Function_Add("vertex_float2", Validating<kFloat2>, 3, false);
    Function_Add("vertex_float3", Validating<kFloat3>, 4, false);
    Function_Add("vertex_float4", Validating<kFloat4>, 5, false);
    Function_Add("vertex_ubyte4", Validating<kUByte4>, 5, false);
    Function_Add("vertex_freeze", F_vertex_freeze, 1, false);
    Function_Add("vertex_submit", F_vertex_submit, 3, false);
    Function_Add("vertex_submit_ext", F_vertex_submit_ext, 5, false);
    Function_Add("vertex_get_number", F_vertex_get_number, 1, false);
    Function_Add("vertex_get_buffer_size", F_vertex_get_buffer_size, 1, false);
    Function_Add("vertex_update_buffer_from_buffer", F_vertex_update_buffer_from_buffer, -1, false);
    Function_Add("vertex_update_buffer_from_vertex", F_vertex_update_buffer_from_vertex, -1, false);
    for (const WriterPair& pair : kWriterPairs) RuntimeChecks_Register(pair.name, pair.validating, pair.fast);
}

void VertexBuffer_RegisterWriters(bool validating) {
    for (const WriterPair& pair : kWriterPairs) Function_Replace(pair.name, validating ? pair.validating : pair.fast);
}

void Fast_vertex_begin(int32_t index, int32_t format) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    const VertexFormat* record = VertexFormat_Get(format);
    if (vb && !vb->frozen && record) VertexBuffer_Begin(vb, record);
}

void Fast_vertex_end(int32_t index) {
    if (VertexBuffer* vb = Writing(index)) VertexBuffer_End(vb);
}

void Fast_vertex_position(int32_t index, float x, float y) { AppendFloats(index, x, y); }
void Fast_vertex_position_3d(int32_t index, float x, float y, float z) { AppendFloats(index, x, y, z); }
void Fast_vertex_colour(int32_t index, uint32_t colour, float alpha) {
    uint32_t word = ColourWord(colour, alpha);
    AppendTo(index, &word, 4);
}
void Fast_vertex_argb(int32_t index, uint32_t value) { AppendTo(index, &value, 4); }
void Fast_vertex_float2(int32_t index, float a, float b) { AppendFloats(index, a, b); }
void Fast_vertex_normal(int32_t index, float nx, float ny, float nz) { AppendFloats(index, nx, ny, nz); }
void Fast_vertex_texcoord(int32_t index, float u, float v) { AppendFloats(index, u, v); }
