#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Internal.h"

#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Path/Path_Main.h"

namespace {

constexpr int32_t kTagPath = 0x1000004;
constexpr int32_t kNoTarget = -3;

bool IsInstance(const CInstance* self) { return self && self->m_objectKind == OBJECT_KIND_INSTANCE; }

// Self must be an instance; else the message is raised and the built-in stops.
bool SelfInstance(const CInstance* self, const char* message) {
    if (IsInstance(self)) return true;
    RaiseRuntimeError("%s", message);
    return false;
}
bool PlanningSelf(const CInstance* self) { return SelfInstance(self, "current self is not an instance"); }

// The path argument of a path form must name an existing path.
bool PathArgument(RValue* args, int32_t i, int32_t* path) {
    *path = Arg_GetInt32(args, i);
    if (Path_Exists(*path)) return true;
    RaiseRuntimeError("Trying to assign to a non-existing path.");
    return false;
}


float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
int32_t I(RValue* args, int32_t i) { return Arg_GetInt32(args, i); }
bool B(RValue* args, int32_t i) { return Arg_GetBool(args, i); }

// ---- Paths ----

GAME_BUILTIN(path_start) {
    if (!SelfInstance(self, "path_start :: function cannot be called from outside the scope of an instance")) return;
    int32_t path = Arg_GetRefIndex(args, 0, kTagPath, Path_Count(), nullptr, false, false);
    float speed = F(args, 1);
    int32_t endAction = I(args, 2);
    bool absolute = B(args, 3);
    self->StartPath(path, speed, 1, 0, !absolute, endAction);
}

GAME_BUILTIN(path_end) {
    if (!SelfInstance(self, "path_end :: function cannot be called from outside the scope of an instance")) return;
    self->StartPath(-1, 0, 1, 0, false, 0);
}

// ---- Linear and potential-field stepping ----

GAME_BUILTIN(mp_linear_step) {
    Game_SetReal(result, -1);
    if (!PlanningSelf(self)) return;
    Game_SetBool(result, self->MpLinearStep(F(args, 0), F(args, 1), F(args, 2), kNoTarget, B(args, 3)));
}
GAME_BUILTIN(mp_linear_step_object) {
    Game_SetReal(result, -1);
    if (!PlanningSelf(self)) return;
    Game_SetBool(result, self->MpLinearStep(F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}
GAME_BUILTIN(mp_linear_path) {
    Game_SetReal(result, -1);
    int32_t path;
    if (!PlanningSelf(self) || !PathArgument(args, 0, &path)) return;
    Game_SetBool(result, self->MpLinearPath(path, F(args, 1), F(args, 2), F(args, 3), kNoTarget, B(args, 4)));
}
GAME_BUILTIN(mp_linear_path_object) {
    Game_SetReal(result, -1);
    int32_t path;
    if (!PlanningSelf(self) || !PathArgument(args, 0, &path)) return;
    Game_SetBool(result, self->MpLinearPath(path, F(args, 1), F(args, 2), F(args, 3), I(args, 4), true));
}
GAME_BUILTIN(mp_potential_settings) {
    SetMpPotentialSettings(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}
GAME_BUILTIN(mp_potential_step) {
    Game_SetReal(result, -1);
    if (!PlanningSelf(self)) return;
    Game_SetBool(result, self->MpPotentialStep(F(args, 0), F(args, 1), F(args, 2), kNoTarget, B(args, 3)));
}
GAME_BUILTIN(mp_potential_step_object) {
    Game_SetReal(result, -1);
    if (!PlanningSelf(self)) return;
    Game_SetBool(result, self->MpPotentialStep(F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}
GAME_BUILTIN(mp_potential_path) {
    Game_SetReal(result, -1);
    int32_t path;
    if (!PlanningSelf(self) || !PathArgument(args, 0, &path)) return;
    Game_SetBool(result, self->MpPotentialPath(path, F(args, 1), F(args, 2), F(args, 3), F(args, 4), kNoTarget, B(args, 5)));
}
GAME_BUILTIN(mp_potential_path_object) {
    Game_SetReal(result, -1);
    int32_t path;
    if (!PlanningSelf(self) || !PathArgument(args, 0, &path)) return;
    Game_SetBool(result, self->MpPotentialPath(path, F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), true));
}

// ---- Grids ----

GAME_BUILTIN(mp_grid_create) {
    Game_SetReal(result, MpGrid_Create(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5)));
}
GAME_BUILTIN(mp_grid_destroy) { MpGrid_Destroy(I(args, 0)); }
GAME_BUILTIN(mp_grid_clear_all) { MpGrid_ClearAll(I(args, 0)); }
GAME_BUILTIN(mp_grid_clear_cell) { MpGrid_ClearCell(I(args, 0), I(args, 1), I(args, 2)); }
GAME_BUILTIN(mp_grid_clear_rectangle) { MpGrid_ClearRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4)); }
GAME_BUILTIN(mp_grid_add_cell) { MpGrid_AddCell(I(args, 0), I(args, 1), I(args, 2)); }
GAME_BUILTIN(mp_grid_get_cell) { Game_SetReal(result, MpGrid_GetCell(I(args, 0), I(args, 1), I(args, 2))); }
GAME_BUILTIN(mp_grid_add_rectangle) { MpGrid_AddRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4)); }
GAME_BUILTIN(mp_grid_add_instances) {
    int32_t id = I(args, 0);
    int32_t obj = I(args, 1);
    bool prec = B(args, 2);
    if (!MpGrid_Get(id)) return;
    InstanceIterator it;
    for (it.Init(obj, self, other, false); CInstance* i = it.Current(); it.Next())
        if (i->IsLive()) MpGrid_AddInstance(id, i, prec);
}
GAME_BUILTIN(mp_grid_path) {
    Game_SetReal(result, -1);
    int32_t id = I(args, 0);
    int32_t path;
    if (!PathArgument(args, 1, &path)) return;
    bool diag = B(args, 6);
    Game_SetBool(result, MpGrid_FindPath(id, Path_GetByIndex(path), I(args, 2), I(args, 3), I(args, 4), I(args, 5), diag));
}
GAME_BUILTIN(mp_grid_draw) { MpGrid_Draw(I(args, 0)); }
GAME_BUILTIN(mp_grid_to_ds_grid) { MpGrid_ToDsGrid(I(args, 0), I(args, 1)); }

} // namespace

void Game_RegisterPathAndPlanningBuiltins() {
    Function_Add("path_start", F_path_start, 4, false);
    Function_Add("path_end", F_path_end, 0, false);
    Function_Add("mp_linear_step", F_mp_linear_step, 4, false);
    Function_Add("mp_linear_path", F_mp_linear_path, 5, false);
    Function_Add("mp_linear_step_object", F_mp_linear_step_object, 4, false);
    Function_Add("mp_linear_path_object", F_mp_linear_path_object, 5, false);
    Function_Add("mp_potential_settings", F_mp_potential_settings, 4, false);
    Function_Add("mp_potential_step", F_mp_potential_step, 4, false);
    Function_Add("mp_potential_path", F_mp_potential_path, 6, false);
    Function_Add("mp_potential_step_object", F_mp_potential_step_object, 4, false);
    Function_Add("mp_potential_path_object", F_mp_potential_path_object, 6, false);
    Function_Add("mp_grid_create", F_mp_grid_create, 6, false);
    Function_Add("mp_grid_destroy", F_mp_grid_destroy, 1, false);
    Function_Add("mp_grid_clear_all", F_mp_grid_clear_all, 1, false);
    Function_Add("mp_grid_clear_cell", F_mp_grid_clear_cell, 3, false);
    Function_Add("mp_grid_clear_rectangle", F_mp_grid_clear_rectangle, 5, false);
    Function_Add("mp_grid_add_cell", F_mp_grid_add_cell, 3, false);
    Function_Add("mp_grid_get_cell", F_mp_grid_get_cell, 3, false);
    Function_Add("mp_grid_add_rectangle", F_mp_grid_add_rectangle, 5, false);
    Function_Add("mp_grid_add_instances", F_mp_grid_add_instances, 3, false);
    Function_Add("mp_grid_path", F_mp_grid_path, 7, false);
    Function_Add("mp_grid_draw", F_mp_grid_draw, 1, false);
    Function_Add("mp_grid_to_ds_grid", F_mp_grid_to_ds_grid, 2, false);
}
