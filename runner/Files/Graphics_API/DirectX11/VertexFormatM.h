#pragma once
// Vertex formats that scripts build with vertex_format_begin / add_* / end: the element list
// each vertex buffer writes by, the stride and usage mask the batcher draws with, and the
// input descriptions that shader input layouts are made from. Main thread only.
#include <cstdint>

// The usage of a vertex element; the number is also what the input descriptions carry until a
// layout is made (the semantic name comes from VertexUsage_Name then).
enum VertexUsage : int32_t {
    VertexUsage_Invalid = 0,
    VertexUsage_Position = 1,
    VertexUsage_Color = 2,
    VertexUsage_Normal = 3,
    VertexUsage_TexCoord = 4,
    VertexUsage_BlendWeight = 5,
    VertexUsage_BlendIndices = 6,
    VertexUsage_PSize = 7,
    VertexUsage_Tangent = 8,
    VertexUsage_Binormal = 9,
    VertexUsage_TessFactor = 10,
    VertexUsage_PositionT = 11,
    VertexUsage_Fog = 12,
    VertexUsage_Depth = 13,
    VertexUsage_Sample = 14,
};
// The semantic name of a usage; null outside 1..14.
const char* VertexUsage_Name(int32_t usage);

// Element types: 1..4 float..float4, 5 colour (4 normalised bytes), 6 four unsigned bytes.
enum VertexType : int32_t {
    VertexType_Float1 = 1,
    VertexType_Float2 = 2,
    VertexType_Float3 = 3,
    VertexType_Float4 = 4,
    VertexType_Colour = 5,
    VertexType_UByte4 = 6,
};

constexpr int32_t kVertexFormatHandleBit = 0x1000000;
constexpr int32_t REFTAG_VERTEX_FORMAT = 0x8000003;
// The number of formats made in this run; a handle is this serial OR kVertexFormatHandleBit.
extern int32_t VertexFormatSerial;

struct VertexElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    int32_t bit;
};

// One input description per element; `usage` stands in the semantic's place.
struct VertexInputDesc {
    int32_t usage;
    uint32_t semanticIndex;
    uint32_t format;  // host::gpu::Format
    uint32_t slot;
    uint32_t offset;
    bool perVertex;
};

struct VertexFormat {
    int32_t handle;
    int32_t elementCount;
    VertexElement* elements;
    VertexInputDesc* inputDescs;
    int32_t bitMask;
    int32_t stride;
    int32_t usageMask;
};

VertexFormat* VertexFormat_Get(int32_t handle);
void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, int32_t bit);
void VertexFormat_BuildInputDescs(VertexFormat* format);
bool VertexFormat_Equal(const VertexFormat* a, const VertexFormat* b);
int32_t VertexFormat_TypeSize(int32_t type);
int32_t VertexFormat_TypeComponentCount(int32_t type);
int32_t VertexFormat_TypeComponentSize(int32_t type);
// Flushes the batch and frees every format, the one under construction included (shutdown).
void VertexFormat_FreeAll();
void VertexFormat_RegisterBuiltins();
