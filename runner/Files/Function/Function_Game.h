#pragma once
// Built-ins of the game unit: creating, copying, changing, destroying, counting and finding
// instances; activation; collision queries; motion; instances on paths and motion planning;
// room and game control; frame timing; geometry tests.
#include <cstdint>

class CDS_List;
class CInstance;
struct RValue;

// Whether deprecated built-ins may run (the options chunk's flag; on until the options reader
// sets it).
extern bool g_AllowDeprecatedFunctions;

// Registers the unit's 100 built-ins in their fixed order (the "Game.." group).
void Game_RegisterBuiltins();
// Activates what the target names: -1 self, -2 other (whatever their space), -3 every
// deactivated instance of the space, an instance id (whatever its space), an object index (its
// deactivated instances and its descendants' in the space). A space of 3 means every space.
void Instance_ActivateMatching(CInstance* self, CInstance* other, int32_t target, int32_t space);
// Barycentric test in doubles: inside when u >= 0, v >= 0 and u + v < 1; a degenerate
// triangle is never inside.
bool Geometry_PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);

// Self's mask moved to (x, y) against a target (a number, a reference or an array of them): the
// first hit as a reference payload (instance or tilemap), or -1 when nothing is met.
int64_t Collision_InstancePlaceTarget(CInstance* self, CInstance* other, float x, float y, const RValue* target);
// Appends the hits of a list query (instance pointers and references) to a ds_list as
// references, in their order or by ascending distance from (px, py).
void CollisionList_ToDsList(const CDS_List* temporary, CDS_List* destination, float px, float py, bool ordered);

// Direct entries that compiled code calls in place of the built-in dispatcher.
void Fast_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args);
void Fast_instance_change(CInstance* self, int32_t object, bool performEvents);
// game_end and room_goto_next for compiled code.
void Fast_game_end(int32_t argc, RValue** args);
void Fast_room_goto_next();
// move_snap for an instance: each coordinate rounded to its grid (a grid of 0 or less keeps it).
void Fast_move_snap(CInstance* instance, float hsnap, float vsnap);
// True when the target names a live instance.
bool InstanceExistsIterated(CInstance* self, CInstance* other, int32_t target);
// -1 and -2: 1 when self (other) is a live instance, else 0; any other target: the count of its
// live instances (callers use it as a truth value).
int32_t Fast_instance_exists(CInstance* self, CInstance* other, int32_t target);
