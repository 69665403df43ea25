#pragma once
// Calls the misc unit's built-ins by name as compiled code does, with a small built-in
// variable table (instance "x", global "room_speed_test") and real instances at hand.
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Names.h"
#include "runner/Files/Base/InstanceTestUtil.h"
#include "runner/Files/Code/ValueMakers.h"

class MiscTest : public InstanceTest {
protected:
    Value result;

    void SetUp() override {
        InstanceTest::SetUp();
        BuiltinVariables_Init();
        BuiltinVariable_Add("x", GetX, SetX);
        FirstGlobalBuiltinVariable = BuiltinVariableCount;
        BuiltinVariable_Add("global_test", GetGlobal, SetGlobal);
        VariableTables_Init(0, 0, 0);
        // The shared prototypes outlive the name tables: keep their names on their slots.
        if (ToStringSlot >= 0) Variable_AddNameSlot("toString", ToStringSlot);
        if (LengthSlot >= 0) Variable_AddNameSlot("length", LengthSlot);
        savedFormat = g_NewReferenceFormat;
        g_NewReferenceFormat = true;
        Variable_Global_Init();
        Function_FreeAll();
        Misc_RegisterBuiltins();
        Debug_TakeEvents(nullptr);
        Printed().clear();
        ConsoleRouting_SetOverlaySink(Sink);
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        Function_FreeAll();
        result.v.flags = 0;
        RValue_Release(&result.v);
        RValue_InitUndefined(&result.v);
        scratch.clear();
        InstanceTest::TearDown();
        BuiltinVariables_Free();
        VariableTables_Free();
        g_NewReferenceFormat = savedFormat;
    }

    // The result stays in `result`.
    RValue& Call(const char* name, std::initializer_list<RValue*> args, CInstance* self = nullptr,
                 CInstance* other = nullptr) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        std::vector<RValue*> pointers(args);
        Builtin_CallByIndex(self, other, &result.v, static_cast<int32_t>(pointers.size()), index, pointers.data());
        return result.v;
    }
    double Real(const char* name, std::initializer_list<RValue*> args, CInstance* self = nullptr) {
        Call(name, args, self);
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_REAL) << name;
        return result.v.real;
    }
    // Arguments that live as long as the test.
    RValue* R(double d) {
        scratch.emplace_back();
        makers::Real(&scratch.back().v, d);
        return &scratch.back().v;
    }
    RValue* S(const char* text) {
        scratch.emplace_back();
        makers::String(&scratch.back().v, text);
        return &scratch.back().v;
    }
    RValue* Undefined() {
        scratch.emplace_back();
        return &scratch.back().v;
    }
    // A new plain struct held by the test.
    RValue* NewStruct() {
        scratch.emplace_back();
        RValue_NewPlainStruct(&scratch.back().v);
        return &scratch.back().v;
    }
    // A copy of the result, held by the test.
    RValue* Keep() {
        scratch.emplace_back();
        RValue_Assign(&scratch.back().v, &result.v);
        return &scratch.back().v;
    }
    static std::string Text(const RValue& v) {
        char* text = RValue_PrintToNewText(&v);
        std::string s = text ? text : "";
        MemoryManager_Free(text);
        return s;
    }
    // Everything the consoles printed since the set-up, one entry per print.
    static std::vector<std::string>& Printed() {
        static std::vector<std::string> printed;
        return printed;
    }
    static double& GlobalTest() {
        static double value = 0;
        return value;
    }

    std::deque<Value> scratch;
    bool savedFormat = false;

private:
    static void Sink(const char* text) { Printed().push_back(text); }
    static bool GetX(CInstance* self, int32_t, RValue* out) {
        RValue_InitReal(out, self->x);
        return true;
    }
    static bool SetX(CInstance* self, int32_t, RValue* value) {
        self->SetPosition(static_cast<float>(RValue_ToReal(value)), self->y);
        return true;
    }
    static bool GetGlobal(CInstance*, int32_t, RValue* out) {
        RValue_InitReal(out, GlobalTest());
        return true;
    }
    static bool SetGlobal(CInstance*, int32_t, RValue* value) {
        GlobalTest() = RValue_ToReal(value);
        return true;
    }
};
