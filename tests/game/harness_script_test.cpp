// Level 0: compiled functions called directly with the runtime up, the game's registrations
// bound by name and every built-in registered; self is a struct, no instance or room involved.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Game_Registry.h"
#include "harness/Harness.h"

namespace {
std::string g_Said;
} // namespace

// A script as the game writes one: its own variable name and a built-in by name.
//   function harness_l0_charge(amount) {
//       harness_l0_energy += amount;
//       return string(harness_l0_energy);
//   }
KWL_VARIABLE(harness_l0_energy);
KWL_SCRIPT(harness_l0_charge) {
    frame.Line(2);
    RValue_AddAssign(MemberForWrite(self, kwl_var_harness_l0_energy.slot).Value(), Arg(argc, args, 0));
    frame.Line(3);
    BuiltinReference text{"string", -1};
    Function_Find(text.name, &text.index);
    CallBuiltin(text, self, other, &result, {Member(self, kwl_var_harness_l0_energy.slot)});
    return result;
}

namespace {

TEST(HarnessScripts, ACompiledScriptRunsWithAStructAsSelf) {
    const harness::Outcome out = harness::RunScripts([] {
        RValue holder, amount, result;
        holder.flags = amount.flags = result.flags = 0;
        RValue_NewPlainStruct(&holder);
        auto* self = reinterpret_cast<CInstance*>(holder.obj);
        {
            GCContainerScope scope(holder.obj);
            RValue_AssignReal(holder.obj->GetOwnMemberRef(kwl_var_harness_l0_energy.slot), 10);
        }
        RValue_InitReal(&amount, 5);
        RValue_InitUndefined(&result);
        RValue* args[] = {&amount};
        kwl_Script_harness_l0_charge(self, self, result, 1, args);
        g_Said = RValue_StringOrEmpty(&result);
        RValue_Release(&result);
        RValue_Release(&holder);
    });
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_GE(kwl_var_harness_l0_energy.slot, 100000) << "a user name of the game's table";
    EXPECT_EQ(g_Said, "15");
}

} // namespace
