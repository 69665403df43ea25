// Method values: the cache of unbound methods, binding, argument windows, inspection; weak
// references false after a collection.
#include <deque>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

std::vector<std::vector<double>> g_received;

RValue& Receive(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<double> got;
    for (int i = 0; i < argc; ++i) got.push_back(RValue_ToReal(args[i]));
    g_received.push_back(got);
    return result;
}

class MethodTest : public MathBuiltinTest {
protected:
    void SetUp() override {
        MathBuiltinTest::SetUp();
        GC_CreateGlobalObject(16);  // and the keep-alive container
    }
};

TEST_F(MethodTest, UnboundMethodsOfAnIdAreCached) {
    int32_t index = -1;
    Function_Find("math_get_epsilon", &index);
    Value undefined, first, second, structValue, bound, again;
    Call("method", {&undefined.v, R(index)});
    RValue_Assign(&first.v, &result.v);
    Call("method", {&undefined.v, R(index)});
    RValue_Assign(&second.v, &result.v);
    ASSERT_EQ(RValue_Kind(&first.v), VALUE_OBJECT);
    EXPECT_EQ(first.v.obj, second.v.obj);

    RValue_NewStruct(&structValue.v);
    Call("method", {&structValue.v, R(index)});
    RValue_Assign(&bound.v, &result.v);
    Call("method", {&structValue.v, R(index)});
    EXPECT_NE(result.v.obj, bound.v.obj);
    Call("method_get_self", {&bound.v});
    EXPECT_EQ(result.v.obj, structValue.v.obj);
    Call("method_get_self", {&first.v});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    Call("method_get_index", {&first.v});
    ASSERT_EQ(RValue_Kind(&result.v), VALUE_REF);
    EXPECT_EQ(Ref_Tag(result.v.v64), REFTAG_SCRIPT);
    EXPECT_EQ(static_cast<int32_t>(result.v.v64), index);
    Call("method_call", {&first.v});
    EXPECT_EQ(result.v.real, 0.00001);

    Call("method", {&undefined.v, R(12345)});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    EXPECT_EQ(ErrorFrom([&] { Call("method", {R(99999999), R(index)}); }), "Unable to find instance for id 99999999");
    // A native method given as the function comes back as it is.
    Call("method", {&structValue.v, &first.v});
    EXPECT_EQ(result.v.obj, first.v.obj);
}

TEST_F(MethodTest, MethodCallTakesAnArgumentWindow) {
    Value function, array;
    RValue_SetMethod(&function.v, Receive, nullptr);
    RValue_MakeNewArray(&array.v);
    for (int i = 0; i < 3; ++i) RValue_WriteIndexed(&array.v, R(i + 1), nullptr, i);
    struct Case {
        std::vector<double> window;  // offset, count
        std::vector<double> passed;
    } cases[] = {
        {{}, {1, 2, 3}}, {{-1}, {3}}, {{2, -2}, {3, 2}}, {{1, 10}, {2, 3}}, {{3, -1}, {3}}, {{5, 2}, {}},
    };
    for (const Case& c : cases) {
        g_received.clear();
        std::vector<RValue*> args{&function.v, &array.v};
        for (double d : c.window) args.push_back(R(d));
        int32_t index = -1;
        Function_Find("method_call", &index);
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(args.size()), index, args.data());
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0], c.passed);
    }
    EXPECT_EQ(ErrorFrom([&] { Call("method_call", {}); }), "method_call : wrong number of arguments");
    EXPECT_EQ(ErrorFrom([&] { Call("method_call", {&function.v, R(1)}); }), "method_call : argument 1 must be an array");
}

TEST_F(MethodTest, WeakReferencesAreFalseAfterACollection) {
    Value target, weak, number, array;
    RValue_NewStruct(&target.v);
    Call("weak_ref_create", {&target.v});
    RValue_Assign(&weak.v, &result.v);
    Call("weak_ref_alive", {&weak.v});
    EXPECT_EQ(Text(result.v), "1");

    RValue_MakeNewArray(&array.v);
    RValue_WriteIndexed(&array.v, &weak.v, nullptr, 0);
    Call("weak_ref_any_alive", {&array.v});
    EXPECT_EQ(Text(result.v), "1");
    makers::Real(&number.v, 4);
    RValue_WriteIndexed(&array.v, &number.v, nullptr, 1);
    Call("weak_ref_any_alive", {&array.v});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    Call("weak_ref_any_alive", {&array.v, R(-1), R(2)});  // element 0 only
    EXPECT_EQ(Text(result.v), "1");
    Call("weak_ref_any_alive", {&array.v, R(2)});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);

    // Drop the only holder of the target and collect; the weak reference is kept as a root
    // would keep it (the values of this frame are not roots).
    GC_AddToKeepAlive(weak.v.obj);
    RValue_AssignUndefined(&array.v);
    RValue_AssignUndefined(&target.v);
    GC_CollectAll();
    Call("weak_ref_alive", {&weak.v});
    EXPECT_EQ(Text(result.v), "0");

    EXPECT_EQ(ErrorFrom([&] { Call("weak_ref_create", {}); }), "incorrect number of arguments to weak_ref_create");
    EXPECT_EQ(ErrorFrom([&] { Call("weak_ref_create", {R(-4)}); }), "invalid argument passed to weak_ref_create");
    EXPECT_EQ(ErrorFrom([&] { Call("weak_ref_any_alive", {R(1)}); }),
              "first argument to weak_ref_any_alive is not an array");
    Call("weak_ref_alive", {R(1)});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
}

}  // namespace
