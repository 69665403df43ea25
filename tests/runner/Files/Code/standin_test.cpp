// No built-in function or built-in variable of a full registration is still answered by a
// stand-in routine, and every row has a routine to call.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "runner/RuntimeFixture.h"

namespace {

class StandInTest : public RuntimeTest {
protected:
    void TearDown() override {
        Function_FreeAll();
        BuiltinVariables_Free();
        RuntimeTest::TearDown();
    }
};

TEST_F(StandInTest, NoBuiltinFunctionIsAStandIn) {
    Function_FreeAll();
    Runner_RegisterBuiltins();
    ASSERT_GT(g_BuiltinFunctionCount, 0);
    std::vector<std::string> standIns;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        const BuiltinFunctionEntry& row = g_BuiltinFunctions[i];
        if (!row.implementation || row.implementation == Function_StandIn) standIns.push_back(row.name);
    }
    EXPECT_EQ(standIns, std::vector<std::string>{});
}

TEST_F(StandInTest, NoBuiltinVariableIsAStandIn) {
    BuiltinVariables_Init();
    BuiltinVariables_RegisterInstance();
    BuiltinVariables_RegisterGlobal();
    ASSERT_GT(BuiltinVariableCount, 0);
    std::vector<std::string> standIns;
    for (int32_t i = 0; i < BuiltinVariableCount; ++i) {
        const BuiltinVariableEntry& row = BuiltinVariableTable[i];
        if (!row.getter || row.getter == BuiltinVariable_StandIn) standIns.push_back(row.name);
    }
    EXPECT_EQ(standIns, std::vector<std::string>{});
}

// The check recognises the form: a row registered with the stand-in routines is listed.
TEST_F(StandInTest, StandInRowsAreRecognised) {
    Function_FreeAll();
    Function_Add("unbuilt_function", Function_StandIn, 0, false);
    ASSERT_EQ(g_BuiltinFunctionCount, 1);
    EXPECT_EQ(Function_FindByImplementation(Function_StandIn), 0);
    BuiltinVariables_Init();
    BuiltinVariable_Add("unbuilt_variable", BuiltinVariable_StandIn, nullptr);
    Value out;
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, 0, INT32_MIN, &out.v));
    EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED);
}

} // namespace
