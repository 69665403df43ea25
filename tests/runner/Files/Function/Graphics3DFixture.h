#pragma once
// Calls the "3D.." group's built-ins by name, with the group registered alone for each test, and
// reads back the arrays they answer or fill in.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics3D.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Sprite/Sprite_Class.h"
#include "runner/Files/Function/MathFixture.h"

class Graphics3DTest : public MathBuiltinTest {
protected:
    void SetUp() override {
        MathBuiltinTest::SetUp();
        Function_FreeAll();
        Graphics3D_RegisterBuiltins();
        ResetGpuState();
    }
    void TearDown() override {
        ResetGpuState();
        Function_FreeAll();
        MathBuiltinTest::TearDown();
    }
    // The render states at their defaults (the blend operations included, which the defaults
    // leave alone), an empty state stack, and the drawing globals the group writes.
    static void ResetGpuState() {
        RenderStateManager& rs = g_RenderStateManager;
        rs.SetDefaults();
        for (int32_t i : {0, 36, 37}) rs.currentStates[i] = rs.appliedStates[i] = 0;
        rs.depth = 0;
        g_SpriteCullOff = 0;
        g_GR_Depth = 0.0f;
        GR_SetScissor(0, 0, 0, 0);
    }
    // A call through the dispatcher; the result stays in `result`.
    RValue& CallArgs(const char* name, std::vector<RValue*> args) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        Builtin_CallByIndex(nullptr, nullptr, &result.v, int32_t(args.size()), index, args.data());
        return result.v;
    }
    RValue& C(const char* name, std::initializer_list<double> numbers) {
        std::vector<RValue*> args;
        for (double d : numbers) args.push_back(R(d));
        return CallArgs(name, args);
    }
    // The message the call raises, or "<no error>".
    std::string Error(const char* name, std::vector<RValue*> args) {
        return ErrorFrom([&] { CallArgs(name, args); });
    }
    // The reals of an array value (empty for anything else).
    static std::vector<double> Reals(const RValue& v) {
        std::vector<double> out;
        if (RValue_Kind(&v) != VALUE_ARRAY || !v.arr) return out;
        for (int32_t i = 0; i < v.arr->length; ++i) {
            EXPECT_EQ(RValue_Kind(&v.arr->items[i]), uint32_t(VALUE_REAL)) << "element " << i;
            out.push_back(v.arr->items[i].real);
        }
        return out;
    }
    // An argument array that lives as long as the test.
    RValue* A(std::initializer_list<double> numbers) {
        arrays.emplace_back();
        MakeReals(&arrays.back().v, numbers);
        return &arrays.back().v;
    }
    RValue* Undef() {
        arrays.emplace_back();
        return &arrays.back().v;
    }
    std::deque<Value> arrays;
};

// Element by element within `tolerance`.
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                       const char* what = "") {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}
