#pragma once
// RValue: the 16-byte value of all script data. Strings and arrays are reference-counted,
// objects are owned by the collector. A value of a reference-holding kind (string, array,
// object) is released before every overwrite.
#include <cstdint>

struct RValueString;
struct RValueArray;
class VXObjectBase;
class CInstance;
class IBuffer;

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t RVALUE_KIND_MASK = 0xFFFFFF;
// Flags bit 3 on a pointer value: the value owns its target (see RValue_ReleasePayload).
constexpr uint32_t RVALUE_FLAG_OWNS_POINTER = 8;

struct RValue {
    union {
        double real;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RValueString* str;
        RValueArray* arr;
        VXObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind; // kind in the low 24 bits
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes; arrays of values have a 16-byte stride");

// A pointer value with RVALUE_FLAG_OWNS_POINTER points at one of these.
class RValueOwnedTarget {
public:
    virtual ~RValueOwnedTarget() = default;
};

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & RVALUE_KIND_MASK; }
// String, array and object hold a reference.
inline bool RValue_KindHoldsRef(uint32_t kind) { return ((1u << (kind & 31)) & 0x46u) != 0; }
inline bool RValue_HoldsRef(const RValue* v) { return RValue_KindHoldsRef(v->kind); }

// Lifetime and copying.
void RValue_ReleasePayload(RValue* v);
inline void RValue_Release(RValue* v) {
    if (RValue_HoldsRef(v)) RValue_ReleasePayload(v);
}
inline void RValue_Destroy(RValue* v) { RValue_Release(v); }
inline void RValue_ReleaseTemp(RValue* v) { RValue_Release(v); }
void RValue_CopyRefPayload(RValue* dst, const RValue* src);
// dst's old reference must already be released.
void RValue_Copy(RValue* dst, const RValue* src);
// Copy construction into raw storage.
void RValue_CopyInit(RValue* dst, const RValue* src);
inline void RValue_CopyInitRet(RValue* dst, const RValue* src) { RValue_CopyInit(dst, src); }
void RValue_AssignSlow(RValue* dst, const RValue* src);
// Values that hold no reference (undefined aside, which may hint the collector) copy as two words.
inline void RValue_Assign(RValue* dst, const RValue* src) {
    if (!RValue_HoldsRef(dst) && !RValue_HoldsRef(src) && RValue_Kind(src) != VALUE_UNDEFINED) {
        *dst = *src;
        return;
    }
    RValue_AssignSlow(dst, src);
}
inline void RValue_AssignFrom(RValue* dst, const RValue* src) { RValue_Assign(dst, src); }

// Constructors into raw storage: release nothing, leave flags as they are.
inline void RValue_InitReal(RValue* v, double d) {
    v->real = d;
    v->kind = VALUE_REAL;
}
inline void RValue_InitInt(RValue* v, int i) { RValue_InitReal(v, static_cast<double>(i)); }
inline void RValue_InitInt32(RValue* v, int32_t i) {
    v->v32 = i;
    v->kind = VALUE_INT32;
}
inline void RValue_InitInt64(RValue* v, int64_t i) {
    v->v64 = i;
    v->kind = VALUE_INT64;
}
inline void RValue_InitBool(RValue* v, int b) {
    v->real = (b & 0xFF) ? 1.0 : 0.0;
    v->kind = VALUE_BOOL;
}
inline void RValue_InitUnset(RValue* v) {
    v->v64 = 0;
    v->kind = VALUE_UNSET;
}
inline void RValue_InitUndefined(RValue* v) {
    v->v64 = 0;
    v->kind = VALUE_UNDEFINED;
}
inline void RValue_InitObject(RValue* v, VXObjectBase* o) {
    v->obj = o;
    v->kind = VALUE_OBJECT;
}

// Setters: release the old reference, then write kind and payload.
inline void RValue_AssignReal(RValue* v, double d) {
    RValue_Release(v);
    RValue_InitReal(v, d);
}
inline void RValue_AssignInt(RValue* v, int i) { RValue_AssignReal(v, static_cast<double>(i)); }
inline void RValue_AssignInt_Alt(RValue* v, int i) { RValue_AssignInt(v, i); }
inline void RValue_AssignFloat(RValue* v, float f) { RValue_AssignReal(v, static_cast<double>(f)); }
inline void RValue_AssignInt64(RValue* v, int64_t i) {
    RValue_Release(v);
    RValue_InitInt64(v, i);
}
inline void RValue_AssignBool(RValue* v, int b) {
    RValue_Release(v);
    RValue_InitBool(v, b);
}
inline void RValue_AssignUndefined(RValue* v) {
    RValue_Release(v);
    RValue_InitUndefined(v);
}
// Reports the new reference to the write barrier with the current container.
void RValue_AssignObject(RValue* v, VXObjectBase* o);

// Conversions. A bad value is reported through RaiseRuntimeError; when that returns (errors
// suppressed) the answer is 0, false, 0.0 or null.
bool RValue_ToBool(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
double RValue_ToReal(const RValue* v);
void* RValue_ToPointer(const RValue* v);
int64_t RValue_ToHash(const RValue* v);
int32_t RValue_ToHash32(const RValue* v);
VXObjectBase* RValue_GetInstance(const RValue* v);
const char* RValue_KindName(const RValue* v);
const char* RValue_KindNameOf(uint32_t kind);

inline double RValue_AsReal(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }
inline bool RValue_AsBool(const RValue* v) { return RValue_ToBool(v); }
inline bool RValue_TestBool(const RValue* v) { return RValue_ToBool(v); }
inline int32_t RValue_AsInt32(const RValue* v) { return RValue_ToInt32(v); }
inline int64_t RValue_AsInt64(const RValue* v) { return RValue_ToInt64(v); }
inline int64_t RValue_AsInt64_Alt(const RValue* v) { return RValue_ToInt64(v); }

// The numeric helpers behind the real conversions, exposed for the operators and getters:
// truncation toward zero, INT32_MIN for NaN and reals outside the int32 range.
int32_t Real_ToInt32(double d);
// NaN gives 0; infinities and finite reals beyond the int64 range saturate.
int64_t Real_ToInt64(double d);

// Binary form used by instance and global-variable saves.
void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);
void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);
