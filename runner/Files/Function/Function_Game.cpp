#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Internal.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Runner/Runner_ChunkReaders.h"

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

bool PlanningSelf(const CInstance* self) { return Game_SelfInstance(self, "current self is not an instance"); }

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

} // namespace

bool Game_IsInstance(const CInstance* self) { return self && self->m_objectKind == OBJECT_KIND_INSTANCE; }

bool Game_SelfInstance(const CInstance* self, const char* message) {
    if (Game_IsInstance(self)) return true;
    RaiseRuntimeError("%s", message);
    return false;
}

// ---- Paths ----

GAME_BUILTIN(path_start) {
    if (!Game_SelfInstance(self, "path_start :: function cannot be called from outside the scope of an instance")) return;
    int32_t path = Arg_GetRefIndex(args, 0, kTagPath, Path_Count(), nullptr, false, false);
    float speed = F(args, 1);
    int32_t endAction = I(args, 2);
    bool absolute = B(args, 3);
    self->StartPath(path, speed, 1, 0, !absolute, endAction);
}

GAME_BUILTIN(path_end) {
    if (!Game_SelfInstance(self, "path_end :: function cannot be called from outside the scope of an instance")) return;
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

// ---- Registration ----

void Game_RegisterBuiltins() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    };
    static const Row kRows[] = {
        {"move_random", F_move_random, 2},
        {"place_free", F_place_free, 2},
        {"place_empty", F_place_empty, 2},
        {"place_meeting", F_place_meeting, 3},
        {"place_snapped", F_place_snapped, 2},
        {"move_snap", F_move_snap, 2},
        {"move_towards_point", F_move_towards_point, 3},
        {"move_contact_solid", F_move_contact_solid, 2},
        {"move_contact_all", F_move_contact_all, 2},
        {"move_outside_solid", F_move_outside_solid, 2},
        {"move_outside_all", F_move_outside_all, 2},
        {"move_and_collide", F_move_and_collide, 5},
        {"move_bounce_solid", F_move_bounce_solid, 1},
        {"move_bounce_all", F_move_bounce_all, 1},
        {"move_wrap", F_move_wrap, 3},
        {"motion_set", F_motion_set, 2},
        {"motion_add", F_motion_add, 2},
        {"distance_to_point", F_distance_to_point, 2},
        {"distance_to_object", F_distance_to_object, 1},
        {"sphere_is_visible", F_sphere_is_visible, 4},
        {"path_start", F_path_start, 4},
        {"path_end", F_path_end, 0},
        {"mp_linear_step", F_mp_linear_step, 4},
        {"mp_linear_path", F_mp_linear_path, 5},
        {"mp_linear_step_object", F_mp_linear_step_object, 4},
        {"mp_linear_path_object", F_mp_linear_path_object, 5},
        {"mp_potential_settings", F_mp_potential_settings, 4},
        {"mp_potential_step", F_mp_potential_step, 4},
        {"mp_potential_path", F_mp_potential_path, 6},
        {"mp_potential_step_object", F_mp_potential_step_object, 4},
        {"mp_potential_path_object", F_mp_potential_path_object, 6},
        {"mp_grid_create", F_mp_grid_create, 6},
        {"mp_grid_destroy", F_mp_grid_destroy, 1},
        {"mp_grid_clear_all", F_mp_grid_clear_all, 1},
        {"mp_grid_clear_cell", F_mp_grid_clear_cell, 3},
        {"mp_grid_clear_rectangle", F_mp_grid_clear_rectangle, 5},
        {"mp_grid_add_cell", F_mp_grid_add_cell, 3},
        {"mp_grid_get_cell", F_mp_grid_get_cell, 3},
        {"mp_grid_add_rectangle", F_mp_grid_add_rectangle, 5},
        {"mp_grid_add_instances", F_mp_grid_add_instances, 3},
        {"mp_grid_path", F_mp_grid_path, 7},
        {"mp_grid_draw", F_mp_grid_draw, 1},
        {"mp_grid_to_ds_grid", F_mp_grid_to_ds_grid, 2},
        {"collision_point", F_collision_point, 5},
        {"collision_point_list", F_collision_point_list, 7},
        {"collision_rectangle", F_collision_rectangle, 7},
        {"collision_rectangle_list", F_collision_rectangle_list, 9},
        {"collision_circle", F_collision_circle, 6},
        {"collision_circle_list", F_collision_circle_list, 8},
        {"collision_ellipse", F_collision_ellipse, 7},
        {"collision_ellipse_list", F_collision_ellipse_list, 9},
        {"collision_line", F_collision_line, 7},
        {"collision_line_list", F_collision_line_list, 9},
        {"instance_find", F_instance_find, 2},
        {"instance_exists", F_instance_exists, 1},
        {"instance_number", F_instance_number, 1},
        {"instance_position", F_instance_position, 3},
        {"instance_position_list", F_instance_position_list, 5},
        {"instance_nearest", F_instance_nearest, 3},
        {"instance_furthest", F_instance_furthest, 3},
        {"instance_place", F_instance_place, 3},
        {"instance_place_list", F_instance_place_list, 5},
        {"instance_create_depth", F_instance_create_depth, -1},
        {"instance_create_layer", F_instance_create_layer, -1},
        {"instance_copy", F_instance_copy, 1},
        {"instance_change", F_instance_change, 2},
        {"instance_destroy", F_instance_destroy, -1},
        {"position_empty", F_position_empty, 2},
        {"position_meeting", F_position_meeting, 3},
        {"position_destroy", F_position_destroy, 2},
        {"position_change", F_position_change, 4},
        {"instance_id_get", F_instance_id_get, 1},
        {"instance_deactivate_all", F_instance_deactivate_all, 1},
        {"instance_deactivate_object", F_instance_deactivate_object, 1},
        {"instance_deactivate_region", F_instance_deactivate_region, 6},
        {"instance_activate_all", F_instance_activate_all, 0},
        {"instance_activate_object", F_instance_activate_object, 1},
        {"instance_activate_region", F_instance_activate_region, 5},
        {"room_goto", F_room_goto, 1},
        {"room_goto_previous", F_room_goto_previous, 0},
        {"room_goto_next", F_room_goto_next, 0},
        {"room_previous", F_room_previous, 1},
        {"room_next", F_room_next, 1},
        {"room_restart", F_room_restart, 0},
        {"game_end", F_game_end, -1},
        {"game_restart", F_game_restart, 0},
        {"game_load", F_game_load, 1},
        {"game_save", F_game_save, 1},
        {"game_save_buffer", F_game_save_buffer, 1},
        {"game_load_buffer", F_game_load_buffer, 1},
        {"game_change", F_game_change, 2},
        {"sleep", F_sleep, 1},
        {"scheduler_resolution_set", F_scheduler_resolution_set, 1},
        {"scheduler_resolution_get", F_scheduler_resolution_get, 0},
        {"point_in_rectangle", F_point_in_rectangle, 6},
        {"point_in_triangle", F_point_in_triangle, 8},
        {"point_in_circle", F_point_in_circle, 5},
        {"rectangle_in_rectangle", F_rectangle_in_rectangle, 8},
        {"rectangle_in_triangle", F_rectangle_in_triangle, 10},
        {"rectangle_in_circle", F_rectangle_in_circle, 7},
    };
    static_assert(sizeof(kRows) / sizeof(kRows[0]) == 100);
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.count, false);
}

void InitFunctions_Game() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("game_end", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Game_RegisterBuiltins();
}
