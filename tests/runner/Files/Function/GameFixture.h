#pragma once
// Tests of the game unit's built-ins: the command fixture with the groups registered and a
// lookup of a built-in by name, as scripts reach it.
#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "runner/Files/Run/CommandFixture.h"

class GameBuiltinTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        Function_FreeAll();
        InitFunctions_Interaction();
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
};
