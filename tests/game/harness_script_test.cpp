// Level 0: compiled functions called directly with the runtime up, the game's registrations
// bound by name, every built-in registered and the game's assets at their indices; self is a
// struct, no instance or room involved.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Game_Asset_font.h"
#include "Game_Asset_object.h"
#include "Game_Asset_sprite.h"
#include "Game_Assets.h"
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

// A script file of the test's: its top level sets a global, as the game's files set theirs.
KWL_VARIABLE(harness_l0_level);
KWL_GLOBAL_SCRIPT(harness_l0_setup, Game, 0) {
    RValue level;
    level.flags = 0;
    RValue_InitReal(&level, 7);
    Global_SetVariable(kwl_var_harness_l0_level.slot, ARRAY_INDEX_NONE, &level);
    return result;
}

namespace {

// A built-in by name on values; the result is the caller's to release.
RValue Call(const char* name, std::initializer_list<const RValue*> args) {
    BuiltinReference ref{name, -1};
    Function_Find(name, &ref.index);
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    CallBuiltin(ref, nullptr, nullptr, &result, args);
    return result;
}

double CallNumber(const char* name, std::initializer_list<const RValue*> args) {
    RValue r = Call(name, args);
    const double d = RValue_ToReal(&r);
    RValue_Release(&r);
    return d;
}
void CallVoid(const char* name, std::initializer_list<const RValue*> args) {
    RValue r = Call(name, args);
    RValue_Release(&r);
}
std::string CallText(const char* name, std::initializer_list<const RValue*> args) {
    RValue r = Call(name, args);
    std::string text = RValue_StringOrEmpty(&r);
    RValue_Release(&r);
    return text;
}

struct Owned {
    RValue v;
    Owned() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~Owned() { RValue_Release(&v); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

// The same reads as the scene's probe (tests/game/harness_scene_test.cpp), from a body.
TEST(HarnessScripts, CompiledCodeFindsTheGamesAssetsAtTheirIndices) {
    std::string solidName;
    double maskWidth = -1, maskHeight = -1, level = -1, bigWidth = -1, hudWidth = -1;
    const harness::Outcome out = harness::RunScripts([&] {
        Owned solid, mask, big, hud, text, x, y, global;
        Kwl_AssetRef(&solid.v, asset::object::par_solid);
        Kwl_AssetRef(&mask.v, asset::sprite::sprite_2044);
        Kwl_AssetRef(&big.v, asset::font::fnt_Big);
        Kwl_AssetRef(&hud.v, asset::font::fnt_HUD_font);
        RValue_InitString(&text.v, "ENERGY 99");
        RValue_InitReal(&x.v, 2);
        RValue_InitReal(&y.v, 2);
        solidName = CallText("object_get_name", {&solid.v});
        maskWidth = CallNumber("sprite_get_width", {&mask.v});
        maskHeight = CallNumber("sprite_get_height", {&mask.v});
        Global_GetVariable(kwl_var_harness_l0_level.slot, ARRAY_INDEX_NONE, &global.v);
        level = RValue_Kind(&global.v) == VALUE_REAL ? global.v.real : -1;
        CallVoid("draw_set_font", {&big.v});
        bigWidth = CallNumber("string_width", {&text.v});
        CallVoid("draw_set_font", {&hud.v});
        hudWidth = CallNumber("string_width", {&text.v});
        CallVoid("draw_text", {&x.v, &y.v, &text.v});
    });
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(solidName, "par_solid");
    EXPECT_EQ(maskWidth, 14);
    EXPECT_EQ(maskHeight, 40);
    EXPECT_EQ(level, 7);
    EXPECT_GT(hudWidth, 0);
    EXPECT_GT(bigWidth, hudWidth) << "the big font is the wider";
    // The text from the atlas: two triangles for each of its eight characters that are not
    // spaces, in as many draws as the device takes.
    int triangles = 0;
    for (const std::string& line : out.draws)
        if (line.rfind("frame 1: triangles ", 0) == 0 && line.find(" t0=1024x") != std::string::npos)
            triangles += std::stoi(line.substr(std::strlen("frame 1: triangles ")));
    EXPECT_EQ(triangles, 48);
}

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
