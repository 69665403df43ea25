#include "Files/Code/Code_RValue.h"

#include <cmath>
#include <cstdlib>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Support/Support_Crc32.h"

void RValue_ReleasePayload(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        if (v->str) RValueString_Release(v->str);
        v->str = nullptr;
        break;
    case VALUE_ARRAY:
        // The record belongs to its holder and dies with it; the count only decides copying.
        if (CowArrayMode && v->arr) {
            --v->arr->refCount;
            if (v->arr->ownerToken == 0) v->arr->ownerToken = CowOwnerToken;
        }
        break;
    case VALUE_PTR:
        if ((v->flags & RVALUE_FLAG_OWNS_POINTER) && v->ptr) delete static_cast<RValueOwnedTarget*>(v->ptr);
        break;
    default:
        break; // objects are owned by the collector
    }
}

void RValue_CopyRefPayload(RValue* dst, const RValue* src) {
    switch (RValue_Kind(src)) {
    case VALUE_STRING:
        dst->str = src->str;
        if (dst->str) ++dst->str->refCount; // only decrements need the lock
        break;
    case VALUE_ARRAY: {
        RValueArray* record = src->arr;
        dst->arr = record;
        if (!record) break;
        if (CowArrayMode) {
            ++record->refCount;
            if (record->ownerToken == 0) record->ownerToken = CowOwnerToken;
        }
        GC_WriteBarrier(GC_CurrentContainer(), record->owner);
        break;
    }
    case VALUE_OBJECT:
        dst->obj = src->obj;
        if (dst->obj) GC_WriteBarrier(GC_CurrentContainer(), dst->obj);
        break;
    default:
        dst->v64 = src->v64;
        break;
    }
}

void RValue_Copy(RValue* dst, const RValue* src) {
    uint32_t oldKind = dst->kind & RVALUE_KIND_MASK;
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_HoldsRef(src)) {
        RValue_CopyRefPayload(dst, src);
        return;
    }
    // Overwriting the last reference to an object with undefined is the collector's hint that
    // the object's generation may hold garbage. Release leaves the old payload in place.
    if (RValue_Kind(src) == VALUE_UNDEFINED) {
        if (oldKind == VALUE_ARRAY) {
            if (dst->arr) GC_RaiseTouchedGeneration(dst->arr->owner);
        } else if (oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR) {
            GC_RaiseTouchedGeneration(dst->obj);
        }
    }
    dst->v64 = src->v64;
}

void RValue_CopyInit(RValue* dst, const RValue* src) {
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_HoldsRef(src)) RValue_CopyRefPayload(dst, src);
    else dst->v64 = src->v64;
}

void RValue_AssignSlow(RValue* dst, const RValue* src) {
    if (dst == src) return;
    // The snapshot keeps src alive when it lives inside what dst releases.
    RValue snapshot = *src;
    if (RValue_HoldsRef(dst)) RValue_ReleasePayload(dst);
    RValue_Copy(dst, &snapshot);
}

void RValue_AssignObject(RValue* v, VXObjectBase* o) {
    RValue_Release(v);
    v->kind = VALUE_OBJECT;
    v->obj = o;
    GC_WriteBarrier(GC_CurrentContainer(), o);
}

// ---------------------------------------------------------------------------------------------
// Conversions

int32_t Real_ToInt32(double d) {
    // The range test keeps the conversion defined; NaN fails both comparisons.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int64_t Real_ToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

static const char* StringText(const RValue* v) { return v->str ? v->str->text : nullptr; }

static bool IsInstance(const VXObjectBase* o) { return o && o->m_objectKind == OBJECT_KIND_INSTANCE; }
static int32_t InstanceId(const VXObjectBase* o) { return static_cast<const CInstance*>(o)->id; }

bool RValue_ToBool(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real > 0.5;
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (!text) return false;
        bool result = false;
        if (String_ToBool(text, &result)) return result;
        RaiseRuntimeError("unable to convert string \"%s\" to bool", text);
        return false;
    }
    case VALUE_ARRAY:
        RaiseRuntimeError("bool argument is array");
        return false;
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
    case VALUE_UNSET:
        RaiseRuntimeError("bool argument is unset");
        return false;
    default:
        RaiseRuntimeError("bool argument incorrect type %d", RValue_Kind(v));
        return false;
    }
}

int32_t RValue_ToInt32(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt32(v->real);
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (!text) return 0;
        int32_t result = 0;
        if (String_ToInt32(text, &result)) return result;
        RaiseRuntimeError("unable to convert string \"%s\" to integer", text);
        return 0;
    }
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return v->v32;
    case VALUE_ARRAY:
        RaiseRuntimeError("I32 argument is array");
        return 0;
    case VALUE_UNDEFINED:
        RaiseRuntimeError("I32 argument is undefined");
        return 0;
    case VALUE_OBJECT:
        if (IsInstance(v->obj)) return InstanceId(v->obj);
        RaiseRuntimeError("I32 argument incorrect type %d", RValue_Kind(v));
        return 0;
    case VALUE_UNSET:
        RaiseRuntimeError("I32 argument is unset");
        return 0;
    default:
        RaiseRuntimeError("I32 argument incorrect type %d", RValue_Kind(v));
        return 0;
    }
}

int64_t RValue_ToInt64(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt64(v->real);
    case VALUE_STRING: {
        // A string without text converts to 0 quietly, as for the other integer conversions.
        const char* text = StringText(v);
        if (!text) return 0;
        int64_t result = 0;
        if (String_ToInt64(text, &result)) return result;
        RaiseRuntimeError("unable to convert string \"%s\" to int64", text);
        return 0;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        return v->v64;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_ARRAY:
        RaiseRuntimeError("INT64 argument is array");
        return 0;
    case VALUE_UNDEFINED:
        RaiseRuntimeError("I64 argument is undefined");
        return 0;
    case VALUE_OBJECT:
        if (IsInstance(v->obj)) return InstanceId(v->obj);
        RaiseRuntimeError("I64 argument incorrect type %d", RValue_Kind(v));
        return 0;
    case VALUE_UNSET:
        RaiseRuntimeError("I64 argument is unset");
        return 0;
    default:
        RaiseRuntimeError("I64 argument incorrect type %d", RValue_Kind(v));
        return 0;
    }
}

double RValue_ToReal(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real;
    case VALUE_STRING: {
        const char* text = StringText(v);
        if (!text) return 0.0;
        double result = 0.0;
        if (String_ParseNumber(text, &result)) return result;
        RaiseRuntimeError("unable to convert string \"%s\" to number", text);
        return 0.0;
    }
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        return static_cast<double>(v->v64);
    case VALUE_OBJECT:
        if (IsInstance(v->obj)) return InstanceId(v->obj);
        RaiseRuntimeError("REAL argument incorrect type %s", RValue_KindName(v));
        return 0.0;
    case VALUE_UNSET:
        RaiseRuntimeError("REAL argument is unset");
        return 0.0;
    default:
        RaiseRuntimeError("REAL argument incorrect type %s", RValue_KindName(v));
        return 0.0;
    }
}

void* RValue_ToPointer(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return reinterpret_cast<void*>(static_cast<intptr_t>(Real_ToInt64(v->real)));
    case VALUE_STRING: {
        const char* text = StringText(v);
        return text ? reinterpret_cast<void*>(static_cast<intptr_t>(std::strtoll(text, nullptr, 16))) : nullptr;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
        return v->ptr;
    case VALUE_INT32:
    case VALUE_REF:
        return reinterpret_cast<void*>(static_cast<intptr_t>(v->v32));
    case VALUE_UNDEFINED:
        RaiseRuntimeError("PTR argument is undefined");
        return nullptr;
    case VALUE_UNSET:
        RaiseRuntimeError("PTR argument is unset");
        return nullptr;
    default:
        RaiseRuntimeError("PTR argument incorrect type %d", RValue_Kind(v));
        return nullptr;
    }
}

int64_t RValue_ToHash(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        return v->str ? Crc32String(v->str->text) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_INT32:
        return v->v32;
    case VALUE_UNSET:
        RaiseRuntimeError("HASH argument is unset");
        return 0;
    default:
        return v->v64;
    }
}

int32_t RValue_ToHash32(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        return Real_ToInt32(v->real);
    case VALUE_STRING:
        return v->str ? static_cast<int32_t>(Crc32String(v->str->text)) : 0;
    case VALUE_ARRAY:
        return v->arr ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(v->arr->items)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        RaiseRuntimeError("HASH argument is unset");
        return 0;
    default:
        return v->v32;
    }
}

VXObjectBase* RValue_GetInstance(const RValue* v) {
    switch (v->kind) { // the whole kind word, on purpose
    case VALUE_OBJECT:
        return v->obj;
    case VALUE_REF: {
        int32_t tag = Ref_Tag(v->v64);
        if (tag != REFTAG_OBJECT && tag != REFTAG_INSTANCE) return nullptr;
        return Instance_FindByIdOrObject(RValue_ToInt64(v));
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return Instance_FindByIdOrObject(RValue_ToInt64(v));
    default:
        return nullptr;
    }
}

const char* RValue_KindNameOf(uint32_t kind) {
    switch (kind & RVALUE_KIND_MASK) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT: return "struct";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_REF: return "ref";
    default: return "unknown";
    }
}

const char* RValue_KindName(const RValue* v) {
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_METHOD) return "method";
    return RValue_KindNameOf(v->kind);
}

// ---------------------------------------------------------------------------------------------
// Binary form

static void WriteTyped(IBuffer* buffer, int32_t type, RValue* scratch) {
    buffer->Write(type, scratch);
    RValue_Release(scratch);
}

// Arrays nested deeper than the value records go are written, and read back, as empty arrays:
// an array that holds itself must not recurse forever, nor a damaged save exhaust the stack.
static void WriteToBuffer(const RValue* v, IBuffer* buffer, int32_t depth) {
    RValue scratch;
    scratch.flags = 0;
    RValue_InitReal(&scratch, static_cast<double>(v->kind));
    WriteTyped(buffer, eBuffer_U32, &scratch);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(&scratch, v->real);
        WriteTyped(buffer, eBuffer_F64, &scratch);
        break;
    case VALUE_STRING:
        RValue_InitString(&scratch, RValue_StringOrEmpty(v));
        WriteTyped(buffer, eBuffer_String, &scratch);
        break;
    case VALUE_ARRAY:
        if (v->arr) {
            int32_t n = depth < VALUE_RECORD_MAX_DEPTH ? v->arr->length : 0;
            RValue_InitReal(&scratch, n);
            WriteTyped(buffer, eBuffer_S32, &scratch);
            for (int32_t i = 0; i < n; ++i) WriteToBuffer(&v->arr->items[i], buffer, depth + 1);
        }
        break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        RValue_InitInt64(&scratch, v->v64);
        WriteTyped(buffer, eBuffer_U64, &scratch);
        break;
    case VALUE_INT32:
        RValue_InitReal(&scratch, v->v32);
        WriteTyped(buffer, eBuffer_S32, &scratch);
        break;
    default:
        break;
    }
}

// A failed read leaves the scratch value undefined, whose conversions give 0 quietly enough
// for a truncated buffer: the value simply ends.
static bool ReadTyped(IBuffer* buffer, int32_t type, RValue* scratch) {
    return buffer->Read(type, scratch) == 0;
}

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer) { WriteToBuffer(v, buffer, 0); }

static void ReadFromBuffer(RValue* v, IBuffer* buffer, int32_t depth) {
    RValue_Release(v);
    RValue scratch;
    scratch.flags = 0;
    RValue_InitUndefined(&scratch);
    v->v64 = 0;
    if (!ReadTyped(buffer, eBuffer_S32, &scratch)) {
        v->kind = VALUE_UNDEFINED;
        return;
    }
    v->kind = static_cast<uint32_t>(scratch.v32);
    uint32_t kind = v->kind & RVALUE_KIND_MASK;
    if (kind > VALUE_REF) {
        v->v64 = 0;
        return;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (ReadTyped(buffer, eBuffer_F64, &scratch)) v->real = scratch.real;
        break;
    case VALUE_STRING:
        v->kind = VALUE_UNDEFINED;
        if (ReadTyped(buffer, eBuffer_String, &scratch)) RValue_SetString(v, RValue_StringOrEmpty(&scratch));
        else RValue_SetString(v, "");
        break;
    case VALUE_ARRAY: {
        v->kind = VALUE_UNDEFINED;
        int32_t n = ReadTyped(buffer, eBuffer_S32, &scratch) ? scratch.v32 : 0;
        // A count the remaining bytes cannot hold is a damaged buffer: each value needs at least
        // its 4-byte kind word.
        int32_t left = buffer->m_Size - buffer->m_Position;
        if (n < 0 || n > left / 4 || depth >= VALUE_RECORD_MAX_DEPTH) n = 0;
        if (RValue_MakeNewArray(v)) GC_WriteBarrier(GC_CurrentContainer(), v->arr->owner);
        // Sizing by the last element gives exactly n items; nested reads never move them.
        if (n > 0 && RValueArray_ElementForWrite(v, n - 1))
            for (int32_t i = 0; i < n; ++i) ReadFromBuffer(&v->arr->items[i], buffer, depth + 1);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        if (ReadTyped(buffer, eBuffer_U64, &scratch)) v->v64 = scratch.v64;
        break;
    case VALUE_INT32:
        if (ReadTyped(buffer, eBuffer_S32, &scratch)) v->v32 = scratch.v32;
        break;
    default:
        break;
    }
    RValue_Release(&scratch);
}

void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer) { ReadFromBuffer(v, buffer, 0); }
