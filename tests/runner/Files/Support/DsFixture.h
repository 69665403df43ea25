#pragma once
// Set-up of the data-structure tests: the object-language runtime with the ds built-ins
// registered, the tables emptied and their counts reset after each test, the default
// precision and a fixed random seed.
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsProxy.h"
#include "Win32/Win32_Utilities.h"
#include "runner/Files/Code/ObjectFixture.h"

class DsTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        DS_RegisterBuiltins();
        g_DsPrecision = 0.00000001;
        g_RuntimeChecks = 1;
        Random_SetSeed(1);
    }
    void TearDown() override {
        FreeAllDataStructures();
        g_DsMaps.count = g_DsLists.count = g_DsStacks.count = 0;
        g_DsQueues.count = g_DsGrids.count = g_DsPriorities.count = 0;
        ObjectTest::TearDown();
    }

    // Calls a ds built-in through the dispatcher, as a script would; the result is left in `out`.
    void Ds(const char* name, Value& out, std::vector<const RValue*> args = {}) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> pointers(args.size());
        for (size_t i = 0; i < args.size(); ++i) pointers[i] = const_cast<RValue*>(args[i]);
        Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, pointers.data());
    }
};

// A real in raw storage, for structure operations.
inline RValue R(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}

// Plain values for argument lists (each owns its value).
struct Real : Value {
    explicit Real(double d) { RValue_InitReal(&v, d); }
};
struct Str : Value {
    explicit Str(const char* text) { RValue_InitString(&v, text); }
};

inline std::string HexText(char* text) {
    std::string s = text ? text : "";
    MemoryManager_Free(text);
    return s;
}

inline int32_t HandleIndex(const Value& handle) { return static_cast<int32_t>(static_cast<uint32_t>(handle.v.v64)); }
