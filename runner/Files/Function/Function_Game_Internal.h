#pragma once
// Shared by the game unit's built-in files: result setters and the built-ins' declarations,
// which the unit's registration puts in their fixed order.
#include "Files/Code/Code_RValue.h"

class CInstance;

inline void Game_SetReal(RValue& result, double v) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitReal(&result, v);
}
inline void Game_SetBool(RValue& result, bool b) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitBool(&result, b);
}

// Whether a self is an instance (not a struct or the global object).
bool Game_IsInstance(const CInstance* self);
// Self must be an instance; else the message is raised (false) and the built-in stops.
bool Game_SelfInstance(const CInstance* self, const char* message);

// Defines built-in F_<name> with the registry's signature.
#define GAME_BUILTIN(name)                                                                                       \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
                  [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)
#define GAME_DECLARE(name) void F_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Collision queries.
GAME_DECLARE(collision_point)
GAME_DECLARE(collision_point_list)
GAME_DECLARE(collision_rectangle)
GAME_DECLARE(collision_rectangle_list)
GAME_DECLARE(collision_circle)
GAME_DECLARE(collision_circle_list)
GAME_DECLARE(collision_ellipse)
GAME_DECLARE(collision_ellipse_list)
GAME_DECLARE(collision_line)
GAME_DECLARE(collision_line_list)
GAME_DECLARE(instance_position)
GAME_DECLARE(instance_position_list)
GAME_DECLARE(instance_place)
GAME_DECLARE(instance_place_list)
GAME_DECLARE(place_meeting)
GAME_DECLARE(place_empty)
GAME_DECLARE(place_free)
GAME_DECLARE(position_meeting)
GAME_DECLARE(position_empty)

// Motion.
GAME_DECLARE(move_random)
GAME_DECLARE(place_snapped)
GAME_DECLARE(move_snap)
GAME_DECLARE(move_towards_point)
GAME_DECLARE(move_contact_solid)
GAME_DECLARE(move_contact_all)
GAME_DECLARE(move_outside_solid)
GAME_DECLARE(move_outside_all)
GAME_DECLARE(move_and_collide)
GAME_DECLARE(move_bounce_solid)
GAME_DECLARE(move_bounce_all)
GAME_DECLARE(move_wrap)
GAME_DECLARE(motion_set)
GAME_DECLARE(motion_add)
GAME_DECLARE(distance_to_point)
GAME_DECLARE(distance_to_object)

// Instance life cycle.
GAME_DECLARE(instance_find)
GAME_DECLARE(instance_exists)
GAME_DECLARE(instance_number)
GAME_DECLARE(instance_nearest)
GAME_DECLARE(instance_furthest)
GAME_DECLARE(instance_create_depth)
GAME_DECLARE(instance_create_layer)
GAME_DECLARE(instance_copy)
GAME_DECLARE(instance_change)
GAME_DECLARE(instance_destroy)
GAME_DECLARE(position_destroy)
GAME_DECLARE(position_change)
GAME_DECLARE(instance_id_get)

// Activation.
GAME_DECLARE(instance_deactivate_all)
GAME_DECLARE(instance_deactivate_object)
GAME_DECLARE(instance_deactivate_region)
GAME_DECLARE(instance_activate_all)
GAME_DECLARE(instance_activate_object)
GAME_DECLARE(instance_activate_region)

// Paths and motion planning.
GAME_DECLARE(path_start)
GAME_DECLARE(path_end)
GAME_DECLARE(mp_linear_step)
GAME_DECLARE(mp_linear_path)
GAME_DECLARE(mp_linear_step_object)
GAME_DECLARE(mp_linear_path_object)
GAME_DECLARE(mp_potential_settings)
GAME_DECLARE(mp_potential_step)
GAME_DECLARE(mp_potential_path)
GAME_DECLARE(mp_potential_step_object)
GAME_DECLARE(mp_potential_path_object)
GAME_DECLARE(mp_grid_create)
GAME_DECLARE(mp_grid_destroy)
GAME_DECLARE(mp_grid_clear_all)
GAME_DECLARE(mp_grid_clear_cell)
GAME_DECLARE(mp_grid_clear_rectangle)
GAME_DECLARE(mp_grid_add_cell)
GAME_DECLARE(mp_grid_get_cell)
GAME_DECLARE(mp_grid_add_rectangle)
GAME_DECLARE(mp_grid_add_instances)
GAME_DECLARE(mp_grid_path)
GAME_DECLARE(mp_grid_draw)
GAME_DECLARE(mp_grid_to_ds_grid)

// Rooms, the game, frame timing and geometry.
GAME_DECLARE(room_goto)
GAME_DECLARE(room_goto_previous)
GAME_DECLARE(room_goto_next)
GAME_DECLARE(room_previous)
GAME_DECLARE(room_next)
GAME_DECLARE(room_restart)
GAME_DECLARE(game_end)
GAME_DECLARE(game_restart)
GAME_DECLARE(game_load)
GAME_DECLARE(game_save)
GAME_DECLARE(game_save_buffer)
GAME_DECLARE(game_load_buffer)
GAME_DECLARE(game_change)
GAME_DECLARE(sleep)
GAME_DECLARE(scheduler_resolution_set)
GAME_DECLARE(scheduler_resolution_get)
GAME_DECLARE(point_in_rectangle)
GAME_DECLARE(point_in_triangle)
GAME_DECLARE(point_in_circle)
GAME_DECLARE(rectangle_in_rectangle)
GAME_DECLARE(rectangle_in_triangle)
GAME_DECLARE(rectangle_in_circle)
