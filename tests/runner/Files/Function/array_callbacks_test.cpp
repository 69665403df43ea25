// Array built-ins that call back: walks that resize the array under them, folds, sorts that
// nest or throw, shuffles, reversal and the set built-ins' keys.
#include <deque>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Function/Function_Math_Internal.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

RValue* g_target = nullptr;  // the array a callback changes
std::vector<std::vector<double>> g_calls;

RValue& IsEven(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    RValue_AssignBool(&result, static_cast<int64_t>(RValue_ToReal(args[0])) % 2 == 0);
    return result;
}
RValue& Add(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<double> call;
    for (int i = 0; i < argc; ++i) call.push_back(RValue_ToReal(args[i]));
    g_calls.push_back(call);
    RValue_AssignReal(&result, RValue_ToReal(args[0]) + RValue_ToReal(args[1]));
    return result;
}
// Empties the array at its first call and grows it far past its capacity at the second.
RValue& Resizer(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    static int calls = 0;
    RValueArray* record = g_target->arr;
    if (calls++ % 2 == 0) {
        ArrayResize(record, 0);
    } else {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, 1);
        RValueArray_GrowForIndex(g_target, &v, nullptr, 5000);
    }
    RValue_Assign(&result, args[0]);
    return result;
}
RValue& Descending(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    RValue_AssignReal(&result, RValue_ToReal(args[1]) - RValue_ToReal(args[0]));
    return result;
}
RValue& HalfEqual(CInstance*, CInstance*, RValue& result, int, RValue**) {
    RValue_AssignReal(&result, 0.5);
    return result;
}
RValue& Throws(CInstance*, CInstance*, RValue& result, int, RValue**) {
    RaiseRuntimeError("comparison failed");
    return result;
}
// Sorts an inner array (from the target) inside each comparison, then orders ascending.
RValue& Nested(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    int32_t index = -1;
    Function_Find("array_sort", &index);
    RValue function, out;
    function.flags = out.flags = 0;
    RValue_InitUndefined(&function);
    RValue_InitUndefined(&out);
    RValue_SetMethod(&function, Descending, nullptr);
    RValue* inner[] = {g_target, &function};
    Builtin_CallByIndex(nullptr, nullptr, &out, 2, index, inner);
    RValue_Release(&function);
    RValue_AssignReal(&result, RValue_ToReal(args[0]) - RValue_ToReal(args[1]));
    return result;
}

class ArrayCallbackTest : public MathBuiltinTest {
protected:
    RValue* Method(CompiledFunction f) {
        methods.emplace_back();
        RValue_SetMethod(&methods.back().v, f, nullptr);
        return &methods.back().v;
    }
    std::deque<Value> methods;
};

TEST_F(ArrayCallbackTest, VisitsFiltersAndFolds) {
    Value a, empty;
    MakeReals(&a.v, {1, 2, 3, 4});
    MakeReals(&empty.v, {});
    Call("array_all", {&empty.v, Method(IsEven)});
    EXPECT_EQ(Text(result.v), "1");
    Call("array_any", {&empty.v, Method(IsEven)});
    EXPECT_EQ(Text(result.v), "0");
    Call("array_find_index", {&a.v, Method(IsEven), R(-1), R(-4)});
    EXPECT_EQ(result.v.real, 3);
    Call("array_filter", {&a.v, Method(IsEven)});
    EXPECT_EQ(Text(result.v), "[ 2,4 ]");
    Call("array_map", {&a.v, Method(IsEven), R(1), R(2)});
    EXPECT_EQ(Text(result.v), "[ 1,0 ]");
    Call("array_filter_ext", {&a.v, Method(IsEven)});
    EXPECT_EQ(result.v.real, 2);
    EXPECT_EQ(Text(a.v), "[ 2,4,3,4 ]");
    EXPECT_EQ(ErrorFrom([&] { Call("array_map", {&a.v}); }), "array_map : requires at least 2 arguments");

    MakeReals(&a.v, {1, 2, 3});
    g_calls.clear();
    Call("array_reduce", {&a.v, Method(Add)});
    EXPECT_EQ(result.v.real, 6);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], (std::vector<double>{1, 2, 1}));
    g_calls.clear();
    Call("array_reduce", {&a.v, Method(Add), R(10)});
    EXPECT_EQ(result.v.real, 16);
    EXPECT_EQ(g_calls[0], (std::vector<double>{10, 1, 0}));
    EXPECT_EQ(ErrorFrom([&] { Call("array_reduce", {&empty.v, Method(Add)}); }),
              "array_reduce :: called with both empty array and no initial value");
    Call("array_reduce", {&empty.v, Method(Add), R(7)});
    EXPECT_EQ(result.v.real, 7);
    Call("array_create_ext", {R(3), Method(IsEven)});
    EXPECT_EQ(Text(result.v), "[ 1,0,1 ]");
}

TEST_F(ArrayCallbackTest, CallbacksMayResizeTheArrayMidWalk) {
    for (const char* name : {"array_foreach", "array_map", "array_filter", "array_map_ext", "array_all"}) {
        Value a;
        MakeReals(&a.v, {1, 2, 3, 4, 5, 6});
        g_target = &a.v;
        Call(name, {&a.v, Method(Resizer)});  // clean under AddressSanitizer
    }
    g_target = nullptr;
}

TEST_F(ArrayCallbackTest, Sorting) {
    Value a;
    MakeReals(&a.v, {3, 1, 2});
    Value yes, no;
    Bool(&yes.v, true);
    Bool(&no.v, false);
    Call("array_sort", {&a.v, &yes.v});
    EXPECT_EQ(Text(a.v), "[ 1,2,3 ]");
    Call("array_sort", {&a.v, &no.v});
    EXPECT_EQ(Text(a.v), "[ 3,2,1 ]");
    Call("array_sort", {&a.v, Method(Descending)});
    EXPECT_EQ(Text(a.v), "[ 3,2,1 ]");
    Call("array_sort", {&a.v, Method(HalfEqual)});  // 0.5 truncates to 0: all equal
    EXPECT_EQ(a.v.arr->length, 3);
    // A number names a function, never the ascending order: math_get_epsilon's index orders
    // every pair as equal (its 0.00001 truncates to 0), so nothing moves.
    int32_t epsilonIndex = -1;
    Function_Find("math_get_epsilon", &epsilonIndex);
    MakeReals(&a.v, {3, 1, 2});
    Call("array_sort", {&a.v, R(epsilonIndex)});
    EXPECT_EQ(Text(a.v), "[ 3,1,2 ]");

    Value inner;
    MakeReals(&inner.v, {5, 9, 7});
    g_target = &inner.v;
    MakeReals(&a.v, {2, 3, 1});
    Call("array_sort", {&a.v, Method(Nested)});
    EXPECT_EQ(Text(a.v), "[ 1,2,3 ]");
    EXPECT_EQ(Text(inner.v), "[ 9,7,5 ]");
    g_target = nullptr;

    EXPECT_EQ(ErrorFrom([&] { Call("array_sort", {&a.v, Method(Throws)}); }), "comparison failed");
    EXPECT_EQ(Text(a.v), "[ 1,2,3 ]");
    // The context stack unwound: a later sort with a script order works.
    Call("array_sort", {&a.v, Method(Descending)});
    EXPECT_EQ(Text(a.v), "[ 3,2,1 ]");
}

TEST_F(ArrayCallbackTest, ShuffleReverseAndSets) {
    Value a;
    MakeReals(&a.v, {1, 2, 3, 4, 5});
    Random_SetSeed(1);
    Call("array_shuffle", {&a.v, R(4), R(-2)});
    ASSERT_EQ(result.v.arr->length, 2);
    EXPECT_EQ(RValue_ToReal(&result.v.arr->items[0]) + RValue_ToReal(&result.v.arr->items[1]), 9);
    Call("array_shuffle", {&a.v, R(0), R(-1)});
    EXPECT_EQ(Text(result.v), "[ 1 ]");
    Call("array_shuffle_ext", {&a.v});
    double sum = 0;
    for (int i = 0; i < 5; ++i) sum += a.v.arr->items[i].real;
    EXPECT_EQ(sum, 15);
    MakeReals(&a.v, {1, 2, 3, 4, 5});
    Call("array_reverse", {&a.v, R(3), R(-3)});
    EXPECT_EQ(Text(result.v), "[ 2,3,4 ]");
    Call("array_reverse_ext", {&a.v, R(1), R(3)});
    EXPECT_EQ(result.v.real, 3);
    EXPECT_EQ(Text(a.v), "[ 1,4,3,2,5 ]");

    Value mixed, one, text, undefined;
    MakeReals(&mixed.v, {1});
    String(&text.v, "1");
    RValue_WriteIndexed(&mixed.v, &text.v, nullptr, 1);
    RValue_WriteIndexed(&mixed.v, R(1), nullptr, 2);
    RValue_WriteIndexed(&mixed.v, &undefined.v, nullptr, 3);
    RValue_WriteIndexed(&mixed.v, &undefined.v, nullptr, 4);
    Call("array_unique", {&mixed.v});
    EXPECT_EQ(Text(result.v), "[ 1,\"1\",undefined ]");
    Call("array_unique_ext", {&mixed.v});
    EXPECT_EQ(result.v.real, 3);

    Value x, y, z, w;
    MakeReals(&x.v, {1, 2});
    MakeReals(&y.v, {2, 3});
    Call("array_union", {&x.v, &y.v});
    EXPECT_EQ(Text(result.v), "[ 1,2,3 ]");
    MakeReals(&z.v, {1, 2, 2, 3});
    MakeReals(&w.v, {2, 3, 4});
    Call("array_intersection", {&z.v, &w.v});
    EXPECT_EQ(Text(result.v), "[ 2,3 ]");
    // Keys: real 1 and true are one key, int32 1 another.
    Value reals, flags, ints;
    MakeReals(&reals.v, {1});
    MakeReals(&flags.v, {});
    RValue t, i1;
    Bool(&t, true);
    Int32(&i1, 1);
    RValue_WriteIndexed(&flags.v, &t, nullptr, 0);
    MakeReals(&ints.v, {});
    RValue_WriteIndexed(&ints.v, &i1, nullptr, 0);
    Call("array_union", {&reals.v, &flags.v});
    EXPECT_EQ(result.v.arr->length, 1);
    Call("array_union", {&reals.v, &ints.v});
    EXPECT_EQ(result.v.arr->length, 2);
    EXPECT_EQ(ErrorFrom([&] { Call("array_union", {&x.v}); }), "array_union :: needs at least 2 arguments to operate on");
}

}  // namespace
