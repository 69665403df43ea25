#include "Files/Code/Code_Args.h"

#include <cctype>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Nursery.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Platform/MemoryManager.h"

namespace {

const char* Name() { return Builtin_GetName(CurrentBuiltin); }

void WrongType(int32_t i, const RValue* v, const char* expecting) {
    RaiseRuntimeError("%s argument %d incorrect type (%s) expecting a %s", Name(), i + 1, RValue_KindName(v), expecting);
}

bool StartsWithDigit(const RValue* v) {
    const char* text = v->str ? v->str->text : nullptr;
    return text && std::isdigit(static_cast<unsigned char>(text[0]));
}

bool IsInstance(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_INSTANCE;
}
int32_t InstanceIdOf(const RValue* v) { return static_cast<const CInstance*>(v->obj)->id; }

// A string that starts with a digit as a number; false when it does not parse.
bool StringNumber(const RValue* v, double* out) { return StartsWithDigit(v) && String_ParseNumber(v->str->text, out); }

} // namespace

const char* Builtin_GetName(const BuiltinFunctionEntry* entry) {
    return entry && entry->name ? entry->name : "Unknown Function";
}

double Arg_GetReal(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    double d;
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real;
    case VALUE_STRING:
        if (StringNumber(v, &d)) return d;
        break;
    case VALUE_INT32:
        return v->v32;
    case VALUE_REF:
    case VALUE_INT64:
        return static_cast<double>(v->v64);
    default:
        break;
    }
    WrongType(i, v, "Number (VXGR)");
    return 0.0;
}

float Arg_GetFloat(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    double d;
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<float>(v->real);
    case VALUE_STRING: {
        const char* text = v->str ? v->str->text : nullptr;
        bool numeric = text && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                (text[0] == '-' && std::isdigit(static_cast<unsigned char>(text[1]))));
        if (numeric && String_ParseNumber(text, &d)) return static_cast<float>(d);
        break;
    }
    case VALUE_OBJECT:
        if (IsInstance(v)) return static_cast<float>(InstanceIdOf(v));
        break;
    case VALUE_INT32:
        return static_cast<float>(v->v32);
    case VALUE_REF:
    case VALUE_INT64:
        return static_cast<float>(v->v64);
    default:
        break;
    }
    WrongType(i, v, "Number (VXGF)");
    return 0;
}

int32_t Arg_GetInt32(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    double d;
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<int32_t>(Real_ToInt64(v->real));
    case VALUE_STRING:
        if (StringNumber(v, &d)) return static_cast<int32_t>(Real_ToInt64(d));
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return InstanceIdOf(v);
        break;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return static_cast<int32_t>(v->v64 & 0xFFFFFFFF);
    default:
        break;
    }
    WrongType(i, v, "Number (VXGI32)");
    return 0;
}

uint32_t Arg_GetUInt32(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    double d;
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (v->real < 0) return static_cast<uint32_t>(static_cast<int32_t>(v->real));
        return static_cast<uint32_t>(Real_ToInt64(v->real));
    case VALUE_STRING:
        if (StringNumber(v, &d)) return static_cast<uint32_t>(Real_ToInt64(d));
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return static_cast<uint32_t>(InstanceIdOf(v));
        break;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return static_cast<uint32_t>(v->v64);
    default:
        break;
    }
    WrongType(i, v, "Number (VXGU32)");
    return 0;
}

int64_t Arg_GetNumber(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    double d;
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt64(v->real);
    case VALUE_STRING:
        if (StringNumber(v, &d)) return Real_ToInt64(d);
        break;
    case VALUE_OBJECT:
        if (IsInstance(v)) return InstanceIdOf(v);
        break;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        return v->v64;
    default:
        break;
    }
    WrongType(i, v, "Number");
    return 0;
}

bool Arg_GetBool(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        return v->real > 0.5;
    case VALUE_BOOL:
        return !(v->real == 0.0); // NaN counts as true
    case VALUE_PTR:
    case VALUE_OBJECT:
        return v->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32 > 0;
    case VALUE_INT64:
        return v->v64 > 0;
    case VALUE_UNDEFINED:
        return false;
    default:
        break;
    }
    WrongType(i, v, "Boolean (VXGB)");
    return false;
}

void* Arg_GetPointer(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_PTR) return v->ptr;
    WrongType(i, v, "Pointer");
    return nullptr;
}

int64_t Arg_GetNumberOrPointer(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        return Real_ToInt64(v->real);
    case VALUE_PTR:
    case VALUE_INT64:
        return v->v64;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    default:
        break;
    }
    WrongType(i, v, "Number or Pointer");
    return -1;
}

const char* Arg_GetString(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        return v->str && v->str->text ? v->str->text : "";
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int capacity = 16;
        char* base = static_cast<char*>(MemoryManager_Alloc(capacity, "Files/Code/Code_Main", __LINE__, true));
        char* cursor = base;
        RValue_PrintToBuffer(&cursor, &base, &capacity, v);
        size_t n = std::strlen(base) + 1;
        char* copy = static_cast<char*>(Nursery_Alloc(n));
        std::memcpy(copy, base, n);
        MemoryManager_Free(base);
        return copy;
    }
    default:
        break;
    }
    WrongType(i, v, "String (VXGS)");
    return "";
}

VXObjectBase* Arg_GetStruct(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj) {
        if (v->obj->m_objectKind != OBJECT_KIND_INSTANCE) return v->obj;
        RaiseRuntimeError("%s argument %d cannot be an instance", Name(), i + 1);
        return nullptr;
    }
    RaiseRuntimeError("%s argument %d incorrect type (%s) needs to be a struct", Name(), i + 1, RValue_KindName(v));
    return nullptr;
}

RValueArray* Arg_GetArray(const RValue* args, int32_t i, bool forWrite) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) != VALUE_ARRAY) {
        RaiseRuntimeError("%s :: argument %d is not an array", Name(), i);
        return nullptr;
    }
    if (forWrite && v->arr && (v->arr->flags & ARRAY_FLAG_IMMUTABLE)) {
        RaiseRuntimeError("%s :: argument %d cannot be an immutable array", Name(), i);
        return nullptr;
    }
    return v->arr;
}

RValue* Arg_GetCallable(RValue* args, int32_t i, CInstance*, CInstance*) {
    RValue* v = &args[i];
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_OBJECT && v->obj && v->obj->IsMethod()) return v;
    bool numberish = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                     (kind == VALUE_REF && Ref_Tag(v->v64) == REFTAG_SCRIPT);
    if (numberish && RValue_IsFunctionRef(v)) {
        int32_t id = RValue_ToInt32(v);
        auto* out = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        out->flags = 0;
        RValue_InitUndefined(out);
        int32_t methodIndex = -1;
        if (Function_Find("method", &methodIndex) && methodIndex >= 0 && methodIndex < g_BuiltinFunctionCount) {
            RValue callArgs[2];
            callArgs[0].flags = callArgs[1].flags = 0;
            RValue_InitUndefined(&callArgs[0]);
            RValue_InitReal(&callArgs[1], id);
            g_BuiltinFunctions[methodIndex].implementation(*out, nullptr, nullptr, 2, callArgs);
        } else if (id >= 0 && id < g_BuiltinFunctionCount) {
            // Without the method built-in, a built-in id still gets a callable method.
            RValue_NewMethodObject(out);
            if (auto* method = static_cast<CScriptRef*>(out->obj)) {
                method->m_nativeFunction = g_BuiltinFunctions[id].implementation;
                method->m_functionName = g_BuiltinFunctions[id].name;
            }
        }
        if (RValue_Kind(out) == VALUE_OBJECT && out->obj && out->obj->IsMethod()) return out;
    }
    RaiseRuntimeError("%s :: argument %d is neither a method or a function", Name(), i);
    return nullptr;
}

int64_t Arg_GetRefOrIndex(const RValue* args, int32_t i, int32_t tag, bool quiet) {
    const RValue* v = &args[i];
    switch (RValue_Kind(v)) {
    case VALUE_REF:
        if (Ref_Tag(v->v64) == tag) return v->v64;
        if (!quiet)
            RaiseRuntimeError("%s argument %d incorrect type (%s) expecting a %s", Name(), i + 1,
                              RefType_GetName(Ref_Tag(v->v64)), RefType_GetName(tag));
        return -1;
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        if (!quiet)
            RaiseRuntimeError("%s argument %d incorrect type (%s) expecting a %s", Name(), i + 1, RValue_KindName(v),
                              RefType_GetName(tag));
        return -1;
    default:
        return Arg_GetInt32(args, i);
    }
}

int32_t Arg_GetRefIndex(const RValue* args, int32_t i, int32_t tag, int32_t maximum, void* const* liveTable,
                        bool noCheck, bool quiet) {
    int32_t index = static_cast<int32_t>(Arg_GetRefOrIndex(args, i, tag, quiet));
    if (!noCheck && (index < 0 || index >= maximum || (liveTable && !liveTable[index])))
        RaiseRuntimeError("%s argument %d invalid reference to (%s) - requested %d max is %d", Name(), i + 1,
                          RefType_GetName(tag), index, maximum);
    return index;
}

int32_t Arg_GetRefIndexChecked(const RValue* args, int32_t i, int32_t tag, RefValidator validator, bool noCheck,
                               bool quiet) {
    int32_t index = static_cast<int32_t>(Arg_GetRefOrIndex(args, i, tag, quiet));
    if (!noCheck && validator && !validator(index))
        RaiseRuntimeError("%s argument %d invalid reference to (%s) - requested %d", Name(), i + 1, RefType_GetName(tag),
                          index);
    return index;
}

void RequireInstanceSelf(CInstance* self) {
    if (!self || self->m_objectKind != OBJECT_KIND_INSTANCE)
        RaiseRuntimeError("%s() must be called in an instance context", Name());
}
