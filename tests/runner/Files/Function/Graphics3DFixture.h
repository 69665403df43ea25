#pragma once
// Calls the "3D.." group's built-ins by name, with the group registered alone for each test, and
// reads back the arrays they answer or fill in.
#include <cmath>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics3D.h"
#include "runner/Files/Function/MathFixture.h"

class Graphics3DTest : public MathBuiltinTest {
protected:
    void SetUp() override {
        MathBuiltinTest::SetUp();
        Function_FreeAll();
        Graphics3D_RegisterBuiltins();
    }
    void TearDown() override {
        Function_FreeAll();
        MathBuiltinTest::TearDown();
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
