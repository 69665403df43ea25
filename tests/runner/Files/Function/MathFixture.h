#pragma once
// Calls the maths unit's built-ins by name as compiled code does.
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MemoryManager.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

class MathBuiltinTest : public RuntimeTest {
protected:
    Value result;

    void SetUp() override {
        RuntimeTest::SetUp();
        InitFunctions_Math();
    }

    // The result stays in `result`.
    RValue& Call(const char* name, std::initializer_list<RValue*> args) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        std::vector<RValue*> pointers(args);
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(pointers.size()), index,
                            pointers.data());
        return result.v;
    }
    // A call on real arguments answering a real.
    double Real(const char* name, std::initializer_list<double> numbers) {
        std::vector<RValue> values(numbers.size());
        std::vector<RValue*> pointers;
        size_t i = 0;
        for (double d : numbers) {
            makers::Real(&values[i], d);
            pointers.push_back(&values[i++]);
        }
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(pointers.size()), index,
                            pointers.data());
        return result.v.real;
    }
    // v (raw storage) becomes an array of the reals.
    static void MakeReals(RValue* v, std::initializer_list<double> numbers) {
        v->flags = 0;
        RValue_InitUndefined(v);
        RValue_MakeNewArray(v);
        int32_t i = 0;
        for (double d : numbers) {
            RValue item;
            makers::Real(&item, d);
            RValue_WriteIndexed(v, &item, nullptr, i++);
        }
    }
    // A real argument that lives as long as the test.
    RValue* R(double d) {
        scratch.emplace_back();
        makers::Real(&scratch.back(), d);
        return &scratch.back();
    }
    std::deque<RValue> scratch;  // reals only: nothing to release

    static std::string Text(const RValue& v) {
        char* text = RValue_PrintToNewText(&v);
        std::string s = text ? text : "";
        MemoryManager_Free(text);
        return s;
    }
};
