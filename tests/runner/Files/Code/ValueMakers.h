#pragma once
// Makers of values for tables of cases: each fills raw storage.
#include <cstdint>
#include <limits>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"

namespace makers {

using Maker = void (*)(RValue*);

inline void Clear(RValue* v) {
    v->flags = 0;
    v->v64 = 0;
}
inline void Real(RValue* v, double d) {
    Clear(v);
    RValue_InitReal(v, d);
}
inline void Int32(RValue* v, int32_t i) {
    Clear(v);
    RValue_InitInt32(v, i);
}
inline void Int64(RValue* v, int64_t i) {
    Clear(v);
    RValue_InitInt64(v, i);
}
inline void Bool(RValue* v, bool b) {
    Clear(v);
    RValue_InitBool(v, b);
}
inline void String(RValue* v, const char* text) {
    Clear(v);
    RValue_InitString(v, text);
}
inline void Ref(RValue* v, int32_t tag, uint32_t index) {
    Clear(v);
    v->v64 = Ref_MakePayload(tag, index);
    v->kind = VALUE_REF;
}
inline void Undefined(RValue* v) {
    Clear(v);
    RValue_InitUndefined(v);
}
inline void Unset(RValue* v) {
    Clear(v);
    RValue_InitUnset(v);
}
inline void Null(RValue* v) {
    Clear(v);
    v->kind = VALUE_NULL;
}
inline void Ptr(RValue* v, void* p) {
    Clear(v);
    v->ptr = p;
    v->kind = VALUE_PTR;
}
// A string value with no record at all.
inline void MissingString(RValue* v) {
    Clear(v);
    v->kind = VALUE_STRING;
    v->str = nullptr;
}
// An array value over a new record of `n` reals 0 .. n-1.
inline void Array(RValue* v, int32_t n) {
    Clear(v);
    RValue_InitUndefined(v);
    for (int32_t i = n - 1; i >= 0; --i) {
        RValue* e = RValue_ArrayElementForWrite(v, i);
        RValue_AssignReal(e, i);
        GC_PopContainers(1);
    }
    if (n == 0) RValue_MakeNewArray(v);
}
// An object value over a new plain collected object (freed by the fixture).
inline void Object(RValue* v) {
    Clear(v);
    RValue_InitObject(v, new VXObjectBase(OBJECT_KIND_STRUCT));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace makers
