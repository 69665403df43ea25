#include <cmath>
#include <limits>

#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Support/Support_Crc32.h"
#include "runner/RuntimeFixture.h"

namespace {

class ValueTest : public RuntimeTest {};

void MakeReal(RValue* v, double d) {
    v->flags = 0;
    RValue_InitReal(v, d);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST_F(ValueTest, LayoutAndReferenceKinds) {
    EXPECT_EQ(sizeof(RValue), 16u);
    for (uint32_t kind = 0; kind <= VALUE_REF; ++kind)
        EXPECT_EQ(RValue_KindHoldsRef(kind), kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT)
            << kind;
    EXPECT_FALSE(RValue_KindHoldsRef(VALUE_UNSET));
}

TEST_F(ValueTest, ConstructorsAndSetters) {
    Value v;
    v.v.flags = 0x1234;
    RValue_InitBool(&v.v, 0x100); // only the low byte counts
    EXPECT_EQ(v.v.kind, VALUE_BOOL);
    EXPECT_EQ(v.v.real, 0.0);
    EXPECT_EQ(v.v.flags, 0x1234u);
    RValue_InitInt(&v.v, 7);
    EXPECT_EQ(v.v.kind, VALUE_REAL);
    EXPECT_EQ(v.v.real, 7.0);
    RValue_SetString(&v.v, "text");
    RValueString* record = v.v.str;
    record->refCount++; // keep the record to observe the setter's release
    RValue_AssignFloat(&v.v, 1.5f);
    EXPECT_EQ(record->refCount, 1);
    EXPECT_EQ(v.v.real, 1.5);
    RValue_AssignInt64(&v.v, -5);
    EXPECT_EQ(v.v.kind, VALUE_INT64);
    EXPECT_EQ(v.v.v64, -5);
    RValue tmp;
    tmp.kind = VALUE_STRING;
    tmp.str = record;
    RValue_Release(&tmp);
}

struct ConversionCase {
    const char* name;
    void (*make)(RValue*);
    bool asBool;
    int32_t asInt32;
    int64_t asInt64;
    double asReal;
    bool numeric = true; // false: the text is no number, and only the bool conversion applies
};

const ConversionCase kConversions[] = {
    {"real 2.7", [](RValue* v) { MakeReal(v, 2.7); }, true, 2, 2, 2.7},
    {"real -2.7", [](RValue* v) { MakeReal(v, -2.7); }, false, -2, -2, -2.7},
    {"real 0.5", [](RValue* v) { MakeReal(v, 0.5); }, false, 0, 0, 0.5},
    {"real 3e9", [](RValue* v) { MakeReal(v, 3e9); }, true, INT32_MIN, 3000000000LL, 3e9},
    {"real NaN", [](RValue* v) { MakeReal(v, kNaN); }, false, INT32_MIN, 0, kNaN},
    {"real -inf", [](RValue* v) { MakeReal(v, -kInf); }, false, INT32_MIN, INT64_MIN, -kInf},
    {"real +inf", [](RValue* v) { MakeReal(v, kInf); }, true, INT32_MIN, INT64_MAX, kInf},
    {"real 1e30", [](RValue* v) { MakeReal(v, 1e30); }, true, INT32_MIN, INT64_MAX, 1e30},
    {"bool", [](RValue* v) { RValue_InitBool(v, 1); }, true, 1, 1, 1.0},
    {"int32 -3", [](RValue* v) { RValue_InitInt32(v, -3); }, false, -3, -3, -3.0},
    {"int64 big", [](RValue* v) { RValue_InitInt64(v, 0x100000005LL); }, true, 5, 0x100000005LL, 4294967301.0},
    {"ref", [](RValue* v) { v->kind = VALUE_REF; v->v64 = Ref_MakePayload(0x2000002, 9); }, true, 9, 9, 9.0},
    {"ptr", [](RValue* v) { v->kind = VALUE_PTR; v->v64 = 0x10; }, true, 0x10, 0x10, 0.0},
    {"string TRUE", [](RValue* v) { RValue_InitString(v, "TRUE"); }, true, 0, 0, 0.0, false},
    {"string 0.7", [](RValue* v) { RValue_InitString(v, "0.7"); }, true, 0, 0, 0.7, false},
    {"string 42", [](RValue* v) { RValue_InitString(v, "42"); }, true, 42, 42, 42.0},
    {"string false", [](RValue* v) { RValue_InitString(v, "false"); }, false, 0, 0, 0.0, false},
    {"null string record", [](RValue* v) { v->kind = VALUE_STRING; v->str = nullptr; }, false, 0, 0, 0.0},
};

TEST_F(ValueTest, ConversionsOfGoodValues) {
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.name);
        Value v;
        c.make(&v.v);
        EXPECT_EQ(RValue_ToBool(&v.v), c.asBool);
        if (!c.numeric) continue;
        if (RValue_Kind(&v.v) != VALUE_PTR) {
            double real = RValue_ToReal(&v.v);
            EXPECT_TRUE(real == c.asReal || (std::isnan(real) && std::isnan(c.asReal)));
        }
        EXPECT_EQ(RValue_ToInt32(&v.v), c.asInt32);
        EXPECT_EQ(RValue_ToInt64(&v.v), c.asInt64);
    }
}

struct ErrorCase {
    const char* name;
    void (*make)(RValue*);
    void (*convert)(const RValue*);
    const char* message;
};

const ErrorCase kErrors[] = {
    {"bool of yes", [](RValue* v) { RValue_InitString(v, "yes"); }, [](const RValue* v) { RValue_ToBool(v); },
     "unable to convert string \"yes\" to bool"},
    {"bool of array", [](RValue* v) { RValue_InitUndefined(v); RValueArray_ElementForWrite(v, 0); },
     [](const RValue* v) { RValue_ToBool(v); }, "bool argument is array"},
    {"bool of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToBool(v); },
     "bool argument is unset"},
    {"bool of vec3", [](RValue* v) { v->kind = VALUE_VEC3; }, [](const RValue* v) { RValue_ToBool(v); },
     "bool argument incorrect type 4"},
    {"int32 of text", [](RValue* v) { RValue_InitString(v, "12abc"); }, [](const RValue* v) { RValue_ToInt32(v); },
     "unable to convert string \"12abc\" to integer"},
    {"int32 of undefined", [](RValue* v) { RValue_InitUndefined(v); }, [](const RValue* v) { RValue_ToInt32(v); },
     "I32 argument is undefined"},
    {"int32 of array", [](RValue* v) { RValue_InitUndefined(v); RValueArray_ElementForWrite(v, 0); },
     [](const RValue* v) { RValue_ToInt32(v); }, "I32 argument is array"},
    {"int32 of struct", [](RValue* v) { RValue_InitObject(v, new VXObjectBase()); },
     [](const RValue* v) { RValue_ToInt32(v); }, "I32 argument incorrect type 6"},
    {"int32 of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToInt32(v); },
     "I32 argument is unset"},
    {"int64 of text", [](RValue* v) { RValue_InitString(v, "x"); }, [](const RValue* v) { RValue_ToInt64(v); },
     "unable to convert string \"x\" to int64"},
    {"int64 of array", [](RValue* v) { RValue_InitUndefined(v); RValueArray_ElementForWrite(v, 0); },
     [](const RValue* v) { RValue_ToInt64(v); }, "INT64 argument is array"},
    {"int64 of undefined", [](RValue* v) { RValue_InitUndefined(v); }, [](const RValue* v) { RValue_ToInt64(v); },
     "I64 argument is undefined"},
    {"int64 of null", [](RValue* v) { v->kind = VALUE_NULL; }, [](const RValue* v) { RValue_ToInt64(v); },
     "I64 argument incorrect type 12"},
    {"int64 of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToInt64(v); },
     "I64 argument is unset"},
    {"real of text", [](RValue* v) { RValue_InitString(v, "abc"); }, [](const RValue* v) { RValue_ToReal(v); },
     "unable to convert string \"abc\" to number"},
    {"real of undefined", [](RValue* v) { RValue_InitUndefined(v); }, [](const RValue* v) { RValue_ToReal(v); },
     "REAL argument incorrect type undefined"},
    {"real of ptr", [](RValue* v) { v->kind = VALUE_PTR; v->ptr = nullptr; },
     [](const RValue* v) { RValue_ToReal(v); }, "REAL argument incorrect type ptr"},
    {"real of struct", [](RValue* v) { RValue_InitObject(v, new VXObjectBase()); },
     [](const RValue* v) { RValue_ToReal(v); }, "REAL argument incorrect type struct"},
    {"real of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToReal(v); },
     "REAL argument is unset"},
    {"ptr of undefined", [](RValue* v) { RValue_InitUndefined(v); }, [](const RValue* v) { RValue_ToPointer(v); },
     "PTR argument is undefined"},
    {"ptr of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToPointer(v); },
     "PTR argument is unset"},
    {"ptr of null", [](RValue* v) { v->kind = VALUE_NULL; }, [](const RValue* v) { RValue_ToPointer(v); },
     "PTR argument incorrect type 12"},
    {"hash of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToHash(v); },
     "HASH argument is unset"},
    {"hash32 of unset", [](RValue* v) { RValue_InitUnset(v); }, [](const RValue* v) { RValue_ToHash32(v); },
     "HASH argument is unset"},
};

TEST_F(ValueTest, ConversionErrorsAreReportedVerbatim) {
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.name);
        Value v;
        c.make(&v.v);
        EXPECT_EQ(ErrorFrom([&] { c.convert(&v.v); }), c.message);
    }
}

TEST_F(ValueTest, SuppressedErrorsGiveZeroAndSetTheFlag) {
    ErrorSuppressed = true;
    Value v;
    RValue_InitString(&v.v, "nope");
    EXPECT_FALSE(RValue_ToBool(&v.v));
    EXPECT_TRUE(ErrorOccurred);
    ErrorOccurred = false;
    EXPECT_EQ(RValue_ToInt64(&v.v), 0);
    EXPECT_EQ(RValue_ToReal(&v.v), 0.0);
    EXPECT_TRUE(ErrorOccurred);
}

TEST_F(ValueTest, InstancesConvertToTheirId) {
    Value v;
    RValue_InitObject(&v.v, new CInstance(100042));
    EXPECT_EQ(RValue_ToInt32(&v.v), 100042);
    EXPECT_EQ(RValue_ToInt64(&v.v), 100042);
    EXPECT_EQ(RValue_ToReal(&v.v), 100042.0);
    EXPECT_EQ(RValue_GetInstance(&v.v), v.v.obj);
}

TEST_F(ValueTest, GetInstanceOnlyForTargets) {
    Value v;
    v.v.kind = VALUE_REF;
    v.v.v64 = Ref_MakePayload(0x2000002, 1); // a ds_map is no target
    EXPECT_EQ(RValue_GetInstance(&v.v), nullptr);
    v.v.kind = VALUE_OBJECT | 0x1000000; // upper kind bits set: not an object value
    v.v.obj = nullptr;
    EXPECT_EQ(RValue_GetInstance(&v.v), nullptr);
}

TEST_F(ValueTest, KindNames) {
    Value v;
    RValue_InitObject(&v.v, new VXObjectBase(OBJECT_KIND_METHOD));
    EXPECT_STREQ(RValue_KindName(&v.v), "method");
    RValue_InitObject(&v.v, new VXObjectBase(OBJECT_KIND_STRUCT));
    EXPECT_STREQ(RValue_KindName(&v.v), "struct");
    RValue_InitUnset(&v.v);
    EXPECT_STREQ(RValue_KindName(&v.v), "unknown");
    EXPECT_STREQ(RValue_KindNameOf(VALUE_REAL), "number");
    EXPECT_STREQ(RValue_KindNameOf(VALUE_REF), "ref");
    EXPECT_STREQ(RValue_KindNameOf(99), "unknown");
}

TEST_F(ValueTest, AssignToItselfKeepsTheCount) {
    Value v;
    RValue_SetString(&v.v, "same");
    RValue_Assign(&v.v, &v.v);
    EXPECT_EQ(v.v.str->refCount, 1);
    EXPECT_STREQ(v.v.str->text, "same");
}

TEST_F(ValueTest, AssignElementOverTheArrayThatHoldsIt) {
    Value holder;
    RValue* element = RValueArray_ElementForWrite(&holder.v, 0);
    RValue_SetString(element, "inner");
    RValueString* record = element->str;
    RValue_Assign(&holder.v, element);
    EXPECT_EQ(RValue_Kind(&holder.v), VALUE_STRING);
    EXPECT_EQ(holder.v.str, record);
    EXPECT_EQ(record->refCount, 2); // the element and the variable
}

TEST_F(ValueTest, UndefinedOverAnObjectRaisesTheTouchedHint) {
    VXObjectBase* old = new VXObjectBase();
    old->m_generation = 3;
    Value v, undefined, real;
    RValue_InitReal(&real.v, 1.0);
    RValue_InitObject(&v.v, old);
    RValue_Release(&v.v);
    RValue_Copy(&v.v, &real.v);
    EXPECT_EQ(GC_TouchedGenerationHint(), -1);
    RValue_InitObject(&v.v, old);
    RValue_Release(&v.v);
    RValue_Copy(&v.v, &undefined.v);
    EXPECT_EQ(GC_TouchedGenerationHint(), 3);
}

TEST_F(ValueTest, OwnedPointerIsDeletedOnlyThroughReleasePayload) {
    static int deleted = 0;
    struct Target : RValueOwnedTarget {
        ~Target() override { ++deleted; }
    };
    deleted = 0;
    RValue v;
    v.kind = VALUE_PTR;
    v.flags = RVALUE_FLAG_OWNS_POINTER;
    v.ptr = new Target();
    RValue_Release(&v);
    EXPECT_EQ(deleted, 0);
    RValue_ReleasePayload(&v);
    EXPECT_EQ(deleted, 1);
}

TEST_F(ValueTest, Hashes) {
    EXPECT_EQ(Crc32String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32String("abc"), ~0x352441C2u); // the usual CRC-32, without the final inversion
    Value v;
    v.v.kind = VALUE_STRING;
    v.v.str = nullptr;
    EXPECT_EQ(RValue_ToHash(&v.v), 0);
    EXPECT_EQ(RValue_ToHash32(&v.v), 0);
    RValue_SetString(&v.v, "abc");
    EXPECT_EQ(RValue_ToHash(&v.v), static_cast<int64_t>(~0x352441C2u));
    RValue_AssignUndefined(&v.v);
    EXPECT_EQ(RValue_ToHash(&v.v), 1);
    EXPECT_EQ(RValue_ToHash32(&v.v), 1);
    RValue_AssignReal(&v.v, 1.0);
    EXPECT_EQ(RValue_ToHash(&v.v), 0x3FF0000000000000LL); // the bit pattern
    EXPECT_EQ(RValue_ToHash32(&v.v), 1);
    RValue_InitInt32(&v.v, -4);
    EXPECT_EQ(RValue_ToHash(&v.v), -4);
}

TEST_F(ValueTest, PointerConversion) {
    Value v;
    RValue_SetString(&v.v, "ff");
    EXPECT_EQ(reinterpret_cast<intptr_t>(RValue_ToPointer(&v.v)), 255);
    RValue_AssignReal(&v.v, 12.9);
    EXPECT_EQ(reinterpret_cast<intptr_t>(RValue_ToPointer(&v.v)), 12);
}

TEST_F(ValueTest, BufferRoundTripOfEveryKind) {
    IBuffer buffer(1, eBuffer_Grow, 1);
    Value values[8];
    RValue_InitReal(&values[0].v, 2.5);
    RValue_InitBool(&values[1].v, 1);
    RValue_SetString(&values[2].v, "hello");
    RValue_SetString(RValueArray_ElementForWrite(&values[3].v, 1), "nested");
    RValue_InitInt32(RValueArray_ElementForWrite(&values[3].v, 0), 7);
    RValue_InitInt64(&values[4].v, -1234567890123LL);
    values[5].v.kind = VALUE_REF;
    values[5].v.v64 = Ref_MakePayload(0x8000001, 3);
    RValue_InitInt32(&values[6].v, -9);
    RValue_InitUndefined(&values[7].v);
    for (Value& v : values) RValue_WriteToBuffer(&v.v, &buffer);

    buffer.Seek(0, 0);
    Value read[8];
    for (Value& r : read) RValue_ReadFromBuffer(&r.v, &buffer);
    EXPECT_EQ(read[0].v.real, 2.5);
    EXPECT_EQ(read[1].v.kind, VALUE_BOOL);
    EXPECT_STREQ(RValue_StringOrEmpty(&read[2].v), "hello");
    ASSERT_EQ(RValue_Kind(&read[3].v), VALUE_ARRAY);
    ASSERT_EQ(read[3].v.arr->length, 2);
    EXPECT_EQ(read[3].v.arr->items[0].v32, 7);
    EXPECT_STREQ(RValue_StringOrEmpty(&read[3].v.arr->items[1]), "nested");
    EXPECT_EQ(read[4].v.v64, -1234567890123LL);
    EXPECT_EQ(read[5].v.v64, values[5].v.v64);
    EXPECT_EQ(read[6].v.v32, -9);
    EXPECT_EQ(read[7].v.kind, VALUE_UNDEFINED);
}

TEST_F(ValueTest, DamagedBufferReadsEndTheValue) {
    IBuffer buffer(1, eBuffer_Grow, 1);
    Value v;
    RValue_InitInt32(&v.v, VALUE_ARRAY);
    RValue_WriteToBuffer(&v.v, &buffer); // kind word "int32" ...
    buffer.Seek(0, 0);
    RValue bogus;
    bogus.flags = 0;
    RValue_InitReal(&bogus, 2); // ... overwritten by an array kind with a huge count
    buffer.Write(eBuffer_U32, &bogus);
    RValue_InitReal(&bogus, 1e9);
    buffer.Write(eBuffer_S32, &bogus);
    buffer.Seek(0, 0);
    Value read;
    RValue_ReadFromBuffer(&read.v, &buffer);
    ASSERT_EQ(RValue_Kind(&read.v), VALUE_ARRAY);
    EXPECT_EQ(read.v.arr->length, 0);

    IBuffer unknownKind(1, eBuffer_Grow, 1);
    RValue_InitReal(&bogus, 99);
    unknownKind.Write(eBuffer_U32, &bogus);
    unknownKind.Seek(0, 0);
    RValue_ReadFromBuffer(&read.v, &unknownKind);
    EXPECT_EQ(read.v.kind, 99u);
    EXPECT_EQ(read.v.v64, 0);
}

} // namespace
