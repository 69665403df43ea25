// Kind tests, typeof and instanceof, conversions and the character conversions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/DebugOverlay/DbgRef.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Files/Function/Function_Utf8.h"
#include "Files/Script/Script_Main.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"

namespace {

uint32_t KindWord(const RValue* v) { return v->kind; }
uint32_t LowKind(const RValue* v) { return v->kind & RVALUE_KIND_MASK; }

bool IsObjectValue(const RValue* v) { return KindWord(v) == VALUE_OBJECT && v->obj; }

// A conversion to double that leaves no trace: errors suppressed, both flags restored.
double QuietReal(const RValue* v) {
    const bool suppressed = ErrorSuppressed, occurred = ErrorOccurred;
    ErrorSuppressed = true;
    const double d = RValue_ToReal(v);
    ErrorSuppressed = suppressed;
    ErrorOccurred = occurred;
    return d;
}

bool IsCallable(const RValue* v) {
    const uint32_t kind = LowKind(v);
    if (kind == VALUE_OBJECT) return v->obj && v->obj->IsMethod();
    const bool numberish = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                           (kind == VALUE_REF && Ref_Tag(v->v64) == REFTAG_SCRIPT);
    if (!numberish) return false;
    const int32_t id = RValue_ToInt32(v);
    if (id >= 0 && id < g_BuiltinFunctionCount) return true;
    if (id > FUNCTION_ID_EXTENSION_BASE) return Extension_GetFunctionName(id) != nullptr;
    if (id >= FUNCTION_ID_SCRIPT_BASE) return Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
    return false;
}

void SetBool(RValue& result, bool b) { RValue_AssignBool(&result, b); }

// The one-string result of chr and ansi_char: the bytes up to the first zero.
void SetBytes(RValue& result, const char* bytes, int32_t n) {
    RValue_SetString(&result, std::string(bytes, static_cast<size_t>(n)).c_str());
}

}  // namespace

namespace typefn {

#define KW_KIND_TEST(fname, expression) \
    KW_BUILTIN(fname) {                 \
        (void)self, (void)other;        \
        KW_ARGS(1);                     \
        const RValue* v = &args[0];     \
        SetBool(result, (expression));  \
    }
KW_KIND_TEST(F_is_real, KindWord(v) == VALUE_REAL)
KW_KIND_TEST(F_is_string, KindWord(v) == VALUE_STRING)
KW_KIND_TEST(F_is_array, KindWord(v) == VALUE_ARRAY)
KW_KIND_TEST(F_is_ptr, KindWord(v) == VALUE_PTR)
KW_KIND_TEST(F_is_undefined, KindWord(v) == VALUE_UNDEFINED)
KW_KIND_TEST(F_is_int32, KindWord(v) == VALUE_INT32)
KW_KIND_TEST(F_is_int64, KindWord(v) == VALUE_INT64)
KW_KIND_TEST(F_is_bool, KindWord(v) == VALUE_BOOL)
KW_KIND_TEST(F_is_numeric, LowKind(v) == VALUE_REAL || LowKind(v) == VALUE_INT32 || LowKind(v) == VALUE_INT64 ||
                               LowKind(v) == VALUE_BOOL || LowKind(v) == VALUE_REF)
KW_KIND_TEST(F_is_handle, LowKind(v) == VALUE_REF)
KW_KIND_TEST(F_is_struct, IsObjectValue(v) && v->obj->m_objectKind != OBJECT_KIND_INSTANCE)
KW_KIND_TEST(F_is_callable, IsCallable(v))
KW_KIND_TEST(F_is_infinity, std::isinf(QuietReal(v)))
#undef KW_KIND_TEST

KW_BUILTIN(F_is_nan) {
    (void)self, (void)other;
    KW_ARGS(1);
    const RValue* v = &args[0];
    bool nan;
    if (KindWord(v) == VALUE_STRING) {
        double d = 0;
        nan = !(v->str && v->str->text) || !String_ParseNumber(v->str->text, &d);
    } else if (KindWord(v) == VALUE_ARRAY || KindWord(v) == VALUE_UNDEFINED || KindWord(v) == VALUE_OBJECT) {
        nan = true;
    } else {
        nan = std::isnan(QuietReal(v));
    }
    SetBool(result, nan);
}

KW_BUILTIN(F_typeof) {
    (void)self, (void)other;
    KW_ARGS(1);
    const RValue* v = &args[0];
    const uint32_t kind = LowKind(v);
    if (kind == VALUE_UNSET) {
        RaiseRuntimeError("typeof : argument is unset");
        return;
    }
    static const char* const kNames[] = {"number", "string", "array", "ptr",   "vec3", "undefined",
                                         "struct", "int32",  "vec4",  "vec44", "int64", "accessor",
                                         "null",   "bool",   "iterator", "ref"};
    const char* name = kind < 16 ? kNames[kind] : "unknown";
    if (kind == VALUE_OBJECT && v->obj && v->obj->IsMethod()) name = "method";
    RValue_SetString(&result, name);
}

KW_BUILTIN(F_instanceof) {
    (void)self, (void)other;
    if (argc != 1) {
        RaiseRuntimeError("too many arguments to instanceof");
        return;
    }
    const RValue* v = &args[0];
    if (LowKind(v) != VALUE_OBJECT || !v->obj) return;
    const VXObjectBase* object = v->obj;
    switch (object->m_objectKind) {
    case OBJECT_KIND_INSTANCE: RValue_SetString(&result, "instance"); return;
    case OBJECT_KIND_ACCESSOR_PAIR: RValue_SetString(&result, "accessor"); return;
    case OBJECT_KIND_METHOD: RValue_SetString(&result, "function"); return;
    case OBJECT_KIND_WEAKREF: RValue_SetString(&result, "weakref"); return;
    case OBJECT_KIND_STRUCT: break;
    default: return;
    }
    const char* name = object->m_prototype ? object->m_prototype->m_className : object->m_className;
    if (!name) {
        RValue_SetString(&result, object == GlobalObject ? "global" : "<unknown>");
        return;
    }
    if (std::strncmp(name, "kwl_Script_", 11) == 0) name += 11;
    RValue_SetString(&result, std::strncmp(name, "___struct___", 12) == 0 ? "struct" : name);
}

KW_BUILTIN(F_real) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (KindWord(&args[0]) == VALUE_REAL) RValue_Assign(&result, &args[0]);
    else RValue_AssignReal(&result, RValue_ToReal(&args[0]));
}
KW_BUILTIN(F_bool) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetBool(result, RValue_ToBool(&args[0]));
}
KW_BUILTIN(F_int64) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignInt64(&result, RValue_ToInt64(&args[0]));
}
KW_BUILTIN(F_ptr) {
    (void)self, (void)other;
    KW_ARGS(1);
    void* p = RValue_ToPointer(&args[0]);
    RValue_Release(&result);
    result.ptr = p;
    result.kind = VALUE_PTR;
}

}  // namespace typefn

namespace stringfn {

KW_BUILTIN(F_chr) {
    (void)self, (void)other;
    KW_ARGS(1);
    const uint32_t code = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    char bytes[4];
    SetBytes(result, bytes, Utf8EncodeChar(bytes, code));
}
KW_BUILTIN(F_ansi_char) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char byte = static_cast<char>(Arg_GetInt32(args, 0) & 0xFF);
    SetBytes(result, &byte, 1);
}
KW_BUILTIN(F_ord) {
    (void)self, (void)other;
    KW_ARGS(1);
    // A cut sequence decodes with zero for its missing bytes, never reading past the text.
    RValue_AssignReal(&result, static_cast<double>(Utf8DecodeAt(Arg_GetString(args, 0))));
}

}  // namespace stringfn

namespace methodfn {

KW_BUILTIN(F_is_method) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetBool(result, IsObjectValue(&args[0]) && args[0].obj->IsMethod());
}

}  // namespace methodfn

namespace {

constexpr int32_t REFTAG_INSTANCE_HANDLE = 0x4000001;

bool DsExists(int32_t tag, int32_t index) {
    static const struct {
        int32_t tag;
        int32_t type;
    } kTypes[] = {{0x2000001, 2}, {0x2000002, 1}, {0x2000004, 5}, {0x2000008, 4}, {0x2000010, 3}, {0x2000020, 6}};
    int32_t builtin = -1;
    if (!Function_Find("ds_exists", &builtin) || builtin < 0 || builtin >= g_BuiltinFunctionCount) return false;
    for (const auto& t : kTypes) {
        if (t.tag != tag) continue;
        RValue ref, type, out;
        ref.flags = type.flags = out.flags = 0;
        ref.v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
        ref.kind = VALUE_REF;
        RValue_InitReal(&type, t.type);
        RValue_InitUndefined(&out);
        RValue* args[] = {&ref, &type};
        Builtin_CallByIndex(nullptr, nullptr, &out, 2, builtin, args);
        const bool live = RValue_Kind(&out) == VALUE_BOOL && out.real != 0;
        RValue_Release(&out);
        return live;
    }
    return false;
}

}  // namespace

bool Handle_Exists(int32_t tag, int32_t index) {
    if (((tag >> 24) & 0xFF) == 0x01) return Asset_GetName(index, tag & 0xFFFFFF) != nullptr;
    if (((tag >> 24) & 0xFF) == 0x02) return DsExists(tag, index);
    switch (tag) {
    case REFTAG_INSTANCE_HANDLE: return index == -4 || (index >= 100000 && index <= g_LastInstanceId);
    case 0x4000002: return index < DbgRef_Count();
    case 0x4000004: return index < ParticleSystem_GetSlotCount();
    case 0x4000010: return index < ParticleType_GetSlotCount();
    case REFTAG_BUFFER: return index < g_BufferSlots.load(std::memory_order_acquire);
    case 0x8000002: return index < g_VertexBufferCount;
    case 0x8000003: return index < VertexFormatSerial;
    case 0x8000004: return index < g_NextSurfaceId;
    case 0x8000005: return TimeSource_Exists(index);
    default: return true;
    }
}

namespace typefn {

KW_BUILTIN(F_handle_parse) {
    (void)self, (void)other;
    KW_ARGS(1);
    // Never raises: a value that has no text form (unset) is no handle either.
    if (RValue_Kind(&args[0]) == VALUE_UNSET) return;
    const std::string text = Arg_GetString(args, 0);
    if (text.compare(0, 4, "ref ") != 0) return;
    const size_t typeEnd = text.find(' ', 4);
    if (typeEnd == std::string::npos) return;
    const int32_t tag = RefType_FindByName(text.substr(4, typeEnd - 4).c_str());
    if (tag == -1) return;
    const size_t indexEnd = text.find(' ', typeEnd + 1);
    const std::string indexText = text.substr(typeEnd + 1, indexEnd == std::string::npos ? std::string::npos
                                                                                          : indexEnd - typeEnd - 1);
    // atoi without its overflow: the digits saturate at the 32-bit range.
    const long long parsed = std::strtoll(indexText.c_str(), nullptr, 10);
    int32_t index = static_cast<int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
    const char first = indexText.empty() ? 0 : indexText[0];
    if (index == 0 && !(first >= '0' && first <= '9') && first != '+' && first != '-' && ((tag >> 24) & 0xFF) == 0x01) {
        int kind = -1;
        const int found = Asset_Find(indexText.c_str(), &kind);
        index = found >= 0 && kind == (tag & 0xFFFFFF) ? found : -1;
    }
    if (!Handle_Exists(tag, index)) index = tag == REFTAG_INSTANCE_HANDLE ? -4 : -1;
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}

}  // namespace typefn

namespace {

// The name of the constructor that is_instanceof's second argument names, null for none.
const char* ConstructorName(const RValue* v) {
    if (RValue_Kind(v) == VALUE_OBJECT) {
        if (!v->obj || !v->obj->IsMethod()) return nullptr;
        const auto* m = static_cast<const CScriptRef*>(v->obj);
        const CScript* record = m->m_scriptRecord;
        if (!record && m->m_compiledFunction)
            record = Script_FindByFunction(reinterpret_cast<const void*>(m->m_compiledFunction));
        return record ? record->m_name : nullptr;
    }
    const int32_t id = RValue_ToInt32(v);
    if (id == -1) return nullptr;
    if (id >= 0 && id < g_BuiltinFunctionCount) return g_BuiltinFunctions[id].name;
    if (id & 0x1000000) return nullptr;
    const CScript* record = id < FUNCTION_ID_SCRIPT_BASE ? Script_GetMethodRecord(id)
                                                          : Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
    return record ? record->m_name : nullptr;
}

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

namespace typefn {

KW_BUILTIN(F_is_instanceof) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignBool(&result, false);
    const char* name = ConstructorName(&args[1]);
    if (!name || !IsObjectValue(&args[0])) return;
    const VXObjectBase* object = args[0].obj;
    bool is = false;
    switch (object->m_objectKind) {
    case OBJECT_KIND_STRUCT:
        for (const VXObjectBase* p = object->m_prototype; p && !is; p = p->m_prototype) is = SameName(p->m_className, name);
        break;
    case OBJECT_KIND_INSTANCE:
        is = SameName(Asset_GetName(static_cast<const CInstance*>(object)->object_index, 0), name);
        break;
    case OBJECT_KIND_ACCESSOR_PAIR: is = SameName(name, "accessor"); break;
    case OBJECT_KIND_METHOD: is = SameName(name, "function"); break;
    case OBJECT_KIND_WEAKREF: is = SameName(name, "weakref"); break;
    default: break;
    }
    RValue_AssignBool(&result, is);
}

}  // namespace typefn
