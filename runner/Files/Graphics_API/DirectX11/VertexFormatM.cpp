#include "Files/Graphics_API/DirectX11/VertexFormatM.h"

#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Types.h"

namespace {

constexpr const char* kTag = "Files/Graphics_API/DirectX11/VertexFormatM";
constexpr int32_t kBuckets = 128;

struct Entry {
    int32_t handle;
    VertexFormat* format;
};

std::vector<Entry> g_Table[kBuckets];
VertexFormat* g_Cached = nullptr;
VertexFormat* g_Building = nullptr;
int32_t g_ElementBit = 0;

void FreeFormat(VertexFormat* format) {
    if (!format) return;
    delete[] format->inputDescs;
    delete[] format->elements;
    delete format;
}

// The shared path of the named add_* built-ins; `name` is the one their messages use.
void AddNamed(const char* name, int32_t type, int32_t usage) {
    if (!g_Building) {
        RaiseRuntimeError("%s(): haven't started a new format.", name);
        return;
    }
    if (g_ElementBit == 0) {
        RaiseRuntimeError("%s(): Too many elements", name);
        return;
    }
    VertexFormat_AddElement(g_Building, type, usage, g_ElementBit);
    g_ElementBit = int32_t(uint32_t(g_ElementBit) << 1);
}

void F_vertex_format_begin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    RValue_AssignReal(&result, -1);
    if (argc != 0) {
        RaiseRuntimeError("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (g_Building) {
        RaiseRuntimeError("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    g_Building = new VertexFormat{};
    g_ElementBit = 1;
}

void F_vertex_format_add_position(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddNamed("vertex_format_add_position", VertexType_Float2, VertexUsage_Position);
}
void F_vertex_format_add_position_3d(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddNamed("vertex_format_add_position_3d", VertexType_Float3, VertexUsage_Position);
}
void F_vertex_format_add_colour(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddNamed("vertex_format_add_colour", VertexType_Colour, VertexUsage_Color);
}
void F_vertex_format_add_normal(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddNamed("vertex_format_add_normal", VertexType_Float3, VertexUsage_Normal);
}
void F_vertex_format_add_textcoord(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddNamed("vertex_format_add_textcoord", VertexType_Float2, VertexUsage_TexCoord);
}

void F_vertex_format_add_custom(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int32_t type = Arg_GetInt32(args, 0);
    int32_t usage = Arg_GetInt32(args, 1);
    if (type < VertexType_Float1 || type > VertexType_UByte4) {
        RaiseRuntimeError("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < VertexUsage_Position || usage > VertexUsage_Sample) {
        RaiseRuntimeError("vertex_format_add_custom(): illegal usage");
        return;
    }
    // Blend weights and indices reach shaders as texture coordinates.
    if (usage == VertexUsage_BlendWeight || usage == VertexUsage_BlendIndices) usage = VertexUsage_TexCoord;
    if (!g_Building) return;
    VertexFormat_AddElement(g_Building, type, usage, g_ElementBit);
    g_ElementBit = int32_t(uint32_t(g_ElementBit) << 1);
}

void F_vertex_format_end(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!g_Building) {
        RaiseRuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    VertexFormat* format = g_Building;
    g_Building = nullptr;
    g_ElementBit = 0;
    format->handle = VertexFormatSerial++ | kVertexFormatHandleBit;
    g_Table[format->handle & (kBuckets - 1)].push_back({format->handle, format});
    VertexFormat_BuildInputDescs(format);
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(REFTAG_VERTEX_FORMAT, uint32_t(format->handle));
    result.kind = VALUE_REF;
}

void F_vertex_format_delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    auto handle = int32_t(Arg_GetUInt32(args, 0));
    GR_Batch_Flush();
    std::vector<Entry>& bucket = g_Table[handle & (kBuckets - 1)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->handle != handle) continue;
        VertexFormat* format = it->format;
        if (g_Cached == format) g_Cached = nullptr;
        bucket.erase(it);
        FreeFormat(format);
        return;
    }
}

bool Exists(int32_t handle) {
    for (const Entry& e : g_Table[handle & (kBuckets - 1)])
        if (e.handle == handle) return true;
    return false;
}

void F_vertex_format_exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignBool(&result, Exists(int32_t(Arg_GetUInt32(args, 0))));
}

void F_vertex_format_get_info(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t handle = Arg_GetRefIndexChecked(args, 0, REFTAG_VERTEX_FORMAT, nullptr, true, false);
    VertexFormat* format = VertexFormat_Get(handle);
    if (!format) return;
    RValue_NewPlainStruct(&result);
    VXObjectBase* info = result.obj;
    GCContainerScope inInfo(info);
    info->AddNamedReal("stride", format->stride, MEMBER_ATTRIBUTES_DATA);
    info->AddNamedReal("num_elements", format->elementCount, MEMBER_ATTRIBUTES_DATA);
    RValue elements;
    elements.flags = 0;
    RValue_InitUndefined(&elements);
    RValueArray* array = RValue_MakeNewArray(&elements);
    if (array && format->elementCount > 0) {
        array->ownerToken = CowOwnerToken;
        array->items = static_cast<RValue*>(
            MemoryManager_Alloc(sizeof(RValue) * size_t(format->elementCount), kTag, __LINE__, true));
        array->length = array->capacity = format->elementCount;
        for (int32_t i = 0; i < format->elementCount; ++i) {
            const VertexElement& e = format->elements[i];
            RValue* item = &array->items[i];
            RValue_InitUndefined(item);
            RValue_NewPlainStruct(item);
            VXObjectBase* member = item->obj;
            GCContainerScope inMember(member);
            member->AddNamedReal("usage", e.usage, MEMBER_ATTRIBUTES_DATA);
            member->AddNamedReal("type", e.type, MEMBER_ATTRIBUTES_DATA);
            member->AddNamedReal("size", VertexFormat_TypeSize(e.type), MEMBER_ATTRIBUTES_DATA);
            member->AddNamedReal("offset", e.offset, MEMBER_ATTRIBUTES_DATA);
        }
    }
    info->AddNamedValue("elements", &elements, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&elements);
}

}  // namespace

int32_t VertexFormatSerial = 0;

const char* VertexUsage_Name(int32_t usage) {
    static const char* const kNames[] = {nullptr,       "POSITION", "COLOR",     "NORMAL",   "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT",  "BINORMAL",
                                         "TESSFACTOR",  "POSITIONT", "FOG",      "DEPTH",    "SAMPLE"};
    return usage >= 1 && usage <= 14 ? kNames[usage] : nullptr;
}

VertexFormat* VertexFormat_Get(int32_t handle) {
    if (g_Cached && g_Cached->handle == handle) return g_Cached;
    VertexFormat* found = nullptr;
    for (const Entry& e : g_Table[handle & (kBuckets - 1)])
        if (e.handle == handle) {
            found = e.format;
            break;
        }
    g_Cached = found;
    return found;
}

int32_t VertexFormat_TypeSize(int32_t type) {
    switch (type) {
    case VertexType_Float1: return 4;
    case VertexType_Float2: return 8;
    case VertexType_Float3: return 12;
    case VertexType_Float4: return 16;
    case VertexType_Colour:
    case VertexType_UByte4: return 4;
    default: return 0;
    }
}

int32_t VertexFormat_TypeComponentCount(int32_t type) {
    switch (type) {
    case VertexType_Float1: return 1;
    case VertexType_Float2: return 2;
    case VertexType_Float3: return 3;
    case VertexType_Float4: return 4;
    case VertexType_Colour:
    case VertexType_UByte4: return 1;
    default: return 0;
    }
}

int32_t VertexFormat_TypeComponentSize(int32_t type) {
    return type >= VertexType_Float1 && type <= VertexType_UByte4 ? 4 : 0;
}

void VertexFormat_AddElement(VertexFormat* format, int32_t type, int32_t usage, int32_t bit) {
    int32_t offset = 0;
    for (int32_t i = 0; i < format->elementCount; ++i) offset += VertexFormat_TypeSize(format->elements[i].type);
    auto* grown = new VertexElement[size_t(format->elementCount) + 1];
    for (int32_t i = 0; i < format->elementCount; ++i) grown[i] = format->elements[i];
    grown[format->elementCount] = {offset, type, usage, bit};
    delete[] format->elements;
    format->elements = grown;
    ++format->elementCount;
    format->bitMask |= bit;
    format->stride = offset + VertexFormat_TypeSize(type);
    format->usageMask |= int32_t(1u << uint32_t(usage));
}

void VertexFormat_BuildInputDescs(VertexFormat* format) {
    using host::gpu::Format;
    delete[] format->inputDescs;
    format->inputDescs = new VertexInputDesc[size_t(format->elementCount) + 1];
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexElement& e = format->elements[i];
        uint32_t index = 0;
        for (int32_t j = 0; j < i; ++j)
            if (format->elements[j].usage == e.usage) ++index;
        Format f = Format::Unknown;
        switch (e.type) {
        case VertexType_Float1: f = Format::R32Float; break;
        case VertexType_Float2: f = Format::Rg32Float; break;
        case VertexType_Float3: f = Format::Rgb32Float; break;
        case VertexType_Float4: f = Format::Rgba32Float; break;
        case VertexType_Colour: f = Format::Rgba8Unorm; break;
        case VertexType_UByte4: f = Format::Rgba8Uint; break;
        default: break;
        }
        format->inputDescs[i] = {e.usage, index, uint32_t(f), 0, uint32_t(e.offset), true};
    }
}

bool VertexFormat_Equal(const VertexFormat* a, const VertexFormat* b) {
    if (a->elementCount != b->elementCount) return false;
    for (int32_t i = 0; i < a->elementCount; ++i) {
        const VertexElement &x = a->elements[i], &y = b->elements[i];
        if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit) return false;
    }
    return true;
}

void VertexFormat_FreeAll() {
    GR_Batch_Flush();
    for (auto& bucket : g_Table) {
        for (Entry& e : bucket) FreeFormat(e.format);
        bucket.clear();
    }
    FreeFormat(g_Building);
    g_Building = nullptr;
    g_ElementBit = 0;
    g_Cached = nullptr;
    // The run is over: the next one starts its handles again at 0x1000000.
    VertexFormatSerial = 0;
}

void VertexFormat_RegisterBuiltins() {
    Function_Add("vertex_format_begin", F_vertex_format_begin, -1, false);
    Function_Add("vertex_format_add_position", F_vertex_format_add_position, 0, false);
    Function_Add("vertex_format_add_position_3d", F_vertex_format_add_position_3d, 0, false);
    Function_Add("vertex_format_add_colour", F_vertex_format_add_colour, 0, false);
    Function_Add("vertex_format_add_color", F_vertex_format_add_colour, 0, false);
    Function_Add("vertex_format_add_normal", F_vertex_format_add_normal, 0, false);
    Function_Add("vertex_format_add_textcoord", F_vertex_format_add_textcoord, 0, false);
    Function_Add("vertex_format_add_texcoord", F_vertex_format_add_textcoord, 0, false);
    Function_Add("vertex_format_add_custom", F_vertex_format_add_custom, 2, false);
    Function_Add("vertex_format_end", F_vertex_format_end, 0, false);
    Function_Add("vertex_format_delete", F_vertex_format_delete, 1, false);
    Function_Add("vertex_format_exists", F_vertex_format_exists, 1, false);
    Function_Add("vertex_format_get_info", F_vertex_format_get_info, 1, false);
}
