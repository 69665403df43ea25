#pragma once
// Set-up of the interpreter tests: the object-language fixture plus variable tables, a few test
// built-ins, and a helper that assembles a program and runs one of its units.
#include <string>

#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_Names.h"
#include "runner/Files/Code/ObjectFixture.h"
#include "tools/vmasm/VmAsm.h"

namespace vmtest {

inline void F_Int32(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignUndefined(&result);
    RValue_InitInt32(&result, argc > 0 ? RValue_ToInt32(&args[0]) : 0);
}
inline void F_Int64(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignUndefined(&result);
    RValue_InitInt64(&result, argc > 0 ? RValue_ToInt64(&args[0]) : 0);
}
inline void F_Bool(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignBool(&result, argc > 0 && RValue_ToBool(&args[0]));
}
inline void F_Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += RValue_ToReal(&args[i]);
    RValue_AssignReal(&result, sum);
}
inline void F_ArgCount(RValue& result, CInstance*, CInstance*, int argc, RValue*) { RValue_AssignReal(&result, argc); }
inline void F_Undefined(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignUndefined(&result); }
inline void F_Boom(RValue&, CInstance*, CInstance*, int, RValue*) { RaiseRuntimeError("boom"); }
inline void F_SelfIs(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    RValue_AssignUndefined(&result);
    result.kind = VALUE_PTR;
    result.ptr = self;
    (void)other;
}
inline void F_OtherIs(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    RValue_AssignUndefined(&result);
    result.kind = VALUE_PTR;
    result.ptr = other;
}

} // namespace vmtest

class VmTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        GlobalObject->m_capacityHint = 64; // globals are stored only with a capacity
        VariableTables_Init(0, 0, 0);
        Variable_Global_Init();
        Function_Add("i32", vmtest::F_Int32, 1, false);
        Function_Add("i64", vmtest::F_Int64, 1, false);
        Function_Add("bool", vmtest::F_Bool, 1, false);
        Function_Add("sum", vmtest::F_Sum, -1, false);
        Function_Add("argc", vmtest::F_ArgCount, -1, false);
        Function_Add("boom", vmtest::F_Boom, 0, false);
        Function_Add("undef", vmtest::F_Undefined, 0, false);
        Function_Add("self_is", vmtest::F_SelfIs, 0, false);
        Function_Add("other_is", vmtest::F_OtherIs, 0, false);
        CurrentVMFrame = nullptr;
        VMCurrentArgs = nullptr;
        VMCurrentArgCount = 0;
    }
    void TearDown() override {
        program.reset();
        CurrentVMFrame = nullptr;
        ObjectTest::TearDown();
        VariableTables_Free();
    }

    std::unique_ptr<vmasm::Program> program;

    // Assembles and installs a program (a fresh one each call).
    bool Load(const std::string& text) {
        program = std::make_unique<vmasm::Program>();
        if (!program->Assemble(text)) {
            ADD_FAILURE() << program->Error();
            return false;
        }
        return program->Install();
    }

    // Runs a unit; the result is left in out.
    void Exec(const std::string& unit, RValue* out, CInstance* self = nullptr, CInstance* other = nullptr, int argc = 0,
              RValue* args = nullptr) {
        CCode* code = program->Code(unit);
        ASSERT_NE(code, nullptr) << unit;
        VM_Execute(code, self, other, out, nullptr, argc, args);
    }
};
