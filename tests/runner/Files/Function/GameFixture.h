#pragma once
// Tests of the game unit's built-ins: the command fixture with the groups registered and a
// lookup of a built-in by name, as scripts reach it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Run/CommandFixture.h"

class GameBuiltinTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        Function_FreeAll();
        InitFunctions_Game();
    }
    // The registered implementation of a built-in; null (and a failure) when the name is unknown.
    static BuiltinFunction Builtin(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        if (id < 0) return nullptr;
        const char* found;
        BuiltinFunction fn = nullptr;
        int32_t argc;
        Function_GetInfo(id, &found, &fn, &argc);
        return fn;
    }

    // Calls the named built-in with the given arguments; the result lands in `result`.
    void Call(const char* name, CInstance* self, std::initializer_list<const RValue*> args, CInstance* other = nullptr) {
        BuiltinFunction fn = Builtin(name);
        ASSERT_NE(fn, nullptr);
        std::vector<RValue> copies;
        for (const RValue* a : args) copies.push_back(*a);
        RValue_Release(&result.v);
        RValue_InitReal(&result.v, 12345); // a value no built-in returns: the preset must replace it
        fn(result.v, self, other, static_cast<int32_t>(copies.size()), copies.data());
    }
    static RValue Object(VXObjectBase* o) {
        RValue v;
        v.flags = 0;
        v.obj = o;
        v.kind = VALUE_OBJECT;
        return v;
    }
    // The instance index of an instance reference result; fails on any other kind.
    int32_t ResultInstance() {
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_REF);
        EXPECT_EQ(Ref_Tag(result->v64), REFTAG_INSTANCE);
        return Ref_Index(result->v64);
    }
    double ResultReal() {
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_REAL) << "truth results are reals";
        return result->real;
    }

    Value result;
};
