// Argument getters: accepted kinds, results and the exact messages.
#include <cmath>
#include <string>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Nursery.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "runner/Files/Base/InstanceTestUtil.h"

namespace {
class ArgsTest : public InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        entry = {"test_fn", nullptr, -1};
        CurrentBuiltin = &entry;
    }
    void TearDown() override {
        CurrentBuiltin = nullptr;
        InstanceTest::TearDown();
    }
    BuiltinFunctionEntry entry;
};

struct Str : Value {
    explicit Str(const char* text) { RValue_SetString(&v, text); }
};
struct Num : Value {
    explicit Num(double d) { RValue_InitReal(&v, d); }
};
struct Ref : Value {
    Ref(int32_t tag, uint32_t index) {
        v.v64 = Ref_MakePayload(tag, index);
        v.kind = VALUE_REF;
    }
};
} // namespace

TEST_F(ArgsTest, NumericGetters) {
    Num big(4294967296.0 + 5);
    Str s42("42"), neg("-3"), word("abc");
    EXPECT_EQ(Arg_GetInt32(&big.v, 0), 5);
    EXPECT_EQ(Arg_GetInt32(&s42.v, 0), 42);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetInt32(&neg.v, 0); }),
              "test_fn argument 1 incorrect type (string) expecting a Number (VXGI32)");
    EXPECT_EQ(Arg_GetFloat(&neg.v, 0), -3.0f);
    EXPECT_EQ(Arg_GetReal(&s42.v, 0), 42.0);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetReal(&word.v, 0); }),
              "test_fn argument 1 incorrect type (string) expecting a Number (VXGR)");

    CInstance* instance = NewInstance(100007, -1);
    Value inst;
    RValue_InitObject(&inst.v, instance);
    Value args[2];
    RValue_InitReal(&args[0].v, 1);
    RValue_InitObject(&args[1].v, instance);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetReal(&args[0].v, 1); }),
              std::string("test_fn argument 2 incorrect type (") + RValue_KindName(&inst.v) + ") expecting a Number (VXGR)");
    EXPECT_EQ(Arg_GetInt32(&inst.v, 0), 100007);
    EXPECT_EQ(Arg_GetNumber(&inst.v, 0), 100007);
    EXPECT_EQ(Arg_GetFloat(&inst.v, 0), 100007.0f);

    Num minus(-1);
    EXPECT_EQ(Arg_GetUInt32(&minus.v, 0), 0xFFFFFFFFu);
    ErrorSuppressed = true;
    EXPECT_EQ(Arg_GetInt32(&word.v, 0), 0);
    EXPECT_EQ(Arg_GetNumberOrPointer(&word.v, 0), -1);
    ErrorSuppressed = false;
}

TEST_F(ArgsTest, BoolStringPointerAndStruct) {
    Num half(0.5);
    Value undef, nanBool;
    RValue_InitUndefined(&undef.v);
    RValue_InitReal(&nanBool.v, std::nan(""));
    nanBool.v.kind = VALUE_BOOL;
    EXPECT_FALSE(Arg_GetBool(&half.v, 0));
    EXPECT_FALSE(Arg_GetBool(&undef.v, 0));
    EXPECT_TRUE(Arg_GetBool(&nanBool.v, 0));
    Str text("t");
    EXPECT_EQ(ErrorFrom([&] { Arg_GetBool(&text.v, 0); }),
              "test_fn argument 1 incorrect type (string) expecting a Boolean (VXGB)");

    EXPECT_STREQ(Arg_GetString(&undef.v, 0), "undefined");
    Value i64;
    RValue_InitInt64(&i64.v, 5);
    EXPECT_STREQ(Arg_GetString(&i64.v, 0), "5");
    EXPECT_EQ(ErrorFrom([&] { Arg_GetPointer(&i64.v, 0); }),
              "test_fn argument 1 incorrect type (int64) expecting a Pointer");

    Value st;
    RValue_NewPlainStruct(&st.v);
    EXPECT_EQ(Arg_GetStruct(&st.v, 0), st.v.obj);
    Value inst;
    RValue_InitObject(&inst.v, NewInstance(100001, -1));
    EXPECT_EQ(ErrorFrom([&] { Arg_GetStruct(&inst.v, 0); }), "test_fn argument 1 cannot be an instance");
    EXPECT_EQ(ErrorFrom([&] { Arg_GetStruct(&i64.v, 0); }),
              "test_fn argument 1 incorrect type (int64) needs to be a struct");
}

TEST_F(ArgsTest, ArrayAndCallableMessagesPrintTheIndexItself) {
    Num n(1);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetArray(&n.v, 0, false); }), "test_fn :: argument 0 is not an array");
    Value arr;
    RValue_MakeNewArray(&arr.v);
    arr.v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(Arg_GetArray(&arr.v, 0, false), arr.v.arr);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetArray(&arr.v, 0, true); }), "test_fn :: argument 0 cannot be an immutable array");
    Str s("f");
    EXPECT_EQ(ErrorFrom([&] { Arg_GetCallable(&s.v, 0, nullptr, nullptr); }),
              "test_fn :: argument 0 is neither a method or a function");
    Num none(999999);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetCallable(&none.v, 0, nullptr, nullptr); }),
              "test_fn :: argument 0 is neither a method or a function");
}

TEST_F(ArgsTest, ReferencesAreCheckedByTagAndRange) {
    Ref map(0x2000002, 3), list(0x2000001, 7);
    Value undef;
    Num plain(4);
    RValue_InitUndefined(&undef.v);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetRefOrIndex(&map.v, 0, 0x2000001, false); }),
              "test_fn argument 1 incorrect type (ds_map) expecting a ds_list");
    EXPECT_EQ(ErrorFrom([&] { Arg_GetRefOrIndex(&undef.v, 0, 0x2000001, false); }),
              "test_fn argument 1 incorrect type (undefined) expecting a ds_list");
    EXPECT_EQ(Arg_GetRefOrIndex(&map.v, 0, 0x2000001, true), -1) << "quiet";
    EXPECT_EQ(Arg_GetRefOrIndex(&plain.v, 0, 0x2000001, false), 4);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetRefIndex(&list.v, 0, 0x2000001, 7, nullptr, false, false); }),
              "test_fn argument 1 invalid reference to (ds_list) - requested 7 max is 7");
    void* table[8] = {};
    table[4] = &table;
    EXPECT_EQ(Arg_GetRefIndex(&plain.v, 0, 0x2000001, 8, table, false, false), 4);
    Num three(3);
    EXPECT_EQ(ErrorFrom([&] { Arg_GetRefIndex(&three.v, 0, 0x2000001, 8, table, false, false); }),
              "test_fn argument 1 invalid reference to (ds_list) - requested 3 max is 8");
    EXPECT_EQ(ErrorFrom([&] { Arg_GetRefIndexChecked(&three.v, 0, 0x2000001, [](int32_t i) { return i == 4; }, false, false); }),
              "test_fn argument 1 invalid reference to (ds_list) - requested 3");
    CurrentBuiltin = nullptr;
    EXPECT_EQ(ErrorFrom([&] { RequireInstanceSelf(nullptr); }), "Unknown Function() must be called in an instance context");
}
