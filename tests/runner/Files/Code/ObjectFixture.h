#pragma once
// Shared set-up of the object-language tests: the internal built-ins registered, a global
// object, no installed exception handler, and the script table and statics forgotten.
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Main.h"
#include "runner/RuntimeFixture.h"

class ObjectTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        Register_InternalFunctions();
        GC_CreateGlobalObject(0);
        RValue_InitUndefined(&UnhandledExceptionHandler);
        VMExceptionPending = false;
        PendingNewCount = 0;
    }
    void TearDown() override {
        RValue_Release(&UnhandledExceptionHandler);
        RValue_InitUndefined(&UnhandledExceptionHandler);
        RValue_Release(&VMExceptionValue);
        RValue_InitUndefined(&VMExceptionValue);
        VMExceptionPending = false;
        if (Script_Count() > 0) Script_Free();
        Script_ForgetStaticStructs();
        Function_FreeAll();
        RuntimeTest::TearDown();
    }

    // Calls an internal built-in by name, as the interpreter would through the table.
    void Call(const char* name, RValue* result, int argc, RValue* args, CInstance* self = nullptr,
              CInstance* other = nullptr) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        RValue_AssignUndefined(result);
        g_BuiltinFunctions[id].implementation(*result, self, other, argc, args);
    }
};

// A struct value owned by a test.
struct Struct : Value {
    Struct() { RValue_NewPlainStruct(&v); }
    VXObjectBase* operator*() const { return v.obj; }
};

inline std::string Text(const RValue* v) { return RValue_StringOrEmpty(v); }
