// Array built-ins: ranges and their warnings, storage leftovers, shared in-place changes, the
// access forms and their messages.
#include <deque>

#include "Files/Code/Code_Error.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

class ArrayBuiltinTest : public MathBuiltinTest {
protected:
    void TearDown() override {
        ErrorOnWarning = false;
        MathBuiltinTest::TearDown();
    }
};

TEST_F(ArrayBuiltinTest, RangesSelectAndWarn) {
    Value a, values;
    MakeReals(&a.v, {1, 2, 3});
    struct Case {
        const char* name;
        std::vector<double> args;  // after the array
        const char* expected;
    } cases[] = {
        {"array_contains", {2.000001}, "1"}, {"array_contains", {4}, "0"},
        {"array_contains", {3, 5}, "0"},      // offset past the end: warned
        {"array_contains", {1, -3}, "1"},     {"array_contains", {1, -4}, "0"},
        {"array_contains", {3, 1, 1}, "0"},   {"array_contains", {3, 2, -1}, "1"},
        {"array_get_index", {9}, "-1"},       {"array_get_index", {3, 0, -3}, "-1"},
        {"array_get_index", {3, -1, -3}, "2"},
    };
    for (const Case& c : cases) {
        std::vector<RValue*> args{&a.v};
        for (double d : c.args) args.push_back(R(d));
        int32_t index = -1;
        Function_Find(c.name, &index);
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(args.size()), index, args.data());
        EXPECT_EQ(Text(result.v), c.expected) << c.name;
    }
    Value five;
    MakeReals(&five.v, {5, 6, 5});
    Call("array_get_index", {&five.v, R(5), R(2), R(-3)});
    EXPECT_EQ(result.v.real, 2);
    ErrorOnWarning = true;
    EXPECT_EQ(ErrorFrom([&] { Call("array_contains", {&a.v, R(1), R(5)}); }),
              "array_contains :: index is not within the array bounds.\n");

    Value ones, pair, triple, empty;
    MakeReals(&ones.v, {1, 1});
    MakeReals(&pair.v, {1, 2});
    MakeReals(&triple.v, {1, 2, 2});
    MakeReals(&empty.v, {});
    Value yes;
    Bool(&yes.v, true);
    Call("array_contains_ext", {&ones.v, &pair.v, &yes.v});
    EXPECT_EQ(Text(result.v), "0");
    Call("array_contains_ext", {&triple.v, &pair.v, &yes.v});
    EXPECT_EQ(Text(result.v), "1");
    Call("array_contains_ext", {&ones.v, &pair.v});
    EXPECT_EQ(Text(result.v), "1");
    Call("array_contains_ext", {&ones.v, &empty.v});
    EXPECT_EQ(Text(result.v), "1");
}

TEST_F(ArrayBuiltinTest, EditingAndStorageLeftovers) {
    Value a;
    MakeReals(&a.v, {1, 2, 3});
    Call("array_delete", {&a.v, R(-1), R(1)});
    EXPECT_EQ(Text(a.v), "[ 1,2 ]");
    MakeReals(&a.v, {1, 2, 3});
    Call("array_delete", {&a.v, R(2), R(-2)});
    EXPECT_EQ(Text(a.v), "[ 1 ]");
    // That run ended the array: its slots were left undefined.
    Call("array_resize", {&a.v, R(3)});
    EXPECT_EQ(Text(a.v), "[ 1,undefined,undefined ]");
    // A delete that moves later elements down zero-fills the slot it vacates.
    MakeReals(&a.v, {1, 2, 3});
    Call("array_delete", {&a.v, R(0), R(1)});
    Call("array_resize", {&a.v, R(3)});
    EXPECT_EQ(Text(a.v), "[ 2,3,0 ]");

    MakeReals(&a.v, {1, 2, 3});
    Call("array_pop", {&a.v});
    EXPECT_EQ(result.v.real, 3);
    Call("array_resize", {&a.v, R(3)});
    EXPECT_EQ(Text(a.v), "[ 1,2,undefined ]");

    MakeReals(&a.v, {1, 2, 3});
    Call("array_shift", {&a.v});
    EXPECT_EQ(result.v.real, 1);
    Call("array_resize", {&a.v, R(3)});
    EXPECT_EQ(RValue_Kind(&a.v.arr->items[2]), VALUE_UNSET);
    // A write past the end within the capacity exposes the leftover too.
    Call("array_resize", {&a.v, R(0)});
    Call("array_set", {&a.v, R(1), R(9)});
    EXPECT_EQ(RValue_Kind(&a.v.arr->items[0]), VALUE_UNDEFINED);

    MakeReals(&a.v, {1, 2, 3});
    Value x;
    String(&x.v, "x");
    Call("array_insert", {&a.v, R(-1), &x.v});
    EXPECT_EQ(Text(a.v), "[ 1,2,\"x\",3 ]");
    MakeReals(&a.v, {1, 2, 3});
    Call("array_insert", {&a.v, R(10), &x.v});
    EXPECT_EQ(Text(a.v), "[ 1,2,3,0,0,0,0,0,0,0,\"x\" ]");

    Value empty;
    MakeReals(&empty.v, {});
    ErrorOnWarning = true;
    EXPECT_EQ(ErrorFrom([&] { Call("array_delete", {&empty.v, R(0), R(1)}); }),
              "array_delete :: index is not within the array bounds.\n");
    ErrorOnWarning = false;
    EXPECT_EQ(ErrorFrom([&] { Call("array_delete", {&empty.v, R(0)}); }), "array_delete :: takes 3 arguments.");
    EXPECT_EQ(ErrorFrom([&] { Call("array_insert", {&empty.v, R(0)}); }),
              "array_insert :: takes at least 3 arguments.");
    EXPECT_EQ(ErrorFrom([&] { Call("array_push", {R(1), R(2)}); }), "array_push :: argument 0 is not an array");

    MakeReals(&a.v, {1, 2, 3});
    Call("array_copy", {&a.v, R(1), &a.v, R(0), R(3)});
    EXPECT_EQ(Text(a.v), "[ 1,1,2,3 ]");
    EXPECT_EQ(ErrorFrom([&] { Call("array_copy", {&a.v, R(1), &a.v, R(0)}); }), "array_copy :: takes 5 arguments");
}

TEST_F(ArrayBuiltinTest, InPlaceChangesAreShared) {
    Value a, alias;
    MakeReals(&a.v, {1});
    RValue_Assign(&alias.v, &a.v);
    CowArrayMode = true;
    Call("array_push", {&a.v, R(2), R(3)});
    CowArrayMode = false;
    EXPECT_EQ(alias.v.arr, a.v.arr);
    EXPECT_EQ(Text(alias.v), "[ 1,2,3 ]");
    EXPECT_TRUE(a.v.arr->flags & ARRAY_FLAG_GROW_3_2);
}

TEST_F(ArrayBuiltinTest, AccessForms) {
    Value a, undefined;
    MakeReals(&a.v, {1, 2, 3});
    EXPECT_EQ(ErrorFrom([&] { Call("array_get", {&a.v, R(-1)}); }),
              "array_get :: Index [2147483647] out of range [3]");
    EXPECT_EQ(ErrorFrom([&] { Call("array_get", {R(1), R(0)}); }), "array_get :: argument 0 is not an array 0(00000000)");
    Call("array_get", {&a.v, R(2)});
    EXPECT_EQ(result.v.real, 3);
    EXPECT_EQ(ErrorFrom([&] { Call("array_set_post", {&a.v, R(3), R(7)}); }),
              "array_set_post :: variable Index [3] out of range [3]");
    EXPECT_EQ(Text(a.v), "[ 1,2,3 ]");
    Call("array_set_post", {&a.v, R(0), R(7)});
    EXPECT_EQ(result.v.real, 1);
    Call("array_set", {&a.v, R(3), R(4)});
    EXPECT_EQ(Text(a.v), "[ 7,2,3,4 ]");
    EXPECT_EQ(ErrorFrom([&] { Call("array_set", {&a.v, R(-1), R(4)}); }),
              "array_set :: variable Index [-1] out of range [4]");
    Call("array_set_pre", {&a.v, R(0), R(5)});
    EXPECT_EQ(result.v.real, 5);

    Value grid;
    MakeReals(&grid.v, {});
    Call("array_set_2D", {&grid.v, R(5), R(0), R(8)});
    EXPECT_EQ(Text(grid.v), "[ 0,0,0,0,0,[ 8 ] ]");
    Call("@@array_get_2D@@", {&grid.v, R(5), R(0)});
    EXPECT_EQ(result.v.real, 8);
    EXPECT_EQ(ErrorFrom([&] { Call("@@array_get_2D@@", {&grid.v, R(9), R(0)}); }),
              "array_get_2D :: first referenced entry is not an array");
    EXPECT_EQ(ErrorFrom([&] { Call("@@array_get_2D@@", {&grid.v, R(5), R(3)}); }),
              "array_get_2d :: variable Index [3] out of range [1]");
    EXPECT_EQ(ErrorFrom([&] { Call("array_set_2D_post", {&grid.v, R(5), R(1), R(2)}); }),
              "array_set_2d_post :: variable Index [1] out of range [1]");
    EXPECT_EQ(Text(grid.v), "[ 0,0,0,0,0,[ 8,2 ] ]");  // written before the error

    // A reference to an element, as compiled code passes it.
    Value byRef, yes;
    Bool(&yes.v, true);
    Call("@@array_get@@", {&grid.v, R(5), &yes.v});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_PTR);
    RValue_Assign(&byRef.v, &result.v);
    Call("array_set", {&byRef.v, R(0), R(1)});
    EXPECT_EQ(Text(grid.v), "[ 0,0,0,0,0,[ 1,2 ] ]");

    Call("array_length", {&undefined.v});
    EXPECT_EQ(result.v.real, 0);
    Value empty;
    MakeReals(&empty.v, {});
    Call("array_first", {&empty.v});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    Call("array_length_2d", {&grid.v, R(5)});
    EXPECT_EQ(result.v.real, 2);
    Call("array_create", {R(3), R(7)});
    EXPECT_EQ(Text(result.v), "[ 7,7,7 ]");
    Call("array_create", {R(-2)});
    EXPECT_EQ(Text(result.v), "[  ]");
    Value b;
    MakeReals(&b.v, {4});
    Call("array_concat", {&a.v, &b.v});
    EXPECT_EQ(Text(result.v), "[ 5,2,3,4,4 ]");
    Call("array_equals", {&a.v, &a.v});
    EXPECT_EQ(Text(result.v), "1");
    // The direct-call forms follow the same rules.
    Value fast;
    Fast_array_set(&a.v, 0, R(6));
    EXPECT_EQ(Fast_array_get(&fast.v, &a.v, 0)->real, 6);
    EXPECT_EQ(ErrorFrom([&] { Fast_array_get(&fast.v, &a.v, -1); }), "array_get :: Index [2147483647] out of range [4]");
    EXPECT_EQ(ErrorFrom([&] { Fast_array_set(&a.v, -2, R(1)); }), "array_set :: variable Index [-2] out of range [4]");
    EXPECT_EQ(ErrorFrom([&] { Fast_array_set(R(1), 0, R(1)); }), "array_set :: argument 0 is not an array");
    Fast_array_get(&fast.v, R(1), 0);
    EXPECT_EQ(RValue_Kind(&fast.v), VALUE_UNDEFINED);
    Call("@@array_set_owner@@", {R(77)});
    EXPECT_EQ(CowOwnerToken, 77);
}

}  // namespace
