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
